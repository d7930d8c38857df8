// Reading one YAML text into the manifest or a model file's records.
#pragma once

#include <expected>
#include <string_view>

#include "core/model.hpp"
#include "core/yaml_error.hpp"

namespace tarvex {

std::expected<Model, YamlError> read_model(std::string_view text);
std::expected<Manifest, YamlError> read_manifest(std::string_view text);

}  // namespace tarvex

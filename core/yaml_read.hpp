// Reading one YAML text into the manifest or a model file's records.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/model.hpp"

namespace tarvex {

// Why a text did not read into a record: the message with its node path and
// position, one line.
struct YamlError {
  std::string message;
};

std::expected<Model, YamlError> read_model(std::string_view text);
std::expected<Manifest, YamlError> read_manifest(std::string_view text);

}  // namespace tarvex

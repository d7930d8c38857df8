// Reading one YAML text into the manifest or a model file's records.
#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "core/records/model.hpp"
#include "core/text/stop_check.hpp"
#include "core/yaml/yaml_error.hpp"

namespace tarvex {

// The model's texts go to `texts`, which the model then shares; models read
// one after another into one arena free their texts together. Without one,
// the model gets an arena of its own.
[[nodiscard]] std::expected<Model, YamlError> read_model(std::string_view text, std::shared_ptr<TextArena> texts);
// The same, asking `poll` every few thousand YAML events whether to give up;
// when it says so, the result is an error without a message, and
// `poll.stopped()` tells it apart.
[[nodiscard]] std::expected<Model, YamlError> read_model(std::string_view text, std::shared_ptr<TextArena> texts,
                                                         StopPoll& poll);
[[nodiscard]] std::expected<Model, YamlError> read_model(std::string_view text);
[[nodiscard]] std::expected<Manifest, YamlError> read_manifest(std::string_view text);
[[nodiscard]] std::expected<Manifest, YamlError> read_manifest(std::string_view text, StopPoll& poll);

}  // namespace tarvex

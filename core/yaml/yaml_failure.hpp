// Failures of reading YAML into records: the message forms, where a failure
// lies, and how it is written as one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/text/record_messages.hpp"
#include "core/yaml/yaml_error.hpp"

namespace tarvex::yaml {

// Where a node starts, as the parser reports it; every field counts from 0.
// `index` is the parser's character index; only decoding errors, which have
// no line, are shown by position, and those carry a byte offset.
struct Position {
  std::size_t index = 0;
  std::size_t line = 0;
  std::size_t column = 0;

  friend bool operator==(const Position&, const Position&) = default;
};

// " at line {line} column {column}", counted from 1; empty at the very start.
std::string position_suffix(const Position& position);

// A reading failure on its way out of the readers. A Message starts out
// unlocated and is located once, at the first node reader it leaves; its
// `text` is then final. Every other kind is written whole when it is made.
struct Failure {
  YamlErrorKind kind = YamlErrorKind::Message;
  std::string text;
  bool located = false;

  [[nodiscard]] YamlError to_error() && { return YamlError{std::move(text), kind}; }
};

// Attaches the node path (written; "." is the root) and the node's position
// to an unlocated message; anything else passes unchanged.
void locate(Failure& failure, std::string_view path, const Position& position);

// Message forms of record reading.
[[nodiscard]] Failure missing_field(std::string_view key);
[[nodiscard]] Failure duplicate_field(std::string_view key);
[[nodiscard]] Failure unknown_field(std::string_view key, std::span<const std::string_view> keys);
[[nodiscard]] Failure unknown_variant(std::string_view text, std::span<const std::string_view> names);
[[nodiscard]] Failure invalid_type(std::string_view found, std::string_view expected);
[[nodiscard]] Failure invalid_value(std::string_view found, std::string_view expected);

// The kinds that carry no node path.
[[nodiscard]] Failure nesting_limit(const Position& position);
[[nodiscard]] Failure alias_limit();
[[nodiscard]] Failure unknown_anchor(const Position& position);
[[nodiscard]] Failure several_documents();

namespace expecting = record_messages::expecting;

}  // namespace tarvex::yaml

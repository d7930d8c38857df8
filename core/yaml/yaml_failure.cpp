#include "core/yaml/yaml_failure.hpp"

#include "core/text/decimal.hpp"
#include "core/text/record_messages.hpp"
#include "core/text/text.hpp"

namespace tarvex::yaml {
namespace {

[[nodiscard]] Failure message(std::string text) {
  return Failure{YamlErrorKind::Message, std::move(text), false};
}

}  // namespace

std::string position_suffix(const Position& position) {
  std::string out;
  if (position.line == 0 && position.column == 0) return out;
  out += " at line ";
  append_decimal(out, position.line + 1);
  out += " column ";
  append_decimal(out, position.column + 1);
  return out;
}

void locate(Failure& failure, std::string_view path, const Position& position) {
  if (failure.kind != YamlErrorKind::Message || failure.located) return;
  std::string text;
  if (path != ".") {
    text.reserve(path.size() + 2 + failure.text.size() + 32);
    text += path;
    text += ": ";
  }
  text += failure.text;
  text += position_suffix(position);
  failure.text = std::move(text);
  failure.located = true;
}

Failure missing_field(std::string_view key) {
  return message(record_messages::missing_field(key));
}

Failure duplicate_field(std::string_view key) {
  return message(record_messages::duplicate_field(key));
}

Failure unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  return message(record_messages::unknown_field(key, keys));
}

Failure unknown_variant(std::string_view text, std::span<const std::string_view> names) {
  return message(record_messages::unknown_variant(text, names));
}

Failure invalid_type(std::string_view found, std::string_view expected) {
  return message(record_messages::invalid_type(found, expected));
}

Failure invalid_value(std::string_view found, std::string_view expected) {
  return message(record_messages::invalid_value(found, expected));
}
Failure nesting_limit(const Position& position) {
  return Failure{YamlErrorKind::NestingLimit, concat({"recursion limit exceeded", position_suffix(position)}), true};
}

Failure alias_limit() {
  return Failure{YamlErrorKind::AliasLimit, "repetition limit exceeded", true};
}

Failure unknown_anchor(const Position& position) {
  return Failure{YamlErrorKind::UnknownAnchor, concat({"unknown anchor", position_suffix(position)}), true};
}

Failure several_documents() {
  return Failure{YamlErrorKind::SeveralDocuments,
                 "deserializing from YAML containing more than one document is not supported", true};
}

}  // namespace tarvex::yaml

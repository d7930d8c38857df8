#include "core/yaml_failure.hpp"

#include <charconv>

#include "core/text.hpp"

namespace tarvex::yaml {
namespace {

void append_number(std::string& out, std::size_t n) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, end);
}

Failure message(std::string text) { return Failure{YamlErrorKind::Message, std::move(text), false}; }

std::string quoted_name(std::string_view name) { return concat({"`", name, "`"}); }

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 2) return concat({"`", names[0], "` or `", names[1], "`"});
  std::string out;
  if (names.size() > 2) out += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    out += quoted_name(names[i]);
  }
  return out;
}

}  // namespace

std::string position_suffix(const Position& position) {
  std::string out;
  if (position.line == 0 && position.column == 0) return out;
  out += " at line ";
  append_number(out, position.line + 1);
  out += " column ";
  append_number(out, position.column + 1);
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

Failure missing_field(std::string_view key) { return message("missing field " + quoted_name(key)); }

Failure duplicate_field(std::string_view key) { return message("duplicate field " + quoted_name(key)); }

Failure unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  return message("unknown field " + quoted_name(key) + ", expected " + one_of(keys));
}

Failure unknown_variant(std::string_view text, std::span<const std::string_view> names) {
  return message("unknown variant " + quoted_name(text) + ", expected " + one_of(names));
}

Failure invalid_type(std::string_view found, std::string_view expected) {
  return message(concat({"invalid type: ", found, ", expected ", expected}));
}

Failure invalid_value(std::string_view found, std::string_view expected) {
  return message(concat({"invalid value: ", found, ", expected ", expected}));
}

Failure nesting_limit(const Position& position) {
  return Failure{YamlErrorKind::NestingLimit, "recursion limit exceeded" + position_suffix(position), true};
}

Failure alias_limit() { return Failure{YamlErrorKind::AliasLimit, "repetition limit exceeded", true}; }

Failure unknown_anchor(const Position& position) {
  return Failure{YamlErrorKind::UnknownAnchor, "unknown anchor" + position_suffix(position), true};
}

Failure several_documents() {
  return Failure{YamlErrorKind::SeveralDocuments,
                 "deserializing from YAML containing more than one document is not supported", true};
}

}  // namespace tarvex::yaml

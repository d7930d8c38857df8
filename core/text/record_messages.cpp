#include "core/text/record_messages.hpp"

#include "core/text/decimal.hpp"
#include "core/text/text.hpp"
#include "core/text/unicode_escape.hpp"

namespace tarvex::record_messages {
namespace {

void append_quoted_name(std::string& out, std::string_view name) {
  out += '`';
  out += name;
  out += '`';
}

}  // namespace

std::string found_boolean(bool value) {
  return value ? "boolean `true`" : "boolean `false`";
}

std::string found_integer(std::string_view digits) {
  return concat({"integer `", digits, "`"});
}

std::string found_float(std::string_view number) {
  return concat({"floating point `", number, "`"});
}

std::string found_string(std::string_view text) {
  std::string out = "string ";
  append_quoted_for_message(out, text);
  return out;
}

std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 2) return concat({"`", names[0], "` or `", names[1], "`"});
  std::string out;
  if (names.size() > 2) out += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    append_quoted_name(out, names[i]);
  }
  return out;
}

std::string missing_field(std::string_view key) {
  return concat({"missing field `", key, "`"});
}

std::string duplicate_field(std::string_view key) {
  return concat({"duplicate field `", key, "`"});
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  return concat({"unknown field `", key, "`, expected ", one_of(keys)});
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> names) {
  return concat({"unknown variant `", text, "`, expected ", one_of(names)});
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return concat({"invalid type: ", found, ", expected ", expected});
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return concat({"invalid value: ", found, ", expected ", expected});
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  std::string out = "invalid length ";
  append_decimal(out, length);
  out += ", expected ";
  out += expected;
  return out;
}

}  // namespace tarvex::record_messages

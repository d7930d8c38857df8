// The messages of reading a record, shared by the YAML readers and the JSON
// record reader: a key that is missing, repeated or not declared, a name that
// is not a value of an enumeration, a value of the wrong kind or out of range.
// Each gives the bare message; the YAML readers add where the node lies.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tarvex::record_messages {

// What a reader expected, for "invalid type" and "invalid value".
namespace expecting {
inline constexpr std::string_view kFieldIdentifier = "field identifier";
inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kU16 = "u16";
inline constexpr std::string_view kU32 = "u32";
inline constexpr std::string_view kU64 = "u64";
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kMap = "a map";
inline constexpr std::string_view kEnumTag = "a YAML tag starting with '!'";
inline constexpr std::string_view kEnumJson = "string or map";
inline constexpr std::string_view kSingleKeyMap = "map with a single key";
inline constexpr std::string_view kFewerElements = "fewer elements in array";
inline constexpr std::string_view kUnit = "unit";
inline constexpr std::string_view kNull = "null";
inline constexpr std::string_view kInteger = "an integer";
inline constexpr std::string_view kFloat = "a float";
}  // namespace expecting

// How the offending value is described ({found}): "unit value", "sequence",
// "map", "boolean `true`", "integer `5`", "floating point `1.5`" and
// `string "x"`, the text quoted and escaped for a message.
namespace found {
inline constexpr std::string_view kUnit = "unit value";
inline constexpr std::string_view kSequence = "sequence";
inline constexpr std::string_view kMap = "map";
}  // namespace found
std::string found_boolean(bool value);
std::string found_integer(std::string_view digits);
std::string found_float(std::string_view number);
std::string found_string(std::string_view text);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);

std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// `keys`: every declared key, in declared order.
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys);
// `names`: every value name, in declared order.
std::string unknown_variant(std::string_view text, std::span<const std::string_view> names);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);

}  // namespace tarvex::record_messages

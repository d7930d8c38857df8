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

// What a YAML scalar's text means: null, boolean, integer, float or string,
// and how a node is described when it does not fit what a reader wanted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/record_messages.hpp"
#include "core/yaml/yaml_events.hpp"

namespace tarvex::yaml {

__extension__ typedef unsigned __int128 u128;

// "~", "null", "Null" or "NULL" (the empty text is null only untagged).
bool is_null_word(std::string_view text);

// "true", "True", "TRUE", "false", "False", "FALSE".
std::optional<bool> parse_bool(std::string_view text);

// An integer that fits 128 bits. `wide` when it does not fit 64 bits
// (unsigned for a non-negative one, signed for a negative one).
struct Integer {
  u128 magnitude = 0;
  bool negative = false;
  bool wide = false;
};

// The integer forms: "+"? then "0x"/"0o"/"0b" and digits of that base, or
// decimal digits without a leading zero; negative with "-0x", "-0o", "-0b"
// or "-" and decimal digits.
std::optional<Integer> parse_integer(std::string_view text);

// The non-negative integer forms, when the value fits 64 bits.
std::optional<std::uint64_t> parse_unsigned64(std::string_view text);

// ".inf" and kin, ".nan" and kin, or a finite decimal number with optional
// sign, fraction and exponent; never a digit string with a leading zero
// ("007"), with or without a float tag.
std::optional<double> parse_float(std::string_view text);

// Shortest plain decimal that reads back the same, with ".0" when it has no
// point; "inf", "-inf", "NaN".
std::string write_float(double value);

std::string write_integer(const Integer& value);

// "integer `{n}`", with " as u128" or " as i128" when it does not fit 64 bits.
std::string found_integer(const Integer& value);

// How a node is described in "invalid type: {found}, ...". A scalar whose
// core tag (!!int, !!bool, !!null, !!float) does not fit its text is not
// described at all: `misfit` then names what the tag wanted ("an integer"),
// and the whole message becomes "invalid value: string ..., expected {misfit}".
struct Found {
  std::string text;
  std::string_view misfit;
};
Found describe(const Event& node);

// `string "{text}"` with quotes, backslashes and invisible characters escaped.
using record_messages::found_string;
namespace found = record_messages::found;

// "invalid type: {found}, expected {expected}" for `node`, or the misfit
// message of its core tag.
[[nodiscard]] Failure wrong_type(const Event& node, std::string_view expected);

}  // namespace tarvex::yaml

// ASCII character helpers shared by the readers (SQL, YAML scalars, JSON):
// classes of characters, case folding that leaves every other byte alone,
// keyword comparison, and hexadecimal digits both ways.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvex {

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
// Space, tab, line feed, carriage return, form feed and vertical tab: the
// ASCII white space of C's isspace, without its locale.
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII-only case-insensitive comparison against an upper-case keyword.
constexpr bool equals_keyword(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_upper(word[i]) != upper[i]) return false;
  }
  return true;
}

// The value of a hexadecimal digit of either case, or -1.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lower-case digit of each value 0 to 15.
inline constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace tarvex

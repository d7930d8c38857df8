// Integers written in decimal, the one way every message and text writer
// spells a number.
#pragma once

#include <charconv>
#include <concepts>
#include <string>

namespace tarvex {

// Appends `n` in decimal, with a minus sign when negative.
template <std::integral Integer>
void append_decimal(std::string& out, Integer n) {
  char buffer[24];  // the 20 digits of 2^64 - 1, or a sign and 19
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, result.ptr);
}

template <std::integral Integer>
std::string decimal(Integer n) {
  std::string out;
  append_decimal(out, n);
  return out;
}

}  // namespace tarvex

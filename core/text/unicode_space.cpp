#include "core/text/unicode_space.hpp"

namespace tarvex {
namespace {

// Every White_Space character is at most three bytes in UTF-8, so the length
// of the one at either end can be read straight off the bytes; 0 means none.

unsigned char byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

std::size_t leading_space_length(std::string_view s) {
  const std::size_t n = s.size();
  if (n == 0) return 0;
  const unsigned char b0 = byte_at(s, 0);
  if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
  if (b0 == 0xC2) {
    if (n < 2) return 0;
    const unsigned char b1 = byte_at(s, 1);
    return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
  }
  if (b0 >= 0xE1 && b0 <= 0xE3) {
    if (n < 3) return 0;
    const unsigned char b1 = byte_at(s, 1);
    const unsigned char b2 = byte_at(s, 2);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
    const char32_t c = (char32_t{b0 & 0x0Fu} << 12) | (char32_t{b1 & 0x3Fu} << 6) | char32_t{b2 & 0x3Fu};
    return is_white_space(c) ? 3 : 0;
  }
  return 0;
}

std::size_t trailing_space_length(std::string_view s) {
  const std::size_t n = s.size();
  if (n == 0) return 0;
  const unsigned char last = byte_at(s, n - 1);
  if (last < 0x80) return is_white_space(last) ? 1 : 0;
  if (n >= 2 && byte_at(s, n - 2) == 0xC2) return (last == 0x85 || last == 0xA0) ? 2 : 0;
  if (n >= 3) {
    const unsigned char b0 = byte_at(s, n - 3);
    if (b0 >= 0xE1 && b0 <= 0xE3) return leading_space_length(s.substr(n - 3));
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  for (std::size_t k; (k = leading_space_length(text)) != 0;) text.remove_prefix(k);
  for (std::size_t k; (k = trailing_space_length(text)) != 0;) text.remove_suffix(k);
  return text;
}

}  // namespace tarvex

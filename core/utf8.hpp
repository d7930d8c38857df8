// UTF-8 decoding shared by file reading, path display and the glob matcher.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex {

// One decoded character: its code point (U+FFFD for an invalid sequence) and
// how many bytes it took. An invalid sequence takes its maximal valid prefix
// (at least one byte), so every bad stretch reads as one replacement per
// broken sequence, as the Unicode standard recommends.
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

// Decodes the character at the start of `text`, which must not be empty.
Utf8Step decode_utf8(std::string_view text);

bool is_valid_utf8(std::string_view text);

// `text` with every invalid sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

}  // namespace tarvex

// UTF-8 decoding shared by file reading, path display and the glob matcher,
// and the encoder of the JSON reader's \u escapes.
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

// Appends `code` (below 0x110000) in one to four bytes. A surrogate is
// written in the three-byte form as any other code point is: callers that
// must refuse one do so before.
void append_utf8(std::string& out, char32_t code);

// `text` with every invalid sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

}  // namespace tarvex

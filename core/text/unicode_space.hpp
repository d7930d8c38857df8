// Trimming by the Unicode White_Space property.
//
// Column type names, decimal parameters, the emptiness tests of metric
// expressions and view bodies, and the notes of the Markdown document are all
// trimmed the same way: only characters with the White_Space property go, from
// both ends, and nothing else (no zero-width spaces, no BOM).
#pragma once

#include <string_view>

#include "core/text/lifetime.hpp"

namespace tarvex {

// The code point has the Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `text` (UTF-8) without its leading and trailing White_Space characters; a
// view into `text`. Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text TARVEX_LIFETIME_BOUND);

// True when `text` is empty or holds White_Space characters only.
inline bool is_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

}  // namespace tarvex

#include "core/unicode_escape.hpp"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

TEST(UnicodeEscape, InvisibleAndAmbiguousCharactersAreEscaped) {
  for (const char32_t c : {U'\0', U'\x1f', U'\x7f', U'\x9f', U'\u00a0', U'\u00ad', U'\u0301', U'\u0378', U'\u200b',
                           U'\u200c', U'\u2028', U'\u2029', U'\u3000', U'\ue000', U'\ufeff', U'\U000E0001',
                           U'\U0010FFFF'}) {
    EXPECT_TRUE(is_escaped_in_quotes(c)) << static_cast<unsigned>(c);
  }
  // Surrogates never reach here as characters, but the table still says so.
  EXPECT_TRUE(is_escaped_in_quotes(0xD800));
}

TEST(UnicodeEscape, VisibleCharactersAreWrittenAsThemselves) {
  for (const char32_t c : {U' ', U'a', U'~', U'\'', U'\u00e9', U'\u00df', U'\u20ac', U'\u4e2d', U'\U0001F600',
                           U'\u0903' /* a spacing mark, not Grapheme_Extend */}) {
    EXPECT_FALSE(is_escaped_in_quotes(c)) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace tarvex

#include "core/text/unicode_escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex {
namespace {

TEST(UnicodeEscape, InvisibleAndAmbiguousCharactersAreEscaped) {
  for (const char32_t c :
       {U'\0', U'\x1f', U'\x7f', U'\x9f', U'\u00a0', U'\u00ad', U'\u0301', U'\u0378', U'\u200b', U'\u200c', U'\u2028',
        U'\u2029', U'\u3000', U'\ue000', U'\ufeff', U'\U000E0001', U'\U0010FFFF'}) {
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

TEST(UnicodeEscape, QuotedFormEscapesNamedCharactersAndHidesNothing) {
  using namespace std::string_literals;
  EXPECT_EQ(quoted_for_message(""), "\"\"");
  EXPECT_EQ(quoted_for_message("it's a/b ~"), "\"it's a/b ~\"");
  EXPECT_EQ(quoted_for_message("\"\\\t\r\n"s + '\0'), R"("\"\\\t\r\n\0")");
  EXPECT_EQ(quoted_for_message("\x01\x1f\x7f\u00a0\u3000\u2028\ue000\u0378\U000E0020"),
            R"("\u{1}\u{1f}\u{7f}\u{a0}\u{3000}\u{2028}\u{e000}\u{378}\u{e0020}")");
  // Letters and marks that stand on their own are written as they are; a
  // combining mark is escaped so that it cannot fuse with the quote.
  EXPECT_EQ(quoted_for_message("gr\u00f6\u00dfe \u4e2d\U0001F600 e\u0301"),
            "\"gr\u00f6\u00dfe \u4e2d\U0001F600 e\\u{301}\"");
  // A malformed sequence cannot be shown as itself.
  EXPECT_EQ(quoted_for_message("a\xff"
                               "b\xc3"),
            R"("a\u{fffd}b\u{fffd}")");
}

}  // namespace
}  // namespace tarvex

#include "core/checks/column_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/unicode_space.hpp"
#include "core/text/utf8.hpp"

namespace tarvex {
namespace {

using Kind = ColumnType::Kind;

ColumnType plain(Kind kind) {
  return ColumnType{kind, 0, 0};
}
ColumnType decimal(int precision, int scale) {
  return ColumnType{Kind::Decimal128, static_cast<std::uint8_t>(precision), static_cast<std::int8_t>(scale)};
}

std::string utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::string failure_for(const std::string& text) {
  return "unknown column type `" + text +
         "` (expected one of int8..int64, uint8..uint64, float32, float64, decimal(p,s), string, bool, date, "
         "timestamp, time, binary)";
}

TEST(ColumnType, AcceptsEveryNameAfterTrimAndAsciiFold) {
  const std::vector<std::pair<std::string, ColumnType>> cases = {
      {"bool", plain(Kind::Boolean)},
      {"Boolean", plain(Kind::Boolean)},
      {"int8", plain(Kind::Int8)},
      {"int16", plain(Kind::Int16)},
      {"int32", plain(Kind::Int32)},
      {"Int64", plain(Kind::Int64)},
      {"INT64", plain(Kind::Int64)},
      {" int64 ", plain(Kind::Int64)},
      {"int64\n", plain(Kind::Int64)},
      {"\t\r\nint64\x0b\x0c", plain(Kind::Int64)},
      {"\u00a0int64\u3000", plain(Kind::Int64)},
      {"\u2028\u205f int64\u0085\u1680\u202f\u200a\u2000", plain(Kind::Int64)},
      {"uint8", plain(Kind::UInt8)},
      {"uint16", plain(Kind::UInt16)},
      {"uint32", plain(Kind::UInt32)},
      {"UInt64", plain(Kind::UInt64)},
      {"float32", plain(Kind::Float32)},
      {"float64", plain(Kind::Float64)},
      {"String", plain(Kind::Utf8)},
      {"binary", plain(Kind::Binary)},
      {"date", plain(Kind::Date32)},
      {"TIME", plain(Kind::Time64)},
      {"timestamp", plain(Kind::Timestamp)},
      {"DECIMAL(10,2)", decimal(10, 2)},
      {"decimal( 10 , 2 )", decimal(10, 2)},
      {"decimal(\u00a010\u3000,\t2\n)", decimal(10, 2)},
      {"decimal(+10,+2)", decimal(10, 2)},
      {"decimal(010,02)", decimal(10, 2)},
      {"decimal(0000000000000000000010,2)", decimal(10, 2)},
      {"decimal(38,38)", decimal(38, 38)},
      {"decimal(1,0)", decimal(1, 0)},
      {"decimal(10,-0)", decimal(10, 0)},
      {"  Decimal(5,5)  ", decimal(5, 5)},
  };
  for (const auto& [text, expected] : cases) {
    auto parsed = parse_column_type(text);
    ASSERT_TRUE(parsed.has_value()) << "text: [" << text << "] " << parsed.error();
    EXPECT_EQ(*parsed, expected) << "text: [" << text << "]";
  }
}

TEST(ColumnType, RefusesOtherTextsWithTheTextQuotedAsGiven) {
  const std::vector<std::string> refused = {
      "",
      "   ",
      "\n\t",
      "int",
      "integer",
      "float",
      "double",
      "text",
      "varchar",
      "datetime",
      "float16",
      "date64",
      "utf8",
      "int 64",
      "int64;",
      "int64x",
      "timestamp(us)",
      "decimal",
      "decimal (10,2)",
      "decimal(10)",
      "decimal()",
      "decimal(0,0)",
      "decimal(39,0)",
      "decimal(10,11)",
      "decimal(10,-1)",
      "decimal(-10,2)",
      "decimal(300,2)",
      "decimal(256,2)",
      "decimal(10,2,3)",
      "decimal(10,)",
      "decimal(,2)",
      "decimal(+,2)",
      "decimal(10,-)",
      "decimal(++10,2)",
      "decimal(10,+-2)",
      "decimal(1 0,2)",
      "decimal(10,2))",
      "decimal(10,2",
      "decimal(10,2) ;",
      "decimal(10,128)",
      "decimal(10,-129)",
      "decimal(99999999999999999999999,2)",
      "decimal(10,99999999999999999999999)",
      "decimal(١٠,2)",
      // Only White_Space is trimmed: not zero-width space, BOM or NUL.
      "\u200bint64",
      "int64\ufeff",
      std::string("int64\0", 6),
      // Only ASCII letters are folded.
      "İNT64",
      "\xc3\x8dnt64",
      // Bytes that are not UTF-8 must not be taken for white space.
      "\xc2",
      "int64\xe2\x80",
      "\xe2\x80int64",
  };
  for (const std::string& text : refused) {
    auto parsed = parse_column_type(text);
    ASSERT_FALSE(parsed.has_value()) << "text: [" << text << "]";
    EXPECT_EQ(parsed.error(), failure_for(text));
  }
}

TEST(ColumnType, MessageKeepsBlanksAndCapitals) {
  EXPECT_EQ(parse_column_type(" Int65 ").error(),
            "unknown column type ` Int65 ` (expected one of int8..int64, uint8..uint64, float32, float64, "
            "decimal(p,s), string, bool, date, timestamp, time, binary)");
}

TEST(WhiteSpace, TrimsExactlyTheWhiteSpaceProperty) {
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space(" \t\n "), "");
  EXPECT_EQ(trim_white_space("\u00a0a b\u2029"), "a b");
  EXPECT_EQ(trim_white_space("\u3000\u3000x"), "x");
  // Neighbours of the property's ranges stay.
  EXPECT_EQ(trim_white_space("\x08x\x0e"), "\x08x\x0e");
  EXPECT_EQ(trim_white_space("\u200bx\u200b"), "\u200bx\u200b");
  EXPECT_EQ(trim_white_space("\u1fffx\u2030"), "\u1fffx\u2030");
  EXPECT_EQ(trim_white_space("\u00a1x\u0084"), "\u00a1x\u0084");
  EXPECT_EQ(trim_white_space("\u205ex\u3001"), "\u205ex\u3001");
  // A White_Space character's last bytes inside another character are kept.
  EXPECT_EQ(trim_white_space("x\xe1\xc2\xa0"), "x\xe1");
  // Every code point, as UTF-8 on either side of a letter, goes exactly when
  // it has the property.
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string encoded = utf8(c);
    const bool listed = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                        c == 0x3000;
    ASSERT_EQ(trim_white_space(encoded + "x" + encoded), listed ? "x" : encoded + "x" + encoded)
        << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace tarvex

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/json/json_value.hpp"
#include "core/text/invariant.hpp"

namespace json = tarvex::json;

namespace {

TEST(JsonWriter, Scalars) {
  EXPECT_EQ(json::to_string(nullptr), "null");
  EXPECT_EQ(json::to_string(true), "true");
  EXPECT_EQ(json::to_string(false), "false");
  EXPECT_EQ(json::to_string(std::uint64_t{0}), "0");
  EXPECT_EQ(json::to_string(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(json::to_string(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(json::to_string(-1), "-1");
}

struct FloatCase {
  double value;
  const char* text;
};

// The layout Python prints: fixed notation for decimal exponents -4 to 15,
// scientific otherwise, and always a fraction or an exponent.
TEST(JsonWriter, FloatsKeepAFractionOrExponent) {
  const FloatCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
  };
  for (const FloatCase& c : cases) EXPECT_EQ(json::to_string(c.value), c.text) << c.text;
}

TEST(JsonWriter, NonFiniteFloatIsNull) {
  EXPECT_EQ(json::to_string(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(json::to_string(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json::to_string(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, FloatsReadBackExactly) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = json::to_string(value);
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    std::uint64_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back);
    ASSERT_EQ(back_bits, bits) << text;
  }
}

TEST(JsonWriter, StringEscapes) {
  EXPECT_EQ(json::to_string("a\"b\\c/d"), R"("a\"b\\c/d")");
  EXPECT_EQ(json::to_string("\b\t\n\f\r"), R"("\b\t\n\f\r")");
  EXPECT_EQ(json::to_string(std::string("\0\x01\x0b\x1f", 4)), R"("\u0000\u0001\u000b\u001f")");
  // DEL and everything non-ASCII pass as their bytes.
  EXPECT_EQ(json::to_string("\x7f é 日本 \xf0\x9f\x98\x80"), "\"\x7f é 日本 \xf0\x9f\x98\x80\"");
  EXPECT_EQ(json::to_string(""), R"("")");
}

// Long texts are scanned several bytes at a time: every byte value, at every
// place of such a stretch, is escaped exactly as on its own. Bytes from 0x80
// up that share their low bits with '"', '\\' or a control byte stay as they
// are.
TEST(JsonWriter, EveryByteAtEveryPlaceOfALongText) {
  for (int c = 0; c < 0x100; ++c) {
    const std::string alone = json::to_string(std::string(1, static_cast<char>(c)));
    const std::string escaped = alone.substr(1, alone.size() - 2);
    for (std::size_t at = 0; at < 24; ++at) {
      std::string text(24, 'x');
      text[at] = static_cast<char>(c);
      std::string expected = "\"";
      expected.append(at, 'x').append(escaped).append(23 - at, 'x') += '"';
      ASSERT_EQ(json::to_string(text), expected) << "byte " << c << " at " << at;
    }
  }
  EXPECT_EQ(json::to_string(std::string("\xa2\xdc\x80\x9f\xff\xe2\x80\xa8", 8)),
            "\"\xa2\xdc\x80\x9f\xff\xe2\x80\xa8\"");
}

TEST(JsonWriter, EveryControlCharacter) {
  for (int c = 0; c < 0x20; ++c) {
    const std::string text = json::to_string(std::string(1, static_cast<char>(c)));
    switch (c) {
      case '\b': EXPECT_EQ(text, R"("\b")"); break;
      case '\t': EXPECT_EQ(text, R"("\t")"); break;
      case '\n': EXPECT_EQ(text, R"("\n")"); break;
      case '\f': EXPECT_EQ(text, R"("\f")"); break;
      case '\r': EXPECT_EQ(text, R"("\r")"); break;
      default: {
        char expected[9];
        std::snprintf(expected, sizeof expected, "\"\\u%04x\"", c);
        EXPECT_EQ(text, expected);
      }
    }
  }
}

TEST(JsonWriter, CompactContainers) {
  json::Object inner;
  inner.insert("b", json::Array{1, "x", nullptr});
  inner.insert("a", json::Object());
  json::Array outer{json::Array(), std::move(inner), 0.0};
  EXPECT_EQ(json::to_string(outer), R"([[],{"a":{},"b":[1,"x",null]},0.0])");
}

TEST(JsonObject, InsertKeepsByteOrderAndLastValue) {
  json::Object object;
  for (const char* key : {"b", "a", "B", "\xc3\xa9", "aa", ""}) object.insert(key, key);
  object.insert("a", 2);
  EXPECT_EQ(json::to_string(object),
            "{\"\":\"\",\"B\":\"B\",\"a\":2,\"aa\":\"aa\",\"b\":\"b\",\"\xc3\xa9\":\"\xc3\xa9\"}");
  ASSERT_NE(object.find("a"), nullptr);
  EXPECT_EQ(*object.find("a"), json::Value(2));
  EXPECT_EQ(object.find("c"), nullptr);
  EXPECT_EQ(object.size(), 6u);
}

TEST(JsonObject, AppendThenFinishSortsAndLastDuplicateWins) {
  json::Object object;
  object.append("z", 1);
  object.append("m", 2);
  object.append("z", 3);
  object.append("a", 4);
  object.append("m", 5);
  object.append("z", 6);
  EXPECT_FALSE(object.finished());
  // Before finish() a lookup still sees the latest value.
  EXPECT_EQ(*object.find("z"), json::Value(6));
  object.finish();
  EXPECT_TRUE(object.finished());
  EXPECT_EQ(json::to_string(object), R"({"a":4,"m":5,"z":6})");
}

TEST(JsonObject, AppendInOrderNeedsNoSort) {
  json::Object object;
  object.append("a", 1);
  object.append("b", 2);
  EXPECT_TRUE(object.finished());
  object.append("b", 3);
  EXPECT_FALSE(object.finished());
  object.finish();
  EXPECT_EQ(json::to_string(object), R"({"a":1,"b":3})");
}

TEST(JsonObject, InsertIntoUnfinishedObjectIsSortedByFinish) {
  json::Object object;
  object.append("b", 1);
  object.append("a", 2);
  object.insert("b", 3);
  object.insert("c", 4);
  object.finish();
  EXPECT_EQ(json::to_string(object), R"({"a":2,"b":3,"c":4})");
}

TEST(JsonObject, PrintingAnUnfinishedObjectIsAnInternalFailure) {
  json::Object object;
  object.append("b", 1);
  object.append("a", 2);
  const json::Value value(json::Array{std::move(object)});
  EXPECT_THROW(json::to_string(value), tarvex::InternalFailure);
}

TEST(JsonWriter, BufferStartsAt128Bytes) {
  EXPECT_GE(json::to_string(nullptr).capacity(), 128u);
}

TEST(JsonWriter, WriteAppends) {
  std::string out = "x=";
  json::write(json::Array{true}, out);
  EXPECT_EQ(out, "x=[true]");
}

}  // namespace

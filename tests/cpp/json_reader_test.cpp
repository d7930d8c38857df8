#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/json_value.hpp"

namespace json = tarvex::json;

namespace {

std::string error_of(std::string_view text) {
  auto result = json::parse(text);
  if (result) return "accepted: " + json::to_string(*result);
  return result.error();
}

json::Value read(std::string_view text) {
  auto result = json::parse(text);
  EXPECT_TRUE(result.has_value()) << text << ": " << result.error();
  return result ? std::move(*result) : json::Value();
}

struct ErrorCase {
  const char* text;
  const char* error;
};

class JsonReaderError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JsonReaderError, ReportsReasonAndPlace) {
  EXPECT_EQ(error_of(GetParam().text), GetParam().error);
}

// The place is the offending character; when the text ends early it is one
// past the last character.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderError,
    ::testing::Values(
        // What Python's json.dumps writes for NaN and the infinities.
        ErrorCase{"NaN", "expected value at line 1 column 1"},
        ErrorCase{"Infinity", "expected value at line 1 column 1"},
        ErrorCase{"-Infinity", "invalid number at line 1 column 2"},
        ErrorCase{R"({"limit": NaN})", "expected value at line 1 column 11"},
        ErrorCase{R"([1.0, -Infinity])", "invalid number at line 1 column 8"},
        // Values.
        ErrorCase{"", "EOF while parsing a value at line 1 column 1"},
        ErrorCase{"  \n ", "EOF while parsing a value at line 2 column 2"},
        ErrorCase{"+1", "expected value at line 1 column 1"}, ErrorCase{".5", "expected value at line 1 column 1"},
        ErrorCase{"nul", "EOF while parsing a value at line 1 column 4"},
        ErrorCase{"nulL", "expected value at line 1 column 1"}, ErrorCase{"True", "expected value at line 1 column 1"},
        ErrorCase{"[1,]", "expected value at line 1 column 4"}, ErrorCase{"'a'", "expected value at line 1 column 1"},
        // Numbers.
        ErrorCase{"-", "EOF while parsing a value at line 1 column 2"},
        ErrorCase{"-x", "invalid number at line 1 column 2"}, ErrorCase{"01", "invalid number at line 1 column 2"},
        ErrorCase{"-00", "invalid number at line 1 column 3"},
        ErrorCase{"1.", "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"1.e5", "invalid number at line 1 column 3"}, ErrorCase{"[1.]", "invalid number at line 1 column 4"},
        ErrorCase{"1e", "EOF while parsing a value at line 1 column 3"},
        ErrorCase{"1e+", "EOF while parsing a value at line 1 column 4"},
        ErrorCase{"1e+x", "invalid number at line 1 column 4"},
        ErrorCase{"1E-", "EOF while parsing a value at line 1 column 4"},
        ErrorCase{"[0, 1e400]", "number out of range at line 1 column 5"},
        ErrorCase{"-1.5e309", "number out of range at line 1 column 1"},
        // Arrays.
        ErrorCase{"[", "EOF while parsing a list at line 1 column 2"},
        ErrorCase{"[1", "EOF while parsing a list at line 1 column 3"},
        ErrorCase{"[1 ", "EOF while parsing a list at line 1 column 4"},
        ErrorCase{"[1,", "EOF while parsing a value at line 1 column 4"},
        ErrorCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        ErrorCase{"[1}", "expected `,` or `]` at line 1 column 3"},
        // Objects.
        ErrorCase{"{", "EOF while parsing an object at line 1 column 2"},
        ErrorCase{R"({"a")", "EOF while parsing an object at line 1 column 5"},
        ErrorCase{R"({"a":)", "EOF while parsing a value at line 1 column 6"},
        ErrorCase{R"({"a":1)", "EOF while parsing an object at line 1 column 7"},
        ErrorCase{R"({"a":1,)", "EOF while parsing an object at line 1 column 8"},
        ErrorCase{R"({"a" 1})", "expected `:` at line 1 column 6"},
        ErrorCase{R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        ErrorCase{R"({"a":1])", "expected `,` or `}` at line 1 column 7"},
        ErrorCase{"{1:2}", "key must be a string at line 1 column 2"},
        ErrorCase{"{a:2}", "key must be a string at line 1 column 2"},
        ErrorCase{R"({"a":1,})", "key must be a string at line 1 column 8"},
        // Strings.
        ErrorCase{R"(")", "EOF while parsing a string at line 1 column 2"},
        ErrorCase{R"("abc)", "EOF while parsing a string at line 1 column 5"},
        ErrorCase{R"("a\)", "EOF while parsing a string at line 1 column 4"},
        ErrorCase{R"("\u12)", "EOF while parsing a string at line 1 column 6"},
        ErrorCase{R"("\x")", "invalid escape at line 1 column 3"},
        ErrorCase{R"("\U0041")", "invalid escape at line 1 column 3"},
        ErrorCase{R"("\u12G4")", "invalid escape at line 1 column 6"},
        ErrorCase{R"("\u12")", "invalid escape at line 1 column 6"},
        ErrorCase{"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        ErrorCase{"\"ab\ncd\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
        ErrorCase{"{\"\x1f\":1}",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        // Unpaired surrogates, as json.dumps writes them.
        ErrorCase{R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
        ErrorCase{R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
        ErrorCase{R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
        ErrorCase{R"("\ud800)", "EOF while parsing a string at line 1 column 8"},
        ErrorCase{R"("\ud800\)", "EOF while parsing a string at line 1 column 9"},
        ErrorCase{R"("\ud800\u00)", "EOF while parsing a string at line 1 column 12"},
        ErrorCase{R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 2"},
        ErrorCase{R"("ab\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 4"},
        ErrorCase{R"("\ud800\ud800")", "lone leading surrogate in hex escape at line 1 column 2"},
        ErrorCase{R"("\ud800\uZ")", "invalid escape at line 1 column 10"},
        // After the value.
        ErrorCase{"1 2", "trailing characters at line 1 column 3"},
        ErrorCase{"{}}", "trailing characters at line 1 column 3"},
        ErrorCase{"nullx", "trailing characters at line 1 column 5"},
        ErrorCase{"[]\n\n  x", "trailing characters at line 3 column 3"},
        ErrorCase{"\"a\" \"b\"", "trailing characters at line 1 column 5"},
        // Columns count characters, lines restart them.
        ErrorCase{"[\"\xc3\xa9\xe6\x97\xa5\", x]", "expected value at line 1 column 8"},
        ErrorCase{"[\n1,\r\n  x]", "expected value at line 3 column 3"}));

std::string nested(int levels, char open, char close) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open == '{' ? "{\"k\":" : std::string(1, open);
  text += "0";
  text.append(static_cast<std::size_t>(levels), close);
  return text;
}

TEST(JsonReader, DepthLimit) {
  EXPECT_TRUE(json::parse(nested(127, '[', ']')).has_value());
  EXPECT_EQ(error_of(nested(128, '[', ']')), "recursion limit exceeded at line 1 column 128");
  EXPECT_TRUE(json::parse(nested(127, '{', '}')).has_value());
  EXPECT_EQ(error_of(nested(128, '{', '}')), "recursion limit exceeded at line 1 column 636");
  // Mixed, as json.dumps writes a list of dicts.
  std::string mixed;
  for (int i = 0; i < 64; ++i) mixed += "[{\"a\": ";
  EXPECT_EQ(error_of(mixed), "recursion limit exceeded at line 1 column 443");
}

TEST(JsonReader, DeepInputFailsWithoutRecursingFurther) {
  EXPECT_EQ(error_of(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 200'000; ++i) objects += "{\"\":";
  EXPECT_EQ(error_of(objects), "recursion limit exceeded at line 1 column 509");
}

TEST(JsonReader, DepthCountsOnlyEnclosingContainers) {
  // Siblings do not add up: 127 levels twice in one array of arrays is fine.
  const std::string deep = nested(126, '[', ']');
  EXPECT_TRUE(json::parse("[" + deep + "," + deep + "]").has_value());
}

TEST(JsonReader, Literals) {
  EXPECT_EQ(read(" null "), json::Value(nullptr));
  EXPECT_EQ(read("\t\r\ntrue"), json::Value(true));
  EXPECT_EQ(read("false\n"), json::Value(false));
}

TEST(JsonReader, IntegersTakeTheNarrowestExactForm) {
  EXPECT_EQ(read("0"), json::Value(std::uint64_t{0}));
  EXPECT_EQ(read("-0"), json::Value(std::int64_t{0}));
  EXPECT_EQ(read("42"), json::Value(std::uint64_t{42}));
  EXPECT_EQ(read("-42"), json::Value(std::int64_t{-42}));
  EXPECT_EQ(read("18446744073709551615"), json::Value(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(read("-9223372036854775808"), json::Value(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(read("9223372036854775808"), json::Value(std::uint64_t{9223372036854775808u}));
}

TEST(JsonReader, IntegersBeyond64BitsBecomeFloats) {
  EXPECT_EQ(read("18446744073709551616"), json::Value(18446744073709551616.0));
  EXPECT_EQ(read("-9223372036854775809"), json::Value(-9223372036854775809.0));
  EXPECT_EQ(read("123456789012345678901234567890"), json::Value(1.2345678901234568e29));
  EXPECT_EQ(error_of("1" + std::string(400, '0')), "number out of range at line 1 column 1");
}

TEST(JsonReader, Floats) {
  EXPECT_EQ(read("0.0"), json::Value(0.0));
  EXPECT_EQ(read("1.5"), json::Value(1.5));
  EXPECT_EQ(read("-2.5E3"), json::Value(-2500.0));
  EXPECT_EQ(read("1e2"), json::Value(100.0));
  EXPECT_EQ(read("1e+2"), json::Value(100.0));
  EXPECT_EQ(read("0.1"), json::Value(0.1));
  EXPECT_EQ(read("1.7976931348623157e308"), json::Value(std::numeric_limits<double>::max()));
  EXPECT_EQ(read("5e-324"), json::Value(std::numeric_limits<double>::denorm_min()));
  // Too small to be anything but zero reads as zero, keeping its sign.
  const json::Value tiny = read("1e-400");
  ASSERT_NE(tiny.as_double(), nullptr);
  EXPECT_EQ(*tiny.as_double(), 0.0);
  EXPECT_FALSE(std::signbit(*tiny.as_double()));
  const json::Value negative_tiny = read("-0.000001e-320");
  ASSERT_NE(negative_tiny.as_double(), nullptr);
  EXPECT_TRUE(std::signbit(*negative_tiny.as_double()));
  EXPECT_EQ(read("0e99999999999999999999"), json::Value(0.0));
  EXPECT_EQ(error_of("1e99999999999999999999"), "number out of range at line 1 column 1");
  EXPECT_EQ(error_of("0.001e310"), "accepted: 1e+307");
}

TEST(JsonReader, Strings) {
  EXPECT_EQ(read(R"("")"), json::Value(""));
  EXPECT_EQ(read(R"("\"\\\/\b\f\n\r\t")"), json::Value("\"\\/\b\f\n\r\t"));
  EXPECT_EQ(read(R"("\u0041\u00e9\u65E5")"), json::Value("A\xc3\xa9\xe6\x97\xa5"));
  EXPECT_EQ(read(R"("\u0000")"), json::Value(std::string(1, '\0')));
  EXPECT_EQ(read(R"("\ud83d\ude00")"), json::Value("\xf0\x9f\x98\x80"));
  EXPECT_EQ(read(R"("\uDBFF\uDFFF")"), json::Value("\xf4\x8f\xbf\xbf"));
  // Raw UTF-8 and DEL pass as they are.
  EXPECT_EQ(read("\"\xc3\xa9\x7f\""), json::Value("\xc3\xa9\x7f"));
}

TEST(JsonReader, ObjectsSortKeysAndKeepTheLastOfARepeatedKey) {
  const json::Value value = read(R"({"b": 1, "a": [true], "1": 2, "b": {"y": 1, "x": 2}, "a": null})");
  EXPECT_EQ(json::to_string(value), R"({"1":2,"a":null,"b":{"x":2,"y":1}})");
  const json::Object* object = value.as_object();
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->finished());
  EXPECT_EQ(object->size(), 3u);
}

TEST(JsonReader, EmptyContainers) {
  EXPECT_EQ(read(" [ ] "), json::Value(json::Array()));
  EXPECT_EQ(read(" { } "), json::Value(json::Object()));
}

TEST(JsonRoundTrip, CompactTextReadsAndPrintsBackUnchanged) {
  const char* texts[] = {
      R"({"dimensions":["orders.region"],"filters":[],"grain":"month","limit":10,"metrics":["revenue"],"order_by":[{"desc":true,"field":"revenue"}]})",
      R"([null,true,false,0,-1,18446744073709551615,-9223372036854775808,0.0,-0.0,1.5,1e+100,"a\"\\\n\u0001"])",
      R"([[[[]]],{},{"":{"":[]}}])",
  };
  for (const char* text : texts) EXPECT_EQ(json::to_string(read(text)), text);
}

TEST(JsonRoundTrip, PythonStyleTextPrintsCompact) {
  // json.dumps puts blanks after separators and escapes non-ASCII.
  EXPECT_EQ(json::to_string(read(R"({"b": [1, 2.0], "a": "\u00e9\u007f\/"})")),
            "{\"a\":\"\xc3\xa9\x7f/\",\"b\":[1,2.0]}");
}

TEST(JsonRoundTrip, TreeToTextToTree) {
  json::Object object;
  object.insert("text", "line\nbreak \xe2\x9c\x93 \"quoted\"");
  object.insert("numbers", json::Array{std::uint64_t{1}, std::int64_t{-1}, 0.0, 2.5e-9, 1e300});
  object.insert("nested", json::Array{json::Object(), json::Array{nullptr}});
  const json::Value value(std::move(object));
  const auto back = json::parse(json::to_string(value));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, value);
}

}  // namespace

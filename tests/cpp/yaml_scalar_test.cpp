// How scalars are classified and described in reading messages.
#include "core/yaml/yaml_scalar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "core/yaml/yaml_events.hpp"

namespace tarvex::yaml {
namespace {

// The found text of the root node of `text`, or "misfit: {what}" when its
// core tag does not fit its text.
std::string found(std::string_view text) {
  Document document = Document::parse(text);
  Found described = describe(document.events()[0]);
  if (!described.misfit.empty()) return "misfit: " + std::string(described.misfit);
  return described.text;
}

struct FoundCase {
  std::string_view yaml;
  std::string_view found;
};

void PrintTo(const FoundCase& c, std::ostream* os) {
  *os << found_string(c.yaml).substr(7);
}

class FoundTest : public testing::TestWithParam<FoundCase> {};

TEST_P(FoundTest, DescribesTheNode) {
  EXPECT_EQ(found(GetParam().yaml), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Scalars, FoundTest,
    testing::Values(
        // null and booleans
        FoundCase{"~", "unit value"}, FoundCase{"null", "unit value"}, FoundCase{"Null", "unit value"},
        FoundCase{"NULL", "unit value"}, FoundCase{"nULL", "string \"nULL\""}, FoundCase{"true", "boolean `true`"},
        FoundCase{"TRUE", "boolean `true`"}, FoundCase{"False", "boolean `false`"}, FoundCase{"yes", "string \"yes\""},
        FoundCase{"on", "string \"on\""},
        // integers
        FoundCase{"0", "integer `0`"}, FoundCase{"42", "integer `42`"}, FoundCase{"+7", "integer `7`"},
        FoundCase{"-12", "integer `-12`"}, FoundCase{"-0", "integer `0`"}, FoundCase{"0x1F", "integer `31`"},
        FoundCase{"0x1f", "integer `31`"}, FoundCase{"+0x1F", "integer `31`"}, FoundCase{"-0x1F", "integer `-31`"},
        FoundCase{"0o17", "integer `15`"}, FoundCase{"0b101", "integer `5`"}, FoundCase{"-0b11", "integer `-3`"},
        FoundCase{"007", "string \"007\""}, FoundCase{"+00", "string \"+00\""}, FoundCase{"-01", "string \"-01\""},
        FoundCase{"0X1F", "string \"0X1F\""}, FoundCase{"0x", "string \"0x\""}, FoundCase{"0x-1", "string \"0x-1\""},
        FoundCase{"0x+1", "string \"0x+1\""}, FoundCase{"-0x+1", "string \"-0x+1\""},
        FoundCase{"++1", "string \"++1\""}, FoundCase{"1_000", "string \"1_000\""},
        FoundCase{"18446744073709551615", "integer `18446744073709551615`"},
        FoundCase{"18446744073709551616", "integer `18446744073709551616` as u128"},
        FoundCase{"-9223372036854775808", "integer `-9223372036854775808`"},
        FoundCase{"-9223372036854775809", "integer `-9223372036854775809` as i128"},
        FoundCase{"0xffffffffffffffffffffffffffffffff", "integer `340282366920938463463374607431768211455` as u128"},
        FoundCase{"-170141183460469231731687303715884105728",
                  "integer `-170141183460469231731687303715884105728` as i128"},
        // beyond 128 bits a digit string is a float
        FoundCase{"340282366920938463463374607431768211456",
                  "floating point `340282366920938500000000000000000000000.0`"},
        FoundCase{"0x100000000000000000000000000000000", "string \"0x100000000000000000000000000000000\""},
        // floats
        FoundCase{"1.0", "floating point `1.0`"}, FoundCase{"1e5", "floating point `100000.0`"},
        FoundCase{"1E5", "floating point `100000.0`"}, FoundCase{"-2e3", "floating point `-2000.0`"},
        FoundCase{".5", "floating point `0.5`"}, FoundCase{"1.", "floating point `1.0`"},
        FoundCase{"+.5", "floating point `0.5`"}, FoundCase{"01.5", "floating point `1.5`"},
        FoundCase{"1.5e-7", "floating point `0.00000015`"}, FoundCase{"-0.0", "floating point `-0.0`"},
        FoundCase{"1e-400", "floating point `0.0`"}, FoundCase{"1e400", "string \"1e400\""},
        FoundCase{"1e", "string \"1e\""}, FoundCase{".", "string \".\""}, FoundCase{"+-1.5", "string \"+-1.5\""},
        FoundCase{".inf", "floating point `inf`"}, FoundCase{"+.Inf", "floating point `inf`"},
        FoundCase{"-.INF", "floating point `-inf`"}, FoundCase{".NaN", "floating point `NaN`"},
        FoundCase{"-.nan", "string \"-.nan\""}, FoundCase{"nan", "string \"nan\""}, FoundCase{"inf", "string \"inf\""},
        FoundCase{"infinity", "string \"infinity\""},
        // style and tags
        FoundCase{"'5'", "string \"5\""}, FoundCase{"\"true\"", "string \"true\""}, FoundCase{"''", "string \"\""},
        FoundCase{"|\n  5\n", "string \"5\\n\""}, FoundCase{"!local 5", "integer `5`"}, FoundCase{"! 5", "integer `5`"},
        FoundCase{"!!str 5", "string \"5\""}, FoundCase{"!!int 5", "integer `5`"},
        FoundCase{"!!int '5'", "integer `5`"}, FoundCase{"!!float 5", "floating point `5.0`"},
        FoundCase{"!!float 7", "floating point `7.0`"},
        // a digit string with a leading zero is no float, tagged or not
        FoundCase{"!!float 007", "misfit: a float"}, FoundCase{"!!float -01", "misfit: a float"},
        FoundCase{"!!float 007.5", "floating point `7.5`"}, FoundCase{"!!bool 'TRUE'", "boolean `true`"},
        FoundCase{"!!null ~", "unit value"}, FoundCase{"!!int x", "misfit: an integer"},
        FoundCase{"!!bool yes", "misfit: a boolean"}, FoundCase{"!!float x", "misfit: a float"},
        FoundCase{"!!null", "misfit: null"}, FoundCase{"!!null ''", "misfit: null"},
        FoundCase{"!!map 5", "string \"5\""}, FoundCase{"!<tag:example.com,2000:x> 5", "string \"5\""},
        // collections
        FoundCase{"[a]", "sequence"}, FoundCase{"{a: b}", "map"}, FoundCase{"- a", "sequence"}));

struct EscapeCase {
  std::string_view text;
  std::string_view found;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << found_string(c.text).substr(7);
}

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, EscapesWhatCannotBeSeen) {
  EXPECT_EQ(found_string(GetParam().text), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, EscapeTest,
    testing::Values(EscapeCase{"plain", "string \"plain\""}, EscapeCase{"a\"b\\c", "string \"a\\\"b\\\\c\""},
                    EscapeCase{"a\tb\rc\nd", "string \"a\\tb\\rc\\nd\""},
                    EscapeCase{std::string_view("a\0b", 3), "string \"a\\0b\""},
                    EscapeCase{"\x1b[0m", "string \"\\u{1b}[0m\""}, EscapeCase{"\x7f", "string \"\\u{7f}\""},
                    EscapeCase{"caf\xc3\xa9 \xe2\x82\xac", "string \"caf\xc3\xa9 \xe2\x82\xac\""},
                    EscapeCase{"\xe2\x80\xa8", "string \"\\u{2028}\""}, EscapeCase{"it's", "string \"it's\""}));

TEST(ScalarTest, LineFeedInAFoundStringIsEscaped) {
  EXPECT_EQ(found("\"two\\nlines\""), "string \"two\\nlines\"");
  EXPECT_EQ(found("|\n  two\n  lines\n"), "string \"two\\nlines\\n\"");
}

TEST(ScalarTest, UnsignedFormsThatFit64Bits) {
  EXPECT_EQ(parse_unsigned64("0x1F"), 31u);
  EXPECT_EQ(parse_unsigned64("0o17"), 15u);
  EXPECT_EQ(parse_unsigned64("0b101"), 5u);
  EXPECT_EQ(parse_unsigned64("+7"), 7u);
  EXPECT_EQ(parse_unsigned64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(parse_unsigned64("18446744073709551616"));
  EXPECT_FALSE(parse_unsigned64("-0"));
  EXPECT_FALSE(parse_unsigned64("-1"));
  EXPECT_FALSE(parse_unsigned64("1.0"));
  EXPECT_FALSE(parse_unsigned64("007"));
  EXPECT_FALSE(parse_unsigned64(" 1"));
  EXPECT_FALSE(parse_unsigned64(""));
}

TEST(ScalarTest, FloatsAreWrittenInShortestPlainDecimal) {
  EXPECT_EQ(write_float(0.1), "0.1");
  EXPECT_EQ(write_float(123.456), "123.456");
  EXPECT_EQ(write_float(1e-7), "0.0000001");
  EXPECT_EQ(write_float(1e22), "10000000000000000000000.0");
  EXPECT_EQ(write_float(1e300), "1" + std::string(300, '0') + ".0");
  EXPECT_EQ(write_float(5e-324), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(write_float(-0.0), "-0.0");
  EXPECT_EQ(write_float(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(write_float(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(write_float(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

}  // namespace
}  // namespace tarvex::yaml

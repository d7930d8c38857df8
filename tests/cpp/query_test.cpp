#include "query/query.hpp"

#include <gtest/gtest.h>

#include "core/json/json_value.hpp"

namespace tarvex {
namespace {

std::expected<Query, std::string> read(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return Query::from_json(*value);
}

std::string failure(std::string_view text) {
  auto query = read(text);
  EXPECT_FALSE(query.has_value()) << text;
  return query ? std::string("<read>") : query.error();
}

TEST(QueryRead, ObjectWithOnlyMetricsTakesDefaults) {
  auto query = read(R"({"metrics": ["revenue"]})");
  ASSERT_TRUE(query);
  Query expected;
  expected.metrics = {"revenue"};
  EXPECT_EQ(*query, expected);
}

TEST(QueryRead, EveryFieldInObjectAndArrayForm) {
  Query expected;
  expected.metrics = {"revenue", "revenue"};
  expected.dimensions = {"customers.region", "status"};
  expected.filters = {"amount > 0"};
  expected.grain = TimeGrain::Month;
  expected.order_by = {{"revenue", true}, {"status", false}};
  expected.limit = 10;
  auto object = read(R"({"limit": 10, "order_by": [{"field": "revenue", "desc": true}, ["status"]],
      "grain": "month", "filters": ["amount > 0"], "dimensions": ["customers.region", "status"],
      "metrics": ["revenue", "revenue"]})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(*object, expected);
  auto array = read(R"([["revenue", "revenue"], ["customers.region", "status"], ["amount > 0"], {"month": null},
      [["revenue", true], {"field": "status"}], 10])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, expected);
}

TEST(QueryRead, ShortArrayAndNullOptionalsTakeDefaults) {
  auto query = read(R"([["revenue"], ["region"]])");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->dimensions, std::vector<std::string>{"region"});
  EXPECT_TRUE(query->filters.empty());
  auto nulls = read(R"({"metrics": [], "grain": null, "limit": null})");
  ASSERT_TRUE(nulls);
  EXPECT_TRUE(nulls->metrics.empty());
  EXPECT_FALSE(nulls->grain);
  EXPECT_FALSE(nulls->limit);
  auto zero = read(R"({"metrics": ["a"], "limit": 0})");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->limit, 0u);
}

TEST(QueryRead, TextsAreKeptExactly) {
  auto query = read(R"({"metrics": [" Revenue ", "größe", ""]})");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->metrics, (std::vector<std::string>{" Revenue ", "größe", ""}));
}

struct Case {
  const char* json;
  const char* error;
};

class QueryReadError : public ::testing::TestWithParam<Case> {};

TEST_P(QueryReadError, ReportsTheFirstFailure) {
  EXPECT_EQ(failure(GetParam().json), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QueryReadError,
    ::testing::Values(
        Case{R"({})", "missing field `metrics`"}, Case{R"({"dimensions": []})", "missing field `metrics`"},
        Case{R"({"metrics": ["a"], "Limit": 5})",
             "unknown field `Limit`, expected one of `metrics`, `dimensions`, `filters`, `grain`, `order_by`, `limit`"},
        // The key that sorts first is judged first.
        Case{R"({"metrics": 7, "aaa": 1})",
             "unknown field `aaa`, expected one of `metrics`, `dimensions`, `filters`, `grain`, `order_by`, `limit`"},
        Case{R"({"zzz": 1, "metrics": 7})", "invalid type: integer `7`, expected a sequence"},
        Case{R"({"metrics": ["a"], "dimensions": null})", "invalid type: unit value, expected a sequence"},
        Case{R"({"metrics": ["a", 2.5]})", "invalid type: floating point `2.5`, expected a string"},
        Case{R"({"metrics": ["a"], "filters": [["x"]]})", "invalid type: sequence, expected a string"},
        Case{R"({"metrics": {}})", "invalid type: map, expected a sequence"},
        Case{R"({"metrics": ["a"], "grain": "Day"})",
             "unknown variant `Day`, expected one of `hour`, `day`, `week`, `month`, `quarter`, `year`"},
        Case{R"({"metrics": ["a"], "grain": 5})", "invalid type: integer `5`, expected string or map"},
        Case{R"({"metrics": ["a"], "grain": {"day": 1}})", "invalid type: integer `1`, expected unit"},
        Case{R"({"metrics": ["a"], "limit": -1})", "invalid value: integer `-1`, expected u64"},
        Case{R"({"metrics": ["a"], "limit": 2.5})", "invalid type: floating point `2.5`, expected u64"},
        Case{R"({"metrics": ["a"], "limit": 3.0})", "invalid type: floating point `3.0`, expected u64"},
        Case{R"({"metrics": ["a"], "limit": "10"})", R"(invalid type: string "10", expected u64)"},
        Case{R"({"metrics": ["a"], "limit": true})", "invalid type: boolean `true`, expected u64"},
        Case{R"({"metrics": ["a"], "order_by": null})", "invalid type: unit value, expected a sequence"},
        Case{R"({"metrics": ["a"], "order_by": [{"desc": true}]})", "missing field `field`"},
        Case{R"({"metrics": ["a"], "order_by": ["revenue"]})",
             R"(invalid type: string "revenue", expected struct OrderBy)"},
        Case{R"({"metrics": ["a"], "order_by": [{"field": "a", "desc": null}]})",
             "invalid type: unit value, expected a boolean"},
        Case{R"({"metrics": ["a"], "order_by": [{"field": 1}]})", "invalid type: integer `1`, expected a string"},
        Case{R"({"metrics": ["a"], "order_by": [{"field": "a", "Desc": true}]})",
             "unknown field `Desc`, expected `field` or `desc`"},
        Case{R"({"metrics": ["a"], "order_by": [[]]})", "invalid length 0, expected struct OrderBy with 2 elements"},
        Case{R"({"metrics": ["a"], "order_by": [["a", true, 1]]})",
             "invalid length 3, expected fewer elements in array"},
        // Both elements are read before the length is judged.
        Case{R"({"metrics": ["a"], "order_by": [["a", 1, 1]]})", "invalid type: integer `1`, expected a boolean"},
        Case{R"([])", "invalid length 0, expected struct Query with 6 elements"},
        Case{R"([["a"], [], [], null, [], null, 7])", "invalid length 7, expected fewer elements in array"},
        Case{R"([["a"], [], [], "days", [], null, 7])",
             "unknown variant `days`, expected one of `hour`, `day`, `week`, `month`, `quarter`, `year`"},
        Case{R"([7])", "invalid type: integer `7`, expected a sequence"},
        Case{R"("revenue")", R"(invalid type: string "revenue", expected struct Query)"},
        Case{R"(null)", "invalid type: unit value, expected struct Query"},
        Case{R"(false)", "invalid type: boolean `false`, expected struct Query"},
        Case{R"("a\"b\\c\n")", R"(invalid type: string "a\"b\\c\n", expected struct Query)"}));

}  // namespace
}  // namespace tarvex

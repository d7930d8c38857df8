#include "query/plan.hpp"

#include <gtest/gtest.h>

#include "query/plan_error.hpp"
#include "query/suggest.hpp"
#include "tests/cpp/sql_test_project.hpp"

namespace tarvex {
namespace {

using namespace tarvex::testing;
using C = Cardinality;

Query query(std::vector<std::string> metrics, std::vector<std::string> dimensions = {},
            std::optional<TimeGrain> grain = std::nullopt) {
  Query q;
  q.metrics = std::move(metrics);
  q.dimensions = std::move(dimensions);
  q.grain = grain;
  return q;
}

// The shop: orders belong to customers, customers to regions; items belong
// to orders; warehouses are reached by nothing.
Project shop() {
  return project({
      model({"orders",
             {"id", "customer_id", "amount", "status", "created_at*", "region"},
             {metric("revenue", "SUM(amount)"), metric("order_count", "COUNT(*)")},
             {on("customers", C::ManyToOne, "customer_id")}}),
      model({"customers",
             {"id", "name", "region_id", "segment", "status"},
             {},
             {joined("regions", C::ManyToOne, "region_id", "id")}}),
      model({"regions", {"id", "name", "region"}}),
      model({"items",
             {"id", "order_id", "sku", "quantity"},
             {metric("units", "SUM(quantity)")},
             {joined("orders", C::ManyToOne, "order_id", "id")}}),
      model({"warehouses", {"id", "city"}, {metric("capacity", "SUM(1)")}}),
  });
}

// prefix followed by n in decimal.
std::string numbered(std::string_view prefix, int n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

std::string plan_error_json(const Project& p, const Query& q) {
  auto plan = plan_query(p, q);
  EXPECT_FALSE(plan.has_value());
  return plan ? std::string("<planned>") : plan.error().to_json();
}

TEST(Planner, ResolvesMetricsDimensionsAndJoins) {
  const Project p = shop();
  auto plan = plan_query(
      p, query({"revenue", "order_count", "revenue"}, {"segment", "regions.name", "status", "customers.segment"}));
  ASSERT_TRUE(plan) << plan.error().to_json();
  EXPECT_EQ(plan->base, &p.models[0].model);
  ASSERT_EQ(plan->metrics.size(), 3u);
  EXPECT_EQ(plan->metrics[1]->name, "order_count");
  EXPECT_EQ(plan->dimensions,
            (std::vector<DimensionRef>{
                {"customers", "segment"}, {"regions", "name"}, {"orders", "status"}, {"customers", "segment"}}));
  // The path to regions runs through customers, which is already joined.
  EXPECT_EQ(plan->joins, (std::vector<JoinStep>{{"orders", "customer_id", "customers", "customer_id"},
                                                {"customers", "region_id", "regions", "id"}}));
  EXPECT_FALSE(plan->time_column);
}

TEST(Planner, DimensionsOnTheBaseAddNoJoin) {
  const Project p = shop();
  auto plan = plan_query(p, query({"revenue"}, {"status", "orders.amount", "region"}));
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->joins.empty());
}

TEST(Planner, IntermediateTableIsJoinedOnce) {
  const Project p = shop();
  auto plan = plan_query(p, query({"units"}, {"customers.name", "regions.name", "orders.status"}));
  ASSERT_TRUE(plan) << plan.error().to_json();
  EXPECT_EQ(plan->joins, (std::vector<JoinStep>{{"items", "order_id", "orders", "id"},
                                                {"orders", "customer_id", "customers", "customer_id"},
                                                {"customers", "region_id", "regions", "id"}}));
}

TEST(Planner, NoMetrics) {
  EXPECT_EQ(plan_error_json(shop(), query({})), R"({"code":"no_metrics"})");
}

TEST(Planner, UnknownMetricSuggestsEachNameOnce) {
  Project p = shop();
  p.models[4].model.metrics.push_back(metric("revenue", "SUM(x)"));
  EXPECT_EQ(plan_error_json(p, query({"revenue", "revnue"})),
            R"({"code":"unknown_metric","name":"revnue","suggestions":["revenue"]})");
  EXPECT_EQ(plan_error_json(p, query({"x"})), R"({"code":"unknown_metric","name":"x","suggestions":[]})");
}

TEST(Planner, MetricsSpanTables) {
  EXPECT_EQ(plan_error_json(shop(), query({"revenue", "order_count", "units", "capacity"})),
            R"({"code":"metrics_span_tables","tables":["orders","items"]})");
}

TEST(Planner, MetricNameResolvesToFirstModelInPathOrder) {
  Project p = shop();
  p.models[4].model.metrics.push_back(metric("revenue", "SUM(x)"));
  auto plan = plan_query(p, query({"revenue"}));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->base, &p.models[0].model);
}

TEST(Planner, TwoModelsWithOneTableNameServeTogether) {
  Project p = project({model({"t", {"a"}, {metric("m1", "SUM(a)")}}), model({"t", {"b*"}, {metric("m2", "SUM(b)")}})});
  auto plan = plan_query(p, query({"m1", "m2"}, {"b"}, TimeGrain::Day));
  ASSERT_TRUE(plan) << plan.error().to_json();
  // The base is where the last metric was found.
  EXPECT_EQ(plan->base, &p.models[1].model);
  EXPECT_EQ(plan->time_column, "b");
  EXPECT_EQ(plan->dimensions, (std::vector<DimensionRef>{{"t", "b"}}));
}

TEST(Planner, GrainChecksAndTimeColumn) {
  Project p = shop();
  p.models[0].model.metrics.push_back(
      metric("daily", "SUM(amount)", {}, {TimeGrain::Day, TimeGrain::Month, TimeGrain::Day}));
  EXPECT_EQ(plan_error_json(p, query({"revenue", "daily"}, {}, TimeGrain::Hour)),
            R"({"code":"incompatible_grain","metric":"daily","grain":"hour","valid":["day","month","day"]})");
  auto plan = plan_query(p, query({"daily"}, {}, TimeGrain::Month));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->time_column, "created_at");

  // A metric's own time dimension wins, unchecked against the columns.
  p.models[0].model.metrics[1].time_dimension = "shipped_at";
  plan = plan_query(p, query({"order_count", "order_count"}, {}, TimeGrain::Year));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->time_column, "shipped_at");

  EXPECT_EQ(plan_error_json(p, query({"units"}, {}, TimeGrain::Week)),
            R"({"code":"no_time_dimension","table":"items"})");
  // Without a grain the time column is neither chosen nor required.
  plan = plan_query(p, query({"units"}));
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->time_column);
}

// Each metric's axis is its own time dimension, else the table's default;
// one grain cannot bucket two axes.
TEST(Planner, MetricsOnDifferentTimeAxesAreRefusedWithAGrain) {
  Project p = project({model({"invoices",
                              {"id", "issued_at*", "paid_at", "amount"},
                              {metric("billed", "SUM(amount)"), metric("collected", "SUM(amount)"),
                               metric("issued", "COUNT(*)"), metric("late", "COUNT(*)")}})});
  std::vector<Metric>& metrics = p.models[0].model.metrics;
  metrics[1].time_dimension = "paid_at";
  metrics[2].time_dimension = "issued_at";
  metrics[3].time_dimension = "due_at";
  // billed takes the table's issued_at, collected its own paid_at: the
  // first metric that names an axis no longer decides for the others.
  EXPECT_EQ(
      plan_error_json(p, query({"billed", "collected", "billed"}, {}, TimeGrain::Month)),
      R"({"code":"conflicting_time_dimensions","metrics":["billed","collected"],"columns":["issued_at","paid_at"]})");
  EXPECT_EQ(
      plan_error_json(p, query({"issued", "late", "collected"}, {}, TimeGrain::Day)),
      R"({"code":"conflicting_time_dimensions","metrics":["issued","late","collected"],"columns":["issued_at","due_at","paid_at"]})");
  // The same axis, whether named or inherited, is no conflict.
  auto plan = plan_query(p, query({"billed", "issued"}, {}, TimeGrain::Month));
  ASSERT_TRUE(plan) << plan.error().to_json();
  EXPECT_EQ(plan->time_column, "issued_at");
  // Without a grain there is no bucket to share.
  EXPECT_TRUE(plan_query(p, query({"billed", "collected", "late"})));

  // A metric with no axis at all (no own time dimension, no default on the
  // table) takes the one of the others.
  Project plain = project({model({"invoices",
                                  {"id", "paid_at", "amount"},
                                  {metric("billed", "SUM(amount)"), metric("collected", "SUM(amount)")}})});
  plain.models[0].model.metrics[1].time_dimension = "paid_at";
  plan = plan_query(plain, query({"billed", "collected"}, {}, TimeGrain::Month));
  ASSERT_TRUE(plan) << plan.error().to_json();
  EXPECT_EQ(plan->time_column, "paid_at");
  EXPECT_EQ(plan_error_json(plain, query({"billed"}, {}, TimeGrain::Month)),
            R"({"code":"no_time_dimension","table":"invoices"})");
}

TEST(Planner, UnknownDimensions) {
  const Project p = shop();
  EXPECT_EQ(plan_error_json(p, query({"revenue"}, {"customers.regoin"})),
            R"({"code":"unknown_dimension","name":"customers.regoin","suggestions":["region"]})");
  EXPECT_EQ(plan_error_json(p, query({"revenue"}, {"custmers.region"})),
            R"({"code":"unknown_dimension","name":"custmers.region","suggestions":[]})");
  EXPECT_EQ(plan_error_json(p, query({"revenue"}, {"Segment"})),
            R"({"code":"unknown_dimension","name":"Segment","suggestions":["segment"]})");
  // Only the first full stop splits: the column part keeps the rest.
  EXPECT_EQ(plan_error_json(p, query({"revenue"}, {"customers.na.me"})),
            R"({"code":"unknown_dimension","name":"customers.na.me","suggestions":["name"]})");
}

TEST(Planner, BareDimensionPrefersTheBaseThenNeedsOneOwner) {
  const Project p = shop();
  auto plan = plan_query(p, query({"revenue"}, {"region"}));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->dimensions, (std::vector<DimensionRef>{{"orders", "region"}}));
  EXPECT_EQ(plan_error_json(p, query({"capacity"}, {"name"})),
            R"({"code":"ambiguous_dimension","name":"name","candidates":["customers.name","regions.name"]})");
}

TEST(Planner, RepeatedColumnCountsOncePerModel) {
  Project p = project(
      {model({"a", {"x"}, {metric("m", "SUM(x)")}}), model({"b", {"k", "k"}, {}, {on("a", C::ManyToOne, "x")}})});
  auto plan = plan_query(p, query({"m"}, {"k"}));
  // The only path is b's reverse edge, which fans out.
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().to_json(), R"({"code":"fan_out_join","from":"a","to":"b"})");
}

TEST(Planner, ManyDimensionsOnAWideTableStayLinear) {
  // Matching each of 100,000 dimensions against 50,000 columns one by one
  // would take billions of comparisons.
  constexpr int kColumns = 50'000;
  std::vector<std::string> columns;
  for (int i = 0; i < kColumns; ++i) columns.push_back(numbered("c", i));
  columns.push_back("c0");  // a repeated name still denotes the first column
  const Project p = project({model({"t", columns, {metric("m", "COUNT(*)")}})});
  Query q = query({"m"});
  for (int i = kColumns - 1; i >= 0; --i) {
    q.dimensions.push_back(numbered("c", i));
    q.dimensions.push_back(numbered("t.c", i));
  }
  auto plan = plan_query(p, q);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->dimensions.size(), 2u * kColumns);
  EXPECT_EQ(plan->dimensions.back().column.data(), p.models[0].model.columns[0].name.data());
}

TEST(Planner, JoinFailures) {
  const Project p = shop();
  EXPECT_EQ(plan_error_json(p, query({"revenue"}, {"warehouses.city"})),
            R"({"code":"no_join_path","from":"orders","to":"warehouses"})");
  EXPECT_EQ(plan_error_json(p, query({"revenue"}, {"items.sku"})),
            R"({"code":"fan_out_join","from":"orders","to":"items"})");
  // A one-to-one edge makes warehouses reachable, four joins away from items.
  Project q = shop();
  q.models[2].model.relationships.push_back(on("warehouses", C::OneToOne, "id"));
  auto plan = plan_query(q, query({"units"}, {"warehouses.city"}));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->joins.size(), 4u);
  EXPECT_EQ(plan->joins.back(), (JoinStep{"regions", "id", "warehouses", "id"}));
}

TEST(Planner, FanOutIsReportedAtTheFirstFanningEdge) {
  Project p = project({
      model({"a", {"id"}, {metric("m", "COUNT(*)")}, {on("b", C::OneToOne, "id")}}),
      model({"b", {"id"}, {}, {on("c", C::OneToMany, "id")}}),
      model({"c", {"id", "d_id"}, {}, {joined("d", C::ManyToOne, "d_id", "id")}}),
      model({"d", {"id", "label"}}),
  });
  EXPECT_EQ(plan_error_json(p, query({"m"}, {"label"})), R"({"code":"fan_out_join","from":"b","to":"c"})");
}

TEST(Planner, MalformedRelationshipsAddNoEdge) {
  Relationship both = on("b", C::ManyToOne, "id");
  both.columns = JoinColumns{"id", "id"};
  Relationship neither;
  neither.to = "b";
  neither.type = C::ManyToOne;
  Project p = project({
      model({"a", {"id"}, {metric("m", "COUNT(*)")}, {both, neither, on("nowhere", C::ManyToOne, "id")}}),
      model({"b", {"id", "label"}}),
  });
  EXPECT_TRUE(build_join_edges(p).empty());
  EXPECT_EQ(plan_error_json(p, query({"m"}, {"label"})), R"({"code":"no_join_path","from":"a","to":"b"})");
}

TEST(Planner, ShortestPathPrefersEarlierEdges) {
  Project p = project({
      model({"a",
             {"id", "b_id", "c_id"},
             {metric("m", "COUNT(*)")},
             {joined("b", C::ManyToOne, "b_id", "id"), joined("c", C::ManyToOne, "c_id", "id")}}),
      model({"b", {"id", "d_id"}, {}, {joined("d", C::ManyToOne, "d_id", "id")}}),
      model({"c", {"id", "d_id"}, {}, {joined("d", C::ManyToOne, "d_id", "id")}}),
      model({"d", {"id", "label"}}),
  });
  auto plan = plan_query(p, query({"m"}, {"label"}));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->joins, (std::vector<JoinStep>{{"a", "b_id", "b", "id"}, {"b", "d_id", "d", "id"}}));
}

TEST(Planner, ParallelEdgesUseTheEarlierDeclaration) {
  Project p = project({
      model({"a", {"id", "b_id"}, {metric("m", "COUNT(*)")}, {joined("b", C::ManyToOne, "b_id", "id")}}),
      model({"b", {"id", "a_ref", "label"}, {}, {joined("a", C::OneToMany, "a_ref", "other")}}),
  });
  auto plan = plan_query(p, query({"m"}, {"label"}));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->joins, (std::vector<JoinStep>{{"a", "b_id", "b", "id"}}));
}

TEST(Planner, LongChainJoinsEachTableOnce) {
  // t0 -> t1 -> ... -> t1999, a dimension on every table, nearest first:
  // each search starts again at the base and passes over what is joined.
  constexpr int kTables = 2000;
  std::vector<Model> models;
  Query q = query({"m"});
  for (int i = 0; i < kTables; ++i) {
    const std::string name = numbered("t", i);
    std::vector<Relationship> next;
    if (i + 1 < kTables) next.push_back(joined(numbered("t", i + 1), C::ManyToOne, "up", "id"));
    models.push_back(model({name, {"id", "up", numbered("c", i)}, {}, std::move(next)}));
    q.dimensions.push_back(numbered("c", i));
  }
  models[0].metrics.push_back(metric("m", "COUNT(*)"));
  const Project p = project(std::move(models));
  auto plan = plan_query(p, q);
  ASSERT_TRUE(plan) << plan.error().to_json();
  ASSERT_EQ(plan->joins.size(), kTables - 1u);
  EXPECT_EQ(plan->joins.front(), (JoinStep{"t0", "up", "t1", "id"}));
  EXPECT_EQ(plan->joins.back(), (JoinStep{"t1998", "up", "t1999", "id"}));
}

TEST(JoinPath, BreadthFirstOverEdgeList) {
  const std::vector<JoinEdge> edges{
      {"a", "x", "b", "x", false}, {"b", "x", "a", "x", true},  {"b", "y", "c", "y", false},
      {"a", "z", "c", "z", true},  {"c", "w", "d", "w", false},
  };
  EXPECT_EQ(find_join_path(edges, "a", "a", false), std::vector<std::size_t>{});
  EXPECT_EQ(find_join_path(edges, "a", "d", false), (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(find_join_path(edges, "a", "d", true), (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(find_join_path(edges, "b", "a", false), std::nullopt);
  EXPECT_EQ(find_join_path(edges, "b", "a", true), std::vector<std::size_t>{1});
  EXPECT_EQ(find_join_path(edges, "d", "a", true), std::nullopt);
}

TEST(Suggestions, LevenshteinCountsCharacters) {
  EXPECT_EQ(levenshtein("größe", "grösse"), 2u);
  EXPECT_EQ(levenshtein("Region", "region"), 1u);
  EXPECT_EQ(levenshtein("", "größe"), 5u);
  EXPECT_EQ(levenshtein("ab", "ba"), 2u);
  EXPECT_EQ(levenshtein("kitten", "sitting"), 3u);
}

TEST(Suggestions, ClosestMatchesKeepsThreeWithinTwo) {
  const std::vector<std::string_view> names{"abcde", "b", "abd", "ab", "abc"};
  EXPECT_EQ(closest_matches("ab", names), (std::vector<std::string>{"ab", "abc", "abd"}));
  const std::vector<std::string_view> far{"abcde", "xyz"};
  EXPECT_TRUE(closest_matches("ab", far).empty());
}

TEST(Suggestions, ThresholdAgreesWithTheFullDistance) {
  // Every pair of short texts over a small alphabet, multi-byte letters
  // included: kept exactly when the distance is at most 2.
  const std::vector<std::string> letters{"a", "b", "\u00e9"};
  std::vector<std::string> texts{""};
  for (std::size_t start = 0; texts.size() < 121;) {
    const std::size_t end = texts.size();
    for (std::size_t i = start; i < end; ++i) {
      for (const std::string& letter : letters) texts.push_back(texts[i] + letter);
    }
    start = end;
  }
  for (const std::string& text : texts) {
    for (const std::string& candidate : texts) {
      const std::string_view names[] = {candidate};
      const bool kept = !closest_matches(text, names).empty();
      EXPECT_EQ(kept, levenshtein(text, candidate) <= 2) << text << " / " << candidate;
    }
  }
}

TEST(Suggestions, VeryLongNamesAreComparedInLinearTime) {
  // A full distance table for these would have 10^12 cells.
  const std::string column(1'000'000, 'a');
  std::string near = column;
  near.back() = 'b';
  near.insert(near.begin() + 500'000, 'c');
  std::string far = column;
  far[10] = far[20] = far[30] = 'x';
  const std::string_view names[] = {column, far};
  EXPECT_EQ(closest_matches(near, names), std::vector<std::string>{column});
}

PlanError error(PlanErrorVariant detail) {
  return PlanError(std::move(detail));
}

TEST(PlanErrorText, JsonAndMessagePerCode) {
  using namespace plan_errors;
  struct Expected {
    PlanError error;
    const char* json;
    const char* message;
  };
  const Expected cases[] = {
      {error(NoMetrics{}), R"({"code":"no_metrics"})", "no metrics requested"},
      {error(UnknownMetric{"x", {}}), R"({"code":"unknown_metric","name":"x","suggestions":[]})", "unknown metric `x`"},
      {error(UnknownMetric{"revnue", {"revenue", "venue"}}),
       R"({"code":"unknown_metric","name":"revnue","suggestions":["revenue","venue"]})",
       R"(unknown metric `revnue`; did you mean one of ["revenue", "venue"])"},
      {error(MetricsSpanTables{{"orders", "items"}}), R"({"code":"metrics_span_tables","tables":["orders","items"]})",
       R"(metrics span multiple base tables (["orders", "items"]); query one table's metrics at a time)"},
      {error(UnknownDimension{"customers.regoin", {"region"}}),
       R"({"code":"unknown_dimension","name":"customers.regoin","suggestions":["region"]})",
       R"(unknown dimension `customers.regoin`; did you mean one of ["region"])"},
      {error(AmbiguousDimension{"id", {"orders.id", "users.id"}}),
       R"({"code":"ambiguous_dimension","name":"id","candidates":["orders.id","users.id"]})",
       R"(dimension `id` is ambiguous; qualify it as one of ["orders.id", "users.id"])"},
      {error(NoJoinPath{"orders", "regions"}), R"({"code":"no_join_path","from":"orders","to":"regions"})",
       "no join path from `orders` to `regions` in the relationship graph"},
      {error(FanOutJoin{"orders", "items"}), R"({"code":"fan_out_join","from":"orders","to":"items"})",
       "joining `orders` to `items` fans out (one `orders` row can match many `items` rows), which would inflate "
       "the requested aggregates; define the metric on `items` instead, or aggregate `items` separately"},
      {error(UnknownSortField{"customers.region", {"created_at_month", "region", "revenue"}}),
       R"({"code":"unknown_sort_field","name":"customers.region","available":["created_at_month","region","revenue"]})",
       R"(unknown sort field `customers.region`; sortable fields in this query: ["created_at_month", "region", "revenue"])"},
      {error(UnknownSortField{"x", {}}), R"({"code":"unknown_sort_field","name":"x","available":[]})",
       "unknown sort field `x`; sortable fields in this query: []"},
      {error(IncompatibleGrain{"revenue", TimeGrain::Hour, {TimeGrain::Day, TimeGrain::Month}}),
       R"({"code":"incompatible_grain","metric":"revenue","grain":"hour","valid":["day","month"]})",
       "metric `revenue` is not valid at grain `hour`; valid grains: day, month"},
      {error(NoTimeDimension{"items"}), R"({"code":"no_time_dimension","table":"items"})",
       "a time grain was requested but table `items` has no time dimension column"},
      {error(ConflictingTimeDimensions{{"billed", "collected"}, {"issued_at", "paid_at"}}),
       R"({"code":"conflicting_time_dimensions","metrics":["billed","collected"],"columns":["issued_at","paid_at"]})",
       R"(metrics ["billed", "collected"] have different time columns (["issued_at", "paid_at"]), and a grain buckets )"
       "the whole query by one; query them separately"},
      {error(BadExpression{"amount;", "unexpected trailing input starting at `;`; expected a single expression"}),
       R"({"code":"bad_expression","expr":"amount;","message":"unexpected trailing input starting at `;`; expected a single expression"})",
       "failed to parse SQL expression `amount;`: unexpected trailing input starting at `;`; expected a single "
       "expression"},
  };
  for (const Expected& c : cases) {
    EXPECT_EQ(c.error.to_json(), c.json);
    EXPECT_EQ(c.error.message(), c.message);
  }
}

TEST(PlanErrorText, EscapesDifferBetweenJsonAndMessageLists) {
  const PlanError e = error(
      plan_errors::UnknownDimension{"a\"b\\c\nd\x01", {"a\"b\\c\nd\x01", "größe", "x\u200by", "é\u0301", "'\x7f"}});
  EXPECT_EQ(e.to_json(),
            "{\"code\":\"unknown_dimension\",\"name\":\"a\\\"b\\\\c\\nd\\u0001\",\"suggestions\":"
            "[\"a\\\"b\\\\c\\nd\\u0001\",\"größe\",\"x\u200by\",\"é\u0301\",\"'\x7f\"]}");
  // Bare between backticks, escaped inside the list.
  EXPECT_EQ(e.message(),
            "unknown dimension `a\"b\\c\nd\x01`; did you mean one of "
            "[\"a\\\"b\\\\c\\nd\\u{1}\", \"größe\", \"x\\u{200b}y\", \"é\\u{301}\", \"'\\u{7f}\"]");
}

TEST(PlanErrorText, JsonEscapesEveryControlCharacter) {
  const PlanError e = PlanError::bad_expression("\b\t\n\f\r\x1f/\x7f", "m");
  EXPECT_EQ(e.to_json(), R"({"code":"bad_expression","expr":"\b\t\n\f\r\u001f/)"
                         "\x7f"
                         R"(","message":"m"})");
}

}  // namespace
}  // namespace tarvex

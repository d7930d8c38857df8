#include "query/render.hpp"

#include <gtest/gtest.h>

#include <span>

#include "tests/cpp/dialect_cases.hpp"
#include "tests/cpp/sql_test_project.hpp"

namespace tarvex {
namespace {

using namespace tarvex::testing;

Source source(SourceFormat format, std::optional<std::string> location = std::nullopt,
              std::optional<std::string> schema = std::nullopt, std::optional<std::string> relation = std::nullopt) {
  Source s;
  s.format = format;
  s.location = kept(location);
  s.schema = kept(schema);
  s.relation = kept(relation);
  return s;
}

// Orders in a parquet file, joined to customers in crm.customer_dim.
Project shop() {
  Metric shipped = metric("shipped", "COUNT(*)");
  shipped.time_dimension = "shipped_at";
  Model orders =
      model({"orders",
             {"id", "customer_id", "amount", "status", "created_at*"},
             {metric("revenue", "SUM(amount)", {"status = 'paid'"}), metric("orders", "COUNT(*)"),
              metric("buyers", "COUNT(DISTINCT customer_id)", {"status = 'paid'", "amount > 0"}), std::move(shipped)},
             {joined("customers", Cardinality::ManyToOne, "customer_id", "id")}});
  orders.source = source(SourceFormat::Parquet, "data/orders.parquet");
  Model customers = model({"customers", {"id", "region", "status"}});
  customers.source = source(SourceFormat::Postgres, std::nullopt, "crm", "customer_dim");
  return project({std::move(orders), std::move(customers)});
}

const Query kWorkedQuery{.metrics = {"revenue"},
                         .dimensions = {"region"},
                         .filters = {"amount > 0"},
                         .grain = TimeGrain::Month,
                         .order_by = {{"revenue", true}},
                         .limit = 10};

std::string sql(const Project& p, const Query& q, sql::Dialect d) {
  auto text = render_sql(p, q, d);
  EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().to_json());
  return text ? *text : std::string();
}

std::string error_json(const Project& p, const Query& q, sql::Dialect d = sql::Dialect::DuckDb) {
  auto text = render_sql(p, q, d);
  EXPECT_FALSE(text.has_value());
  return text ? std::string("<rendered>") : text.error().to_json();
}

struct RenderCase {
  sql::Dialect dialect;
  Query query;
  const char* expected;
};

void expect_rendered(std::span<const RenderCase> cases) {
  const Project p = shop();
  for (const RenderCase& c : cases) EXPECT_EQ(sql(p, c.query, c.dialect), c.expected) << name(c.dialect);
}

TEST(Render, WorkedExampleInEveryDialect) {
  const RenderCase cases[] = {
      {kDuck, kWorkedQuery,
       "SELECT\n"
       "  date_trunc('month', \"orders\".\"created_at\") AS \"created_at_month\",\n"
       "  \"customers\".\"region\" AS \"region\",\n"
       "  SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"status\" = 'paid') AS \"revenue\"\n"
       "FROM read_parquet('data/orders.parquet') AS \"orders\"\n"
       "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
       "WHERE \"orders\".\"amount\" > 0\n"
       "GROUP BY 1, 2\n"
       "ORDER BY \"revenue\" DESC\n"
       "LIMIT 10"},
      {kTsql, kWorkedQuery,
       "SELECT TOP (10)\n"
       "  DATETRUNC(month, [orders].[created_at]) AS [created_at_month],\n"
       "  [customers].[region] AS [region],\n"
       "  SUM(CASE WHEN [orders].[status] = 'paid' THEN [orders].[amount] END) AS [revenue]\n"
       "FROM [orders]\n"
       "LEFT JOIN [crm].[customer_dim] AS [customers] ON [orders].[customer_id] = [customers].[id]\n"
       "WHERE [orders].[amount] > 0\n"
       // SQL Server takes no ordinals in GROUP BY: the expressions are repeated.
       "GROUP BY DATETRUNC(month, [orders].[created_at]), [customers].[region]\n"
       "ORDER BY [revenue] DESC"},
      {kPg, kWorkedQuery,
       "SELECT\n"
       "  date_trunc('month', \"orders\".\"created_at\") AS \"created_at_month\",\n"
       "  \"customers\".\"region\" AS \"region\",\n"
       "  SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"status\" = 'paid') AS \"revenue\"\n"
       "FROM \"orders\"\n"
       "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
       "WHERE \"orders\".\"amount\" > 0\n"
       "GROUP BY 1, 2\n"
       "ORDER BY \"revenue\" DESC\n"
       "LIMIT 10"},
      {kDbx, kWorkedQuery,
       "SELECT\n"
       "  date_trunc('month', `orders`.`created_at`) AS `created_at_month`,\n"
       "  `customers`.`region` AS `region`,\n"
       "  SUM(`orders`.`amount`) FILTER (WHERE `orders`.`status` = 'paid') AS `revenue`\n"
       "FROM `orders`\n"
       "LEFT JOIN `crm`.`customer_dim` AS `customers` ON `orders`.`customer_id` = `customers`.`id`\n"
       "WHERE `orders`.`amount` > 0\n"
       "GROUP BY 1, 2\n"
       "ORDER BY `revenue` DESC\n"
       "LIMIT 10"},
      {kSnow, kWorkedQuery,
       "SELECT\n"
       "  date_trunc('month', \"orders\".\"created_at\") AS \"created_at_month\",\n"
       "  \"customers\".\"region\" AS \"region\",\n"
       "  SUM(CASE WHEN \"orders\".\"status\" = 'paid' THEN \"orders\".\"amount\" END) AS \"revenue\"\n"
       "FROM \"orders\"\n"
       "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
       "WHERE \"orders\".\"amount\" > 0\n"
       "GROUP BY 1, 2\n"
       "ORDER BY \"revenue\" DESC\n"
       "LIMIT 10"},
  };
  expect_rendered(cases);
}

TEST(Render, QueryShapes) {
  const RenderCase cases[] = {
      // One metric and nothing else: three lines.
      {kDuck,
       {.metrics = {"orders"}},
       "SELECT\n  COUNT(*) AS \"orders\"\nFROM read_parquet('data/orders.parquet') AS \"orders\""},
      {kTsql, {.metrics = {"orders"}}, "SELECT\n  COUNT(*) AS [orders]\nFROM [orders]"},
      // Metric filters reach every aggregate of the metric.
      {kPg,
       {.metrics = {"buyers"}},
       "SELECT\n  COUNT(DISTINCT \"orders\".\"customer_id\") FILTER (WHERE \"orders\".\"status\" = 'paid' AND "
       "\"orders\".\"amount\" > 0) AS \"buyers\"\nFROM \"orders\""},
      {kSnow,
       {.metrics = {"buyers"}},
       "SELECT\n  COUNT(DISTINCT CASE WHEN \"orders\".\"status\" = 'paid' AND \"orders\".\"amount\" > 0 THEN "
       "\"orders\".\"customer_id\" END) AS \"buyers\"\nFROM \"orders\""},
      // Sorting by name without grouping; a limit of 0 is kept.
      {kDbx,
       {.metrics = {"orders", "revenue"}, .order_by = {{"revenue", false}, {"orders", true}}, .limit = 0},
       "SELECT\n  COUNT(*) AS `orders`,\n  SUM(`orders`.`amount`) FILTER (WHERE `orders`.`status` = 'paid') AS "
       "`revenue`\nFROM `orders`\nORDER BY `revenue`, `orders` DESC\nLIMIT 0"},
      {kTsql,
       {.metrics = {"orders"}, .order_by = {{"orders", true}}, .limit = 0},
       "SELECT TOP (0)\n  COUNT(*) AS [orders]\nFROM [orders]\nORDER BY [orders] DESC"},
      // Grouping without a sort orders by the grouping ordinals.
      {kPg,
       {.metrics = {"orders"}, .dimensions = {"status", "customers.status"}},
       "SELECT\n"
       "  \"orders\".\"status\" AS \"status\",\n"
       "  \"customers\".\"status\" AS \"status\",\n"
       "  COUNT(*) AS \"orders\"\n"
       "FROM \"orders\"\n"
       "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
       "GROUP BY 1, 2\n"
       "ORDER BY 1, 2"},
      // The time bucket of the metric's own time dimension.
      {kSnow,
       {.metrics = {"shipped"}, .grain = TimeGrain::Quarter},
       "SELECT\n  date_trunc('quarter', \"orders\".\"shipped_at\") AS \"shipped_at_quarter\",\n  COUNT(*) AS "
       "\"shipped\"\nFROM \"orders\"\nGROUP BY 1\nORDER BY 1"},
      {kTsql,
       {.metrics = {"shipped"}, .grain = TimeGrain::Quarter, .order_by = {{"shipped_at_quarter", true}}, .limit = 3},
       "SELECT TOP (3)\n  DATETRUNC(quarter, [orders].[shipped_at]) AS [shipped_at_quarter],\n  COUNT(*) AS "
       "[shipped]\nFROM [orders]\nGROUP BY DATETRUNC(quarter, [orders].[shipped_at])\nORDER BY "
       "[shipped_at_quarter] DESC"},
      // Weeks start on Monday everywhere; in SQL Server whatever DATEFIRST says.
      {kDuck,
       {.metrics = {"orders"}, .grain = TimeGrain::Week},
       "SELECT\n  date_trunc('week', \"orders\".\"created_at\") AS \"created_at_week\",\n  COUNT(*) AS \"orders\"\n"
       "FROM read_parquet('data/orders.parquet') AS \"orders\"\nGROUP BY 1\nORDER BY 1"},
      {kTsql,
       {.metrics = {"orders"}, .grain = TimeGrain::Week, .order_by = {{"created_at_week", false}}},
       "SELECT\n  DATETRUNC(iso_week, [orders].[created_at]) AS [created_at_week],\n  COUNT(*) AS [orders]\n"
       "FROM [orders]\nGROUP BY DATETRUNC(iso_week, [orders].[created_at])\nORDER BY [created_at_week]"},
  };
  expect_rendered(cases);
}

TEST(Render, ASortNameThatSeveralOutputsCarrySortsByTheFirstPosition) {
  // ORDER BY "status" would be refused by PostgreSQL and sort by the second
  // column in DuckDB.
  const Query two_statuses{.metrics = {"orders"},
                           .dimensions = {"customers.status", "status"},
                           .order_by = {{"orders", false}, {"status", true}}};
  const RenderCase cases[] = {
      {kPg, two_statuses,
       "SELECT\n"
       "  \"customers\".\"status\" AS \"status\",\n"
       "  \"orders\".\"status\" AS \"status\",\n"
       "  COUNT(*) AS \"orders\"\n"
       "FROM \"orders\"\n"
       "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
       "GROUP BY 1, 2\n"
       "ORDER BY \"orders\", 1 DESC"},
      {kTsql, two_statuses,
       "SELECT\n"
       "  [customers].[status] AS [status],\n"
       "  [orders].[status] AS [status],\n"
       "  COUNT(*) AS [orders]\n"
       "FROM [orders]\n"
       "LEFT JOIN [crm].[customer_dim] AS [customers] ON [orders].[customer_id] = [customers].[id]\n"
       "GROUP BY [customers].[status], [orders].[status]\n"
       "ORDER BY [orders], 1 DESC"},
      // A metric may share its name with a dimension too.
      {kDuck,
       {.metrics = {"orders"}, .dimensions = {"id"}, .order_by = {{"orders", true}}},
       "SELECT\n  \"orders\".\"id\" AS \"id\",\n  COUNT(*) AS \"orders\"\nFROM read_parquet('data/orders.parquet') AS "
       "\"orders\"\nGROUP BY 1\nORDER BY \"orders\" DESC"},
      {kDuck,
       {.metrics = {"orders", "orders"}, .order_by = {{"orders", true}}},
       "SELECT\n  COUNT(*) AS \"orders\",\n  COUNT(*) AS \"orders\"\nFROM read_parquet('data/orders.parquet') AS "
       "\"orders\"\nORDER BY 1 DESC"},
  };
  expect_rendered(cases);
}

TEST(Render, UnknownSortFieldListsOutputNames) {
  Query q = kWorkedQuery;
  q.order_by = {{"revenue", false}, {"customers.region", false}};
  EXPECT_EQ(
      error_json(shop(), q),
      R"({"code":"unknown_sort_field","name":"customers.region","available":["created_at_month","region","revenue"]})");
  q.order_by = {{"Revenue", false}};
  EXPECT_EQ(error_json(shop(), q),
            R"({"code":"unknown_sort_field","name":"Revenue","available":["created_at_month","region","revenue"]})");
}

TEST(Render, LongSortListsStayLinear) {
  // 100,000 sort fields, each checked against 100,001 output names.
  Query q;
  q.metrics = {"orders"};
  q.dimensions.assign(100'000, "status");
  q.order_by.assign(100'000, OrderBy{"orders", true});
  const std::string text = sql(shop(), q, sql::Dialect::DuckDb);
  // The last line: ORDER BY and 100,000 items of `"orders" DESC, `.
  const std::size_t order = text.rfind("\nORDER BY \"orders\" DESC, ");
  ASSERT_NE(order, std::string::npos);
  EXPECT_EQ(text.size() - order, 10 + 100'000 * 15 - 2);
  // The shared name is written as the first position, each time.
  q.order_by.assign(100'000, OrderBy{"status", false});
  const std::string shared = sql(shop(), q, sql::Dialect::DuckDb);
  EXPECT_EQ(shared.size() - shared.rfind("\nORDER BY 1, 1, "), 10 + 100'000 * 3 - 2);
  q.order_by.back().field = "customers.status";
  EXPECT_EQ(error_json(shop(), q).substr(0, 70),
            R"({"code":"unknown_sort_field","name":"customers.status","available":["s)");
}

TEST(Render, ErrorsComeInOrder) {
  Project p = shop();
  p.models[0].model.metrics.push_back(metric("broken", "SUM(amount", {"amount;"}));
  p.models[0].model.metrics.push_back(metric("bad_filter", "SUM(amount)", {"status = 'paid'", "amount amount"}));
  p.models[0].model.metrics.push_back(metric("windowed", "SUM(amount) OVER ()", {"status = 'paid'"}));
  Query q;
  q.metrics = {"revenue", "broken"};
  q.filters = {"1 +"};
  q.order_by = {{"nope", false}};
  std::string broken = error_json(p, q);
  EXPECT_EQ(broken.rfind(R"({"code":"bad_expression","expr":"SUM(amount","message":"sql parser error: )", 0), 0u)
      << broken;
  q.metrics = {"bad_filter"};
  EXPECT_EQ(
      error_json(p, q),
      R"({"code":"bad_expression","expr":"amount amount","message":"unexpected trailing input starting at `amount`; expected a single expression"})");
  // Filters that reach no aggregate, after the metric's texts parse and
  // before the query filters.
  q.metrics = {"windowed"};
  EXPECT_EQ(
      error_json(p, q),
      R"json({"code":"bad_expression","expr":"SUM(amount) OVER ()","message":"the metric filter of `windowed` reaches no aggregate call"})json");
  q.metrics = {"revenue"};
  std::string filter = error_json(p, q);
  EXPECT_EQ(filter.rfind(R"({"code":"bad_expression","expr":"1 +","message":"sql parser error: )", 0), 0u) << filter;
  q.filters = {"amount > 0;"};
  EXPECT_EQ(
      error_json(p, q),
      R"({"code":"bad_expression","expr":"amount > 0;","message":"unexpected trailing input starting at `;`; expected a single expression"})");
  q.filters.clear();
  EXPECT_EQ(error_json(p, q), R"({"code":"unknown_sort_field","name":"nope","available":["revenue"]})");
  // Planner errors come before everything.
  q.dimensions = {"nowhere"};
  EXPECT_EQ(error_json(p, q), R"({"code":"unknown_dimension","name":"nowhere","suggestions":[]})");
}

TEST(Render, QueryFiltersAreQualifiedAgainstTheBaseOnly) {
  Query q;
  q.metrics = {"orders"};
  q.dimensions = {"region"};
  q.filters = {"region = 'EU' OR amount > 5", "status <> 'void'"};
  const std::string text = sql(shop(), q, sql::Dialect::DuckDb);
  EXPECT_NE(text.find("\nWHERE (region = 'EU' OR \"orders\".\"amount\" > 5) AND \"orders\".\"status\" <> 'void'\n"),
            std::string::npos)
      << text;
  q.filters = {"status = 'a' OR status = 'b'"};
  EXPECT_NE(sql(shop(), q, sql::Dialect::TSql).find("\nWHERE [orders].[status] = 'a' OR [orders].[status] = 'b'\n"),
            std::string::npos);
}

TEST(Render, TableSources) {
  Model m = model({"events", {"id"}});
  const auto with = [&](Source s) {
    m.source = std::move(s);
    return &m;
  };
  using F = SourceFormat;
  EXPECT_EQ(table_source(*with(source(F::Csv, "data/o'brien.csv")), sql::Dialect::DuckDb),
            "read_csv_auto('data/o''brien.csv') AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Txt, "e.txt")), sql::Dialect::DuckDb), "read_csv_auto('e.txt') AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Delta, "s3://lake/e")), sql::Dialect::DuckDb),
            "delta_scan('s3://lake/e') AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Iceberg, "w/e")), sql::Dialect::DuckDb), "iceberg_scan('w/e') AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Json, "e.json")), sql::Dialect::DuckDb),
            "read_json_auto('e.json') AS \"events\"");
  // Neither the schema nor the relation matter to a file scan.
  EXPECT_EQ(table_source(*with(source(F::Parquet, "e.parquet", "s", "r")), sql::Dialect::DuckDb),
            "read_parquet('e.parquet') AS \"events\"");
  // A file without a location is named like a table.
  EXPECT_EQ(table_source(*with(source(F::Csv)), sql::Dialect::DuckDb), "\"events\"");
  EXPECT_EQ(table_source(*with(source(F::Csv, std::nullopt, "raw", "ev")), sql::Dialect::DuckDb),
            "\"raw\".\"ev\" AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Parquet, "e.parquet", "raw")), sql::Dialect::Postgres), "\"raw\".\"events\"");
  EXPECT_EQ(table_source(*with(source(F::Duckdb, "db.duckdb", std::nullopt, "events")), sql::Dialect::DuckDb),
            "\"events\"");
  EXPECT_EQ(table_source(*with(source(F::Sqlserver, std::nullopt, "dbo", "Events")), sql::Dialect::TSql),
            "[dbo].[Events] AS [events]");
  EXPECT_EQ(table_source(*with(source(F::Databricks, std::nullopt, std::nullopt, "ev`x")), sql::Dialect::Databricks),
            "`ev``x` AS `events`");
  m.table.name = "a]b";
  EXPECT_EQ(table_source(*with(source(F::Sqlserver)), sql::Dialect::TSql), "[a]]b]");
}

}  // namespace
}  // namespace tarvex

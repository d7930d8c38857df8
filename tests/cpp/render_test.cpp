#include "query/render.hpp"

#include <gtest/gtest.h>

#include "tests/cpp/sql_test_project.hpp"

namespace tarvex {
namespace {

using namespace tarvex::testing;

Source source(SourceFormat format, std::optional<std::string> location = std::nullopt,
              std::optional<std::string> schema = std::nullopt, std::optional<std::string> relation = std::nullopt) {
  Source s;
  s.format = format;
  s.location = std::move(location);
  s.schema = std::move(schema);
  s.relation = std::move(relation);
  return s;
}

// Orders in a parquet file, joined to customers in crm.customer_dim.
Project shop() {
  Model orders = model({"orders",
                        {"id", "customer_id", "amount", "status", "created_at*"},
                        {metric("revenue", "SUM(amount)", {"status = 'paid'"}), metric("orders", "COUNT(*)"),
                         metric("buyers", "COUNT(DISTINCT customer_id)", {"status = 'paid'", "amount > 0"})},
                        {joined("customers", Cardinality::ManyToOne, "customer_id", "id")}});
  orders.source = source(SourceFormat::Parquet, "data/orders.parquet");
  Model customers = model({"customers", {"id", "region", "status"}});
  customers.source = source(SourceFormat::Postgres, std::nullopt, "crm", "customer_dim");
  return project({std::move(orders), std::move(customers)});
}

Query worked_query() {
  Query q;
  q.metrics = {"revenue"};
  q.dimensions = {"region"};
  q.grain = TimeGrain::Month;
  q.filters = {"amount > 0"};
  q.order_by = {{"revenue", true}};
  q.limit = 10;
  return q;
}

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

TEST(Render, WorkedExampleInEveryDialect) {
  const Project p = shop();
  const Query q = worked_query();
  EXPECT_EQ(sql(p, q, sql::Dialect::DuckDb),
            "SELECT\n"
            "  date_trunc('month', \"orders\".\"created_at\") AS \"created_at_month\",\n"
            "  \"customers\".\"region\" AS \"region\",\n"
            "  SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"status\" = 'paid') AS \"revenue\"\n"
            "FROM read_parquet('data/orders.parquet') AS \"orders\"\n"
            "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
            "WHERE \"orders\".\"amount\" > 0\n"
            "GROUP BY 1, 2\n"
            "ORDER BY \"revenue\" DESC\n"
            "LIMIT 10");
  EXPECT_EQ(sql(p, q, sql::Dialect::TSql),
            "SELECT TOP (10)\n"
            "  DATETRUNC(month, [orders].[created_at]) AS [created_at_month],\n"
            "  [customers].[region] AS [region],\n"
            "  SUM(CASE WHEN [orders].[status] = 'paid' THEN [orders].[amount] END) AS [revenue]\n"
            "FROM [orders]\n"
            "LEFT JOIN [crm].[customer_dim] AS [customers] ON [orders].[customer_id] = [customers].[id]\n"
            "WHERE [orders].[amount] > 0\n"
            // SQL Server takes no ordinals in GROUP BY: the expressions are repeated.
            "GROUP BY DATETRUNC(month, [orders].[created_at]), [customers].[region]\n"
            "ORDER BY [revenue] DESC");
  EXPECT_EQ(sql(p, q, sql::Dialect::Postgres),
            "SELECT\n"
            "  date_trunc('month', \"orders\".\"created_at\") AS \"created_at_month\",\n"
            "  \"customers\".\"region\" AS \"region\",\n"
            "  SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"status\" = 'paid') AS \"revenue\"\n"
            "FROM \"orders\"\n"
            "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
            "WHERE \"orders\".\"amount\" > 0\n"
            "GROUP BY 1, 2\n"
            "ORDER BY \"revenue\" DESC\n"
            "LIMIT 10");
  EXPECT_EQ(sql(p, q, sql::Dialect::Databricks),
            "SELECT\n"
            "  date_trunc('month', `orders`.`created_at`) AS `created_at_month`,\n"
            "  `customers`.`region` AS `region`,\n"
            "  SUM(`orders`.`amount`) FILTER (WHERE `orders`.`status` = 'paid') AS `revenue`\n"
            "FROM `orders`\n"
            "LEFT JOIN `crm`.`customer_dim` AS `customers` ON `orders`.`customer_id` = `customers`.`id`\n"
            "WHERE `orders`.`amount` > 0\n"
            "GROUP BY 1, 2\n"
            "ORDER BY `revenue` DESC\n"
            "LIMIT 10");
  EXPECT_EQ(sql(p, q, sql::Dialect::Snowflake),
            "SELECT\n"
            "  date_trunc('month', \"orders\".\"created_at\") AS \"created_at_month\",\n"
            "  \"customers\".\"region\" AS \"region\",\n"
            "  SUM(CASE WHEN \"orders\".\"status\" = 'paid' THEN \"orders\".\"amount\" END) AS \"revenue\"\n"
            "FROM \"orders\"\n"
            "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
            "WHERE \"orders\".\"amount\" > 0\n"
            "GROUP BY 1, 2\n"
            "ORDER BY \"revenue\" DESC\n"
            "LIMIT 10");
}

TEST(Render, OneMetricIsThreeLines) {
  Query q;
  q.metrics = {"orders"};
  EXPECT_EQ(sql(shop(), q, sql::Dialect::DuckDb),
            "SELECT\n  COUNT(*) AS \"orders\"\nFROM read_parquet('data/orders.parquet') AS \"orders\"");
  EXPECT_EQ(sql(shop(), q, sql::Dialect::TSql), "SELECT\n  COUNT(*) AS [orders]\nFROM [orders]");
}

TEST(Render, MetricFiltersReachEveryAggregate) {
  Query q;
  q.metrics = {"buyers"};
  EXPECT_EQ(sql(shop(), q, sql::Dialect::Postgres),
            "SELECT\n  COUNT(DISTINCT \"orders\".\"customer_id\") FILTER (WHERE \"orders\".\"status\" = 'paid' AND "
            "\"orders\".\"amount\" > 0) AS \"buyers\"\nFROM \"orders\"");
  EXPECT_EQ(sql(shop(), q, sql::Dialect::Snowflake),
            "SELECT\n  COUNT(DISTINCT CASE WHEN \"orders\".\"status\" = 'paid' AND \"orders\".\"amount\" > 0 THEN "
            "\"orders\".\"customer_id\" END) AS \"buyers\"\nFROM \"orders\"");
}

TEST(Render, OrderingByNameWithoutGrouping) {
  Query q;
  q.metrics = {"orders", "revenue"};
  q.order_by = {{"revenue", false}, {"orders", true}};
  q.limit = 0;
  EXPECT_EQ(sql(shop(), q, sql::Dialect::Databricks),
            "SELECT\n  COUNT(*) AS `orders`,\n  SUM(`orders`.`amount`) FILTER (WHERE `orders`.`status` = 'paid') AS "
            "`revenue`\nFROM `orders`\nORDER BY `revenue`, `orders` DESC\nLIMIT 0");
  EXPECT_EQ(sql(shop(), q, sql::Dialect::TSql).substr(0, 16), "SELECT TOP (0)\n ");
}

TEST(Render, GroupingWithoutSortOrdersByOrdinals) {
  Query q;
  q.metrics = {"orders"};
  q.dimensions = {"status", "customers.status"};
  EXPECT_EQ(sql(shop(), q, sql::Dialect::Postgres),
            "SELECT\n"
            "  \"orders\".\"status\" AS \"status\",\n"
            "  \"customers\".\"status\" AS \"status\",\n"
            "  COUNT(*) AS \"orders\"\n"
            "FROM \"orders\"\n"
            "LEFT JOIN \"crm\".\"customer_dim\" AS \"customers\" ON \"orders\".\"customer_id\" = \"customers\".\"id\"\n"
            "GROUP BY 1, 2\n"
            "ORDER BY 1, 2");
  // A repeated output name is no error, and sorting by it is accepted.
  q.order_by = {{"status", false}};
  EXPECT_NE(sql(shop(), q, sql::Dialect::Postgres).find("\nORDER BY \"status\""), std::string::npos);
}

TEST(Render, UnknownSortFieldListsOutputNames) {
  Query q = worked_query();
  q.order_by = {{"revenue", false}, {"customers.region", false}};
  EXPECT_EQ(error_json(shop(), q),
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
  q.order_by.back().field = "customers.status";
  EXPECT_EQ(error_json(shop(), q).substr(0, 70), R"({"code":"unknown_sort_field","name":"customers.status","available":["s)");
}

TEST(Render, ErrorsComeInOrder) {
  Project p = shop();
  p.models[0].model.metrics.push_back(metric("broken", "SUM(amount", {"amount;"}));
  p.models[0].model.metrics.push_back(metric("bad_filter", "SUM(amount)", {"status = 'paid'", "amount amount"}));
  Query q;
  q.metrics = {"revenue", "broken"};
  q.filters = {"1 +"};
  q.order_by = {{"nope", false}};
  std::string broken = error_json(p, q);
  EXPECT_EQ(broken.rfind(R"({"code":"bad_expression","expr":"SUM(amount","message":"sql parser error: )", 0), 0u) << broken;
  q.metrics = {"bad_filter"};
  EXPECT_EQ(error_json(p, q),
            R"({"code":"bad_expression","expr":"amount amount","message":"unexpected trailing input starting at `amount`; expected a single expression"})");
  q.metrics = {"revenue"};
  std::string filter = error_json(p, q);
  EXPECT_EQ(filter.rfind(R"({"code":"bad_expression","expr":"1 +","message":"sql parser error: )", 0), 0u) << filter;
  q.filters = {"amount > 0;"};
  EXPECT_EQ(error_json(p, q),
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
  EXPECT_EQ(table_source(*with(source(F::Delta, "s3://lake/e")), sql::Dialect::DuckDb), "delta_scan('s3://lake/e') AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Iceberg, "w/e")), sql::Dialect::DuckDb), "iceberg_scan('w/e') AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Json, "e.json")), sql::Dialect::DuckDb), "read_json_auto('e.json') AS \"events\"");
  // Neither the schema nor the relation matter to a file scan.
  EXPECT_EQ(table_source(*with(source(F::Parquet, "e.parquet", "s", "r")), sql::Dialect::DuckDb),
            "read_parquet('e.parquet') AS \"events\"");
  // A file without a location is named like a table.
  EXPECT_EQ(table_source(*with(source(F::Csv)), sql::Dialect::DuckDb), "\"events\"");
  EXPECT_EQ(table_source(*with(source(F::Csv, std::nullopt, "raw", "ev")), sql::Dialect::DuckDb), "\"raw\".\"ev\" AS \"events\"");
  EXPECT_EQ(table_source(*with(source(F::Parquet, "e.parquet", "raw")), sql::Dialect::Postgres), "\"raw\".\"events\"");
  EXPECT_EQ(table_source(*with(source(F::Duckdb, "db.duckdb", std::nullopt, "events")), sql::Dialect::DuckDb), "\"events\"");
  EXPECT_EQ(table_source(*with(source(F::Sqlserver, std::nullopt, "dbo", "Events")), sql::Dialect::TSql), "[dbo].[Events] AS [events]");
  EXPECT_EQ(table_source(*with(source(F::Databricks, std::nullopt, std::nullopt, "ev`x")), sql::Dialect::Databricks),
            "`ev``x` AS `events`");
  m.table.name = "a]b";
  EXPECT_EQ(table_source(*with(source(F::Sqlserver)), sql::Dialect::TSql), "[a]]b]");
}

TEST(Render, TimeBucketUsesTheMetricTimeDimension) {
  Project p = shop();
  p.models[0].model.metrics[1].time_dimension = "shipped_at";
  Query q;
  q.metrics = {"orders"};
  q.grain = TimeGrain::Quarter;
  EXPECT_EQ(sql(p, q, sql::Dialect::Snowflake),
            "SELECT\n  date_trunc('quarter', \"orders\".\"shipped_at\") AS \"shipped_at_quarter\",\n  COUNT(*) AS "
            "\"orders\"\nFROM \"orders\"\nGROUP BY 1\nORDER BY 1");
  q.order_by = {{"shipped_at_quarter", true}};
  q.limit = 3;
  EXPECT_EQ(sql(p, q, sql::Dialect::TSql),
            "SELECT TOP (3)\n  DATETRUNC(quarter, [orders].[shipped_at]) AS [shipped_at_quarter],\n  COUNT(*) AS "
            "[orders]\nFROM [orders]\nGROUP BY DATETRUNC(quarter, [orders].[shipped_at])\nORDER BY [shipped_at_quarter] DESC");
}

}  // namespace
}  // namespace tarvex

// Column qualification and metric filters in all five dialects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/invariant.hpp"
#include "query/qualify.hpp"
#include "sql/parser.hpp"
#include "sql/printer.hpp"
#include "tests/cpp/dialect_cases.hpp"

namespace tarvex::sql {
namespace {

Model orders_model() {
  Model m;
  m.table.name = "orders";
  for (const char* name : {"amount", "status", "order_id", "a", "b", "c", "a\"b", "a]b", "a`b"}) {
    Column c;
    c.name = name;
    c.type = "integer";
    m.columns.push_back(c);
  }
  return m;
}

// The printed form reads back and prints the same again.
std::string reprinted(const Expr& e, sql::Dialect d) {
  std::string printed = print_expression(e, d);
  auto again = parse_expression(printed, d);
  EXPECT_TRUE(again.has_value()) << printed;
  if (again) {
    EXPECT_EQ(print_expression(**again, d), printed);
  }
  return printed;
}

std::string qualified(std::string_view text, sql::Dialect d) {
  auto e = qualify_expression(text, orders_model(), d);
  if (!e) return "ERROR " + e.error().message();
  return reprinted(**e, d);
}

// The test's own dialect constants hide the dialect bit sets of the same names.
using tarvex::testing::kDuck, tarvex::testing::kPg, tarvex::testing::kDbx, tarvex::testing::kSnow,
    tarvex::testing::kTsql, tarvex::testing::DialectCase;

TEST(Qualify, RewritesBareColumnsOfTheModel) {
  const DialectCase cases[] = {
      {kDuck, "SUM(amount)", "SUM(\"orders\".\"amount\")"},
      {kPg, "SUM(amount)", "SUM(\"orders\".\"amount\")"},
      {kDbx, "SUM(amount)", "SUM(`orders`.`amount`)"},
      {kSnow, "SUM(amount)", "SUM(\"orders\".\"amount\")"},
      {kTsql, "SUM(amount)", "SUM([orders].[amount])"},
      // The function name is printed as written.
      {kDuck, "sum(amount) / Count(DISTINCT order_id)",
       "sum(\"orders\".\"amount\") / Count(DISTINCT \"orders\".\"order_id\")"},
      // Already qualified names, other columns and other cases stay.
      {kDuck, "orders.amount + \"o\".\"amount\"", "orders.amount + \"o\".\"amount\""},
      {kDuck, "amount_usd", "amount_usd"},
      {kDuck, "AMOUNT", "AMOUNT"},
      {kDuck, "\"Amount\"", "\"Amount\""},
      // A quoted name matches by its value, whatever its quotes.
      {kDuck, "\"amount\"", "\"orders\".\"amount\""},
      {kDbx, "`amount`", "`orders`.`amount`"},
      {kTsql, "[amount] + \"status\"", "[orders].[amount] + [orders].[status]"},
      // The quote character inside a column name is doubled.
      {kDuck, "\"a\"\"b\"", "\"orders\".\"a\"\"b\""},
      {kDbx, "`a``b`", "`orders`.`a``b`"},
      {kTsql, "[a]]b]", "[orders].[a]]b]"},
      // Literals, function names and wildcards are left alone.
      {kDuck, "COUNT(*)", "COUNT(*)"},
      {kDuck, "amount(1)", "amount(1)"},
      {kDuck, "'amount' = status", "'amount' = \"orders\".\"status\""},
      {kDbx, "\"amount\" = status", "\"amount\" = `orders`.`status`"},
      // Every node is reached: nested calls, CASE, IN lists, subqueries.
      {kPg, "COALESCE(SUM(CASE WHEN status = 'paid' THEN amount ELSE 0 END), 0)",
       "COALESCE(SUM(CASE WHEN \"orders\".\"status\" = 'paid' THEN \"orders\".\"amount\" ELSE 0 END), 0)"},
      {kSnow, "status IN ('a', 'b') AND NOT a BETWEEN b AND c",
       "\"orders\".\"status\" IN ('a', 'b') AND NOT \"orders\".\"a\" BETWEEN \"orders\".\"b\" AND \"orders\".\"c\""},
      {kTsql, "CAST(amount AS DECIMAL(12,2))", "CAST([orders].[amount] AS DECIMAL(12, 2))"},
      // Argument names, window names and EXTRACT's field are names but not
      // expressions: they stay.
      {kDuck, "SUM(b => amount) OVER status + EXTRACT(a FROM amount)",
       "SUM(b => \"orders\".\"amount\") OVER status + EXTRACT(A FROM \"orders\".\"amount\")"},
      {kDuck, "SUM(amount) OVER (PARTITION BY status ORDER BY order_id)",
       "SUM(\"orders\".\"amount\") OVER (PARTITION BY \"orders\".\"status\" ORDER BY \"orders\".\"order_id\")"},
  };
  for (const DialectCase& c : cases) {
    EXPECT_EQ(qualified(c.text, c.dialect), c.expected) << name(c.dialect) << ": " << c.text;
  }
}

TEST(Qualify, NamesInNestedQueriesKeepTheirOwnScope) {
  // SQL resolves a bare name inside a nested query against that query's FROM
  // first: qualifying it with the outer table would make the test correlated
  // and true for every row.
  const DialectCase cases[] = {
      {kDuck, "order_id IN (SELECT order_id FROM refunds WHERE amount > 0)",
       "\"orders\".\"order_id\" IN (SELECT order_id FROM refunds WHERE amount > 0)"},
      {kTsql, "status NOT IN (SELECT status FROM blocked)", "[orders].[status] NOT IN (SELECT status FROM blocked)"},
      {kPg, "EXISTS (SELECT amount AS amount FROM amount AS status JOIN b USING (amount) WHERE status.a = a) AND a = 1",
       "EXISTS (SELECT amount AS amount FROM amount AS status JOIN b USING (amount) WHERE status.a = a) AND "
       "\"orders\".\"a\" = 1"},
      {kSnow, "amount > (SELECT AVG(amount) FROM orders)", "\"orders\".\"amount\" > (SELECT AVG(amount) FROM orders)"},
      // At any depth, and in every clause of the nested query.
      {kDbx,
       "b IN (SELECT b FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.c = c) GROUP BY b HAVING SUM(a) > (SELECT a))",
       "`orders`.`b` IN (SELECT b FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.c = c) GROUP BY b HAVING SUM(a) > "
       "(SELECT a))"},
      // Names next to the nested query are still qualified.
      {kDuck, "COALESCE((SELECT MAX(a) FROM t WHERE t.b = b), amount)",
       "COALESCE((SELECT MAX(a) FROM t WHERE t.b = b), \"orders\".\"amount\")"},
  };
  for (const DialectCase& c : cases) {
    EXPECT_EQ(qualified(c.text, c.dialect), c.expected) << name(c.dialect) << ": " << c.text;
  }
}

TEST(Qualify, DatePartsAreNotColumns) {
  Model m;
  m.table.name = "events";
  for (const char* name : {"day", "dd", "month", "week", "created_at", "shipped_at"}) {
    Column c;
    c.name = name;
    c.type = "date";
    m.columns.push_back(c);
  }
  const DialectCase cases[] = {
      {kTsql, "DATEDIFF(day, created_at, shipped_at)", "DATEDIFF(day, [events].[created_at], [events].[shipped_at])"},
      {kTsql, "DATEDIFF_BIG(DD, created_at, shipped_at) + DATEPART(week, created_at)",
       "DATEDIFF_BIG(DD, [events].[created_at], [events].[shipped_at]) + DATEPART(week, [events].[created_at])"},
      {kTsql, "DATEADD(month, day, created_at)", "DATEADD(month, [events].[day], [events].[created_at])"},
      {kTsql, "DATENAME(dd, created_at) + DATETRUNC(iso_week, created_at)",
       "DATENAME(dd, [events].[created_at]) + DATETRUNC(iso_week, [events].[created_at])"},
      {kTsql, "DATE_BUCKET(week, 2, created_at)", "DATE_BUCKET(week, 2, [events].[created_at])"},
      {kSnow, "datediff(day, created_at, shipped_at)",
       "datediff(day, \"events\".\"created_at\", \"events\".\"shipped_at\")"},
      {kSnow, "DATE_TRUNC(month, created_at) = DATE_PART(dd, shipped_at)",
       "DATE_TRUNC(month, \"events\".\"created_at\") = DATE_PART(dd, \"events\".\"shipped_at\")"},
      {kSnow, "LAST_DAY(created_at, week)", "LAST_DAY(\"events\".\"created_at\", week)"},
      {kSnow, "TIMESTAMPADD(day, 1, shipped_at)", "TIMESTAMPADD(day, 1, \"events\".\"shipped_at\")"},
      {kDbx, "timestampdiff(week, created_at, shipped_at) + date_diff(day, created_at, shipped_at)",
       "timestampdiff(week, `events`.`created_at`, `events`.`shipped_at`) + date_diff(day, `events`.`created_at`, "
       "`events`.`shipped_at`)"},
      // Where the dialect's function takes no bare part there, the name is a
      // column: two-argument datediff takes dates, Databricks' date_trunc,
      // DuckDB's and PostgreSQL's functions take the part as a string.
      {kDbx, "datediff(day, created_at)", "datediff(`events`.`day`, `events`.`created_at`)"},
      {kDbx, "date_trunc(month, created_at)", "date_trunc(`events`.`month`, `events`.`created_at`)"},
      {kDuck, "date_diff(day, created_at, shipped_at)",
       "date_diff(\"events\".\"day\", \"events\".\"created_at\", \"events\".\"shipped_at\")"},
      {kPg, "date_part(day, created_at)", "date_part(\"events\".\"day\", \"events\".\"created_at\")"},
      // A quoted name, or a schema's own function, is a column reference.
      {kTsql, "DATEDIFF([day], created_at, shipped_at)",
       "DATEDIFF([events].[day], [events].[created_at], [events].[shipped_at])"},
      {kSnow, "util.datediff(day, created_at, shipped_at)",
       "util.datediff(\"events\".\"day\", \"events\".\"created_at\", \"events\".\"shipped_at\")"},
  };
  for (const DialectCase& c : cases) {
    auto e = qualify_expression(c.text, m, c.dialect);
    ASSERT_TRUE(e.has_value()) << c.text << ": " << e.error().message();
    EXPECT_EQ(reprinted(**e, c.dialect), c.expected) << name(c.dialect) << ": " << c.text;
  }
}

TEST(Qualify, DateTimeKeywordsAreNotColumnNames) {
  // The database reads a bare CURRENT_DATE as today's date even when the
  // table has a column of that name; only the quoted name is the column.
  Model m = orders_model();
  for (const char* name : {"current_date", "CURRENT_TIMESTAMP", "localtime"}) {
    Column c;
    c.name = name;
    c.type = "date";
    m.columns.push_back(c);
  }
  const DialectCase cases[] = {
      {kDuck, "amount > 0 AND current_date > \"current_date\"",
       "\"orders\".\"amount\" > 0 AND current_date > \"orders\".\"current_date\""},
      {kPg, "CURRENT_TIMESTAMP - localtime", "CURRENT_TIMESTAMP - localtime"},
      {kTsql, "[CURRENT_TIMESTAMP] < CURRENT_TIMESTAMP", "[orders].[CURRENT_TIMESTAMP] < CURRENT_TIMESTAMP"},
      // SQL Server knows CURRENT_TIMESTAMP alone: its localtime is a name.
      {kTsql, "localtime < CURRENT_TIMESTAMP", "[orders].[localtime] < CURRENT_TIMESTAMP"},
      // With parentheses it is an ordinary call.
      {kSnow, "current_date() + amount", "current_date() + \"orders\".\"amount\""},
  };
  for (const DialectCase& c : cases) {
    auto e = qualify_expression(c.text, m, c.dialect);
    ASSERT_TRUE(e.has_value()) << c.text;
    EXPECT_EQ(reprinted(**e, c.dialect), c.expected) << name(c.dialect) << ": " << c.text;
  }
}

TEST(Qualify, RefusesAnythingButOneExpressionInEveryDialect) {
  const std::string hundred = std::string(100, '(') + "amount" + std::string(100, ')');
  const std::pair<std::string, std::string> cases[] = {
      {"", "sql parser error: Expected: an expression, found: EOF"},
      {"amount amount", "unexpected trailing input starting at `amount`; expected a single expression"},
      {"amount;", "unexpected trailing input starting at `;`; expected a single expression"},
      {"SUM(amount) -- total\n;", "unexpected trailing input starting at `;`; expected a single expression"},
      {hundred, "sql parser error: recursion limit exceeded"},
  };
  for (sql::Dialect d : {kDuck, kPg, kDbx, kSnow, kTsql}) {
    for (const auto& [text, message] : cases) {
      auto e = qualify_expression(text, orders_model(), d);
      ASSERT_FALSE(e.has_value()) << name(d) << ": " << text;
      const auto* bad = e.error().get_if<plan_errors::BadExpression>();
      ASSERT_NE(bad, nullptr);
      EXPECT_EQ(bad->expr, text);
      EXPECT_EQ(bad->message, message) << name(d) << ": " << text;
    }
  }
}

TEST(Qualify, ReportsBadExpressionWithTheTextAsReceived) {
  auto e = qualify_expression(" amount;", orders_model(), kDuck);
  ASSERT_FALSE(e.has_value());
  const auto* bad = e.error().get_if<plan_errors::BadExpression>();
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->expr, " amount;");
  EXPECT_EQ(bad->message, "unexpected trailing input starting at `;`; expected a single expression");
}

TEST(AggregateNames, TheEnginesAggregatesByLastPartInAsciiLowerCase) {
  auto is_agg = [](std::string_view text) {
    auto e = parse_expression(text, kDuck);
    EXPECT_TRUE(e.has_value()) << text;
    const Function* f = (*e)->as<Function>();
    EXPECT_NE(f, nullptr) << text;
    return is_aggregate_function(f->name);
  };
  for (const char* name : {"sum",
                           "count_if",
                           "countif",
                           "count_big",
                           "quantile_cont",
                           "percentile_approx",
                           "approx_percentile",
                           "approx_quantile",
                           "mode",
                           "string_agg",
                           "listagg",
                           "array_agg",
                           "list",
                           "group_concat",
                           "max_by",
                           "arg_min",
                           "first",
                           "product",
                           "corr",
                           "regr_slope",
                           "kurtosis",
                           "skewness",
                           "entropy",
                           "bit_xor",
                           "booland_agg",
                           "every",
                           "stdev",
                           "varp",
                           "checksum_agg",
                           "hll",
                           "approx_count_distinct",
                           "approx_percentile_cont"}) {
    EXPECT_TRUE(is_agg(std::string(name) + "(x)")) << name;
  }
  EXPECT_TRUE(is_agg("Sum(x)"));
  EXPECT_TRUE(is_agg("\"SUM\"(x)"));
  EXPECT_TRUE(is_agg("analytics.sum(x)"));
  // Not aggregates, or not ones that a CASE form filters (they may read NULLs).
  for (const char* name : {"SUMX", "COALESCE", "any_value", "hash_agg", "approx_top_k", "grouping", "sum.other"}) {
    EXPECT_FALSE(is_agg(std::string(name) + "(x)")) << name;
  }
  EXPECT_FALSE(is_agg("\"\"(x)"));
  EXPECT_FALSE(is_aggregate_function({}));
}

struct FilterCase {
  sql::Dialect dialect;
  const char* expr;
  std::vector<const char*> filters;
  const char* printed;
};

std::string filtered(const FilterCase& c) {
  Metric metric;
  metric.name = "m";
  metric.expr = c.expr;
  for (const char* f : c.filters) metric.filters.emplace_back(f);
  auto e = qualify_metric(metric, orders_model(), c.dialect);
  if (!e) return "ERROR " + e.error().message();
  return reprinted(**e, c.dialect);
}

TEST(MetricFilter, ReachesEveryAggregateCallInTheDialectsStyle) {
  const FilterCase cases[] = {
      {kDuck,
       "SUM(amount)",
       {"status = 'paid'"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"status\" = 'paid')"},
      {kPg,
       "SUM(amount)",
       {"status = 'paid'"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"status\" = 'paid')"},
      {kDbx, "SUM(amount)", {"status = 'paid'"}, "SUM(`orders`.`amount`) FILTER (WHERE `orders`.`status` = 'paid')"},
      {kSnow,
       "SUM(amount)",
       {"status = 'paid'"},
       "SUM(CASE WHEN \"orders\".\"status\" = 'paid' THEN \"orders\".\"amount\" END)"},
      {kTsql,
       "SUM(amount)",
       {"status = 'paid'"},
       "SUM(CASE WHEN [orders].[status] = 'paid' THEN [orders].[amount] END)"},
      // COUNT(*) and a literal first argument count 1 under CASE.
      {kDuck, "COUNT(*)", {"status = 'paid'"}, "COUNT(*) FILTER (WHERE \"orders\".\"status\" = 'paid')"},
      {kSnow, "COUNT(*)", {"status = 'paid'"}, "COUNT(CASE WHEN \"orders\".\"status\" = 'paid' THEN 1 END)"},
      {kTsql,
       "COUNT(*) + SUM(1)",
       {"a = 1"},
       "COUNT(CASE WHEN [orders].[a] = 1 THEN 1 END) + SUM(CASE WHEN [orders].[a] = 1 THEN 1 END)"},
      // DISTINCT stays in place.
      {kSnow,
       "COUNT(DISTINCT order_id)",
       {"a = 1"},
       "COUNT(DISTINCT CASE WHEN \"orders\".\"a\" = 1 THEN \"orders\".\"order_id\" END)"},
      // Both calls of a ratio get the condition.
      {kDuck,
       "SUM(amount) / COUNT(DISTINCT order_id)",
       {"a = 1"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"a\" = 1) / COUNT(DISTINCT \"orders\".\"order_id\") "
       "FILTER (WHERE \"orders\".\"a\" = 1)"},
      {kTsql,
       "SUM(amount) / COUNT(DISTINCT order_id)",
       {"a = 1"},
       "SUM(CASE WHEN [orders].[a] = 1 THEN [orders].[amount] END) / COUNT(DISTINCT CASE WHEN [orders].[a] = 1 "
       "THEN [orders].[order_id] END)"},
      // A call with its own FILTER keeps it and adds the metric's condition,
      // each side kept whole; under CASE WHEN its FILTER stays as it was.
      {kDuck,
       "SUM(amount) FILTER (WHERE amount > 0)",
       {"status = 'paid'"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"amount\" > 0 AND \"orders\".\"status\" = 'paid')"},
      {kPg,
       "COUNT(*) FILTER (WHERE a = 1 OR b = 1)",
       {"c = 1 OR a = 2"},
       "COUNT(*) FILTER (WHERE (\"orders\".\"a\" = 1 OR \"orders\".\"b\" = 1) AND (\"orders\".\"c\" = 1 OR "
       "\"orders\".\"a\" = 2))"},
      {kSnow,
       "SUM(amount) FILTER (WHERE amount > 0)",
       {"status = 'paid'"},
       "SUM(CASE WHEN \"orders\".\"status\" = 'paid' THEN \"orders\".\"amount\" END) FILTER (WHERE "
       "\"orders\".\"amount\" > 0)"},
      // A windowed call is not filtered itself; the aggregates inside it are.
      {kDuck,
       "SUM(amount) / SUM(SUM(amount)) OVER ()",
       {"a = 1"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"a\" = 1) / SUM(SUM(\"orders\".\"amount\") FILTER "
       "(WHERE \"orders\".\"a\" = 1)) OVER ()"},
      {kSnow,
       "SUM(amount) / SUM(SUM(amount)) OVER (PARTITION BY MAX(status))",
       {"a = 1"},
       "SUM(CASE WHEN \"orders\".\"a\" = 1 THEN \"orders\".\"amount\" END) / SUM(SUM(CASE WHEN \"orders\".\"a\" = "
       "1 THEN \"orders\".\"amount\" END)) OVER (PARTITION BY MAX(CASE WHEN \"orders\".\"a\" = 1 THEN "
       "\"orders\".\"status\" END))"},
      // Ordered-set aggregates filter the value they order, not the fraction.
      {kSnow,
       "PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY amount)",
       {"a = 1"},
       "PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY CASE WHEN \"orders\".\"a\" = 1 THEN \"orders\".\"amount\" "
       "END)"},
      {kTsql,
       "APPROX_PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY amount DESC)",
       {"a = 1"},
       "APPROX_PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY CASE WHEN [orders].[a] = 1 THEN [orders].[amount] END "
       "DESC)"},
      {kPg,
       "mode() WITHIN GROUP (ORDER BY status)",
       {"a = 1"},
       "mode() WITHIN GROUP (ORDER BY \"orders\".\"status\") FILTER (WHERE \"orders\".\"a\" = 1)"},
      // Where WITHIN GROUP only orders, the value is the argument.
      {kSnow,
       "LISTAGG(status, ', ') WITHIN GROUP (ORDER BY amount)",
       {"a = 1"},
       "LISTAGG(CASE WHEN \"orders\".\"a\" = 1 THEN \"orders\".\"status\" END, ', ') WITHIN GROUP (ORDER BY "
       "\"orders\".\"amount\")"},
      // Further literal arguments stay constant; other arguments are wrapped.
      {kSnow,
       "APPROX_PERCENTILE(amount, 0.5) + MAX_BY(order_id, amount)",
       {"a = 1"},
       "APPROX_PERCENTILE(CASE WHEN \"orders\".\"a\" = 1 THEN \"orders\".\"amount\" END, 0.5) + MAX_BY(CASE WHEN "
       "\"orders\".\"a\" = 1 THEN \"orders\".\"order_id\" END, CASE WHEN \"orders\".\"a\" = 1 THEN "
       "\"orders\".\"amount\" END)"},
      {kTsql,
       "STRING_AGG(status, N',') + COUNT_BIG(*)",
       {"a = 1"},
       "STRING_AGG(CASE WHEN [orders].[a] = 1 THEN [orders].[status] END, N',') + COUNT_BIG(CASE WHEN [orders].[a] "
       "= 1 THEN 1 END)"},
      {kSnow,
       "approx_count_distinct(x => amount, b, -1)",
       {"a = 1"},
       "approx_count_distinct(x => \"orders\".\"amount\", CASE WHEN \"orders\".\"a\" = 1 THEN \"orders\".\"b\" END, "
       "-1)"},
      // Non-aggregates keep their form; aggregates inside them are reached.
      {kDuck,
       "COALESCE(SUM(amount), 0)",
       {"a = 1"},
       "COALESCE(SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"a\" = 1), 0)"},
      {kSnow,
       "CAST(SUM(amount) AS DOUBLE)",
       {"a = 1"},
       "CAST(SUM(CASE WHEN \"orders\".\"a\" = 1 THEN \"orders\".\"amount\" END) AS DOUBLE)"},
      {kDuck,
       "SUMX(amount) + COUNT_IF(amount > 0)",
       {"a = 1"},
       "SUMX(\"orders\".\"amount\") + COUNT_IF(\"orders\".\"amount\" > 0) FILTER (WHERE \"orders\".\"a\" = 1)"},
      // The aggregates of a nested query are that query's own.
      {kDuck,
       "SUM(amount) / (SELECT SUM(amount) FROM orders)",
       {"a = 1"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"a\" = 1) / (SELECT SUM(amount) FROM orders)"},
      // Nested aggregates are rewritten innermost first, once each.
      {kTsql,
       "MAX(SUM(amount))",
       {"a = 1"},
       "MAX(CASE WHEN [orders].[a] = 1 THEN SUM(CASE WHEN [orders].[a] = 1 THEN [orders].[amount] END) END)"},
      // Filters fold from the left with AND.
      {kDuck,
       "SUM(amount)",
       {"a = 1", "b = 2"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"a\" = 1 AND \"orders\".\"b\" = 2)"},
      {kTsql,
       "SUM(amount)",
       {"a = 1", "b = 2", "c = 3"},
       "SUM(CASE WHEN [orders].[a] = 1 AND [orders].[b] = 2 AND [orders].[c] = 3 THEN [orders].[amount] END)"},
      // A filter with OR or XOR at its top keeps its meaning in parentheses.
      {kDuck,
       "SUM(amount)",
       {"a = 1 OR b = 2", "c = 3"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE (\"orders\".\"a\" = 1 OR \"orders\".\"b\" = 2) AND "
       "\"orders\".\"c\" = 3)"},
      {kDbx,
       "SUM(amount)",
       {"c = 3", "a XOR b"},
       "SUM(`orders`.`amount`) FILTER (WHERE `orders`.`c` = 3 AND (`orders`.`a` XOR `orders`.`b`))"},
      {kPg,
       "SUM(amount)",
       {"a OR b AND c"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE \"orders\".\"a\" OR \"orders\".\"b\" AND \"orders\".\"c\")"},
      {kPg,
       "SUM(amount)",
       {"(a OR b)", "c"},
       "SUM(\"orders\".\"amount\") FILTER (WHERE (\"orders\".\"a\" OR \"orders\".\"b\") AND \"orders\".\"c\")"},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(filtered(c), c.printed) << name(c.dialect) << ": " << c.expr;
  }
}

TEST(MetricFilter, RefusesFiltersThatReachNoAggregate) {
  // Returning the unfiltered number would break the metric's definition.
  const FilterCase cases[] = {
      {kDuck, "amount", {"a = 1"}, ""},
      {kDuck, "SUM(amount) OVER ()", {"a = 1"}, ""},
      {kSnow, "median(amount) OVER (PARTITION BY status)", {"a = 1"}, ""},
      {kPg, "(SELECT SUM(amount) FROM orders)", {"a = 1"}, ""},
      {kDbx, "ANY_VALUE(status)", {"a = 1"}, ""},
      {kSnow, "COUNT(orders.*)", {"a = 1"}, ""},
      {kTsql, "COUNT()", {"a = 1"}, ""},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(filtered(c), "ERROR failed to parse SQL expression `" + std::string(c.expr) +
                               "`: the metric filter of `m` reaches no aggregate call")
        << name(c.dialect) << ": " << c.expr;
  }
  Metric metric;
  metric.name = "share";
  metric.expr = "SUM(amount) OVER ()";
  metric.filters = {"a = 1"};
  auto e = qualify_metric(metric, orders_model(), kDuck);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(
      e.error().to_json(),
      R"json({"code":"bad_expression","expr":"SUM(amount) OVER ()","message":"the metric filter of `share` reaches no aggregate call"})json");
  // Without filters there is nothing to reach.
  metric.filters.clear();
  EXPECT_TRUE(qualify_metric(metric, orders_model(), kDuck).has_value());
}

TEST(MetricFilter, RefusesFiltersThatMissAnAggregate) {
  // In the CASE dialects t.* and an empty argument list can't carry the
  // condition; filtering the other aggregates alone would mix filtered and
  // unfiltered numbers.
  const FilterCase cases[] = {
      {kSnow, "SUM(amount) / COUNT(orders.*)", {"a = 1"}, ""},
      {kTsql, "COUNT() + SUM(amount)", {"a = 1"}, ""},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(filtered(c), "ERROR failed to parse SQL expression `" + std::string(c.expr) +
                               "`: the metric filter of `m` cannot reach every aggregate call")
        << name(c.dialect) << ": " << c.expr;
  }
  // The FILTER dialects reach every aggregate.
  Metric metric;
  metric.name = "m";
  metric.expr = "SUM(amount) / COUNT(orders.*)";
  metric.filters = {"a = 1"};
  EXPECT_TRUE(qualify_metric(metric, orders_model(), kDuck).has_value());
}

TEST(MetricFilter, ErrorsComeInOrderExpressionThenFilters) {
  FilterCase expr_bad{kDuck, "SUM(", {"a =", "b ="}, ""};
  EXPECT_EQ(filtered(expr_bad),
            "ERROR failed to parse SQL expression `SUM(`: sql parser error: Expected: an expression, found: EOF");
  FilterCase second_bad{kDuck, "SUM(a)", {"a = 1", "b b", "c c"}, ""};
  EXPECT_EQ(filtered(second_bad),
            "ERROR failed to parse SQL expression `b b`: unexpected trailing input starting at `b`; expected a "
            "single expression");
}

TEST(MetricFilter, FoldIsLeftNestedAndRefusesAnEmptyList) {
  std::vector<ExprPtr> parts;
  for (const char* t : {"a", "b", "c"}) parts.push_back(std::move(*parse_expression(t, kDuck)));
  ExprPtr folded = and_all(std::move(parts));
  const Binary* top = folded->as<Binary>();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->op, BinaryOp::And);
  ASSERT_NE(top->left->as<Binary>(), nullptr);
  EXPECT_EQ(print_expression(*top->left, kDuck), "a AND b");
  EXPECT_EQ(print_expression(*top->right, kDuck), "c");
  try {
    and_all({});
    ADD_FAILURE() << "an empty list was folded";
  } catch (const InternalFailure& failure) {
    EXPECT_EQ(failure.text, "filters is non-empty");
  }
}

TEST(MetricFilter, CaseWhenBuildsTheSimpleForm) {
  ExprPtr e = case_when(std::move(*parse_expression("x > 0", kDuck)), std::move(*parse_expression("y", kDuck)));
  EXPECT_EQ(print_expression(*e, kDuck), "CASE WHEN x > 0 THEN y END");
}

}  // namespace
}  // namespace tarvex::sql

// Parse + qualify + print of typical metric expressions, the expression work
// of one generate_sql call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "query/qualify.hpp"
#include "sql/printer.hpp"

namespace {

using namespace tarvex;

Model orders() {
  Model m;
  m.table.name = "orders";
  for (const char* name : {"amount", "status", "order_id", "customer_id", "created_at", "discount", "region"}) {
    Column c;
    c.name = name;
    c.type = "integer";
    m.columns.push_back(c);
  }
  return m;
}

const char* const kExpressions[] = {
    "SUM(amount)",
    "COUNT(DISTINCT customer_id)",
    "SUM(amount - discount) / NULLIF(COUNT(DISTINCT order_id), 0)",
    "SUM(CASE WHEN status = 'paid' THEN amount ELSE 0 END)",
    "percentile_cont(0.5) WITHIN GROUP (ORDER BY amount)",
    "AVG(CAST(amount AS DECIMAL(12, 2))) FILTER (WHERE region IN ('emea', 'apac'))",
};

void BM_QualifyAndPrint(benchmark::State& state) {
  const Model model = orders();
  const auto dialect = static_cast<sql::Dialect>(state.range(0));
  std::string out;
  for (auto _ : state) {
    for (const char* text : kExpressions) {
      auto e = qualify_expression(text, model, dialect);
      out.clear();
      sql::print_expression(out, **e, dialect);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * std::size(kExpressions));
}
BENCHMARK(BM_QualifyAndPrint)->DenseRange(0, 4)->ArgName("dialect");

void BM_MetricWithFilters(benchmark::State& state) {
  const Model model = orders();
  const auto dialect = static_cast<sql::Dialect>(state.range(0));
  Metric metric;
  metric.name = "paid_revenue";
  metric.expr = "SUM(amount) / COUNT(DISTINCT order_id)";
  metric.filters = {"status = 'paid'", "created_at >= DATE '2024-01-01'", "region <> 'test' OR discount > 0"};
  std::string out;
  for (auto _ : state) {
    auto e = qualify_metric(metric, model, dialect);
    out.clear();
    sql::print_expression(out, **e, dialect);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MetricWithFilters)->DenseRange(0, 4)->ArgName("dialect");

}  // namespace

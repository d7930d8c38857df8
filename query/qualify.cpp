#include "query/qualify.hpp"

#include <array>

#include "core/invariant.hpp"
#include "sql/parser.hpp"
#include "sql/token.hpp"
#include "sql/walk.hpp"

namespace tarvex {

using namespace sql;

namespace {

// Upper case, as keywords are compared.
constexpr std::array<std::string_view, 17> kAggregates{
    "SUM",      "AVG",      "MIN",        "MAX",         "COUNT",           "MEDIAN",
    "STDDEV",   "VAR_POP",  "BOOL_OR",    "VAR_SAMP",    "VARIANCE",        "BOOL_AND",
    "STDDEV_POP", "STDDEV_SAMP", "PERCENTILE_CONT", "PERCENTILE_DISC", "APPROX_COUNT_DISTINCT"};

}  // namespace

Quote qualified_quote(sql::Dialect dialect) { return static_cast<Quote>(sql::dialect_info(dialect).quote_open); }

std::expected<ExprPtr, PlanError> qualify_expression(std::string_view text, const Model& model, sql::Dialect dialect) {
  auto parsed = parse_expression(text, dialect);
  if (!parsed) return std::unexpected(PlanError::bad_expression(std::string(text), std::move(parsed.error())));
  ExprPtr expr = std::move(*parsed);
  Quote quote = qualified_quote(dialect);
  // A lambda parameter is never a column, even where the model has one of
  // that name.
  LambdaNames lambdas;
  walk_scoped(
      expr,
      [&](ExprPtr& node) {
        const Identifier* id = node->as<Identifier>();
        if (id != nullptr && !lambdas.binds(id->name)) qualify_column(node, model, quote);
      },
      [&](const Expr& parent, SlotScope scope) { return lambdas.enter(parent, scope); },
      [&](const Expr& parent, SlotScope scope) { lambdas.leave(parent, scope); });
  return expr;
}

void qualify_column(ExprPtr& node, const Model& model, Quote quote) {
  Identifier* id = node->as<Identifier>();
  if (id == nullptr) return;
  for (const Column& column : model.columns) {
    if (column.name != id->name.value) continue;
    CompoundIdentifier qualified;
    qualified.parts.reserve(2);
    qualified.parts.push_back(Ident{model.table.name, quote});
    qualified.parts.push_back(Ident{std::move(id->name.value), quote});
    node = make(std::move(qualified));
    return;
  }
}

bool is_aggregate_function(std::span<const Ident> name) {
  if (name.empty()) return false;
  for (std::string_view a : kAggregates) {
    if (equals_keyword(name.back().value, a)) return true;
  }
  return false;
}

void apply_metric_filter(ExprPtr& node, sql::Dialect dialect, const Expr& condition) {
  Function* call = node->as<Function>();
  if (call == nullptr || !is_aggregate_function(call->name)) return;
  if (sql::dialect_info(dialect).filter_style == sql::FilterStyle::FilterClause) {
    if (!call->filter) call->filter = clone(condition);
  } else {
    wrap_arguments_in_case(*call, condition);
  }
}

void wrap_arguments_in_case(Function& call, const Expr& condition) {
  if (call.args_kind != ArgsKind::List) return;
  for (FunctionArg& arg : call.args) {
    // A lambda is a function, not a value: CASE cannot hold it.
    if (arg.name || arg.value->is<Lambda>()) continue;
    if (const Wildcard* w = arg.value->as<Wildcard>()) {
      if (w->qualifier.empty()) arg.value = case_when(clone(condition), make(NumberLit{"1"}));
      continue;
    }
    arg.value = case_when(clone(condition), std::move(arg.value));
  }
}

ExprPtr case_when(ExprPtr condition, ExprPtr value) {
  Case c;
  c.branches.push_back(WhenThen{std::move(condition), std::move(value)});
  return make(std::move(c));
}

ExprPtr make_and(ExprPtr left, ExprPtr right) {
  return make(Binary{BinaryOp::And, std::move(left), std::move(right)});
}

ExprPtr and_all(std::vector<ExprPtr> conditions) {
  require(!conditions.empty(), "filters is non-empty");
  ExprPtr result = std::move(conditions.front());
  for (std::size_t i = 1; i < conditions.size(); ++i) result = make_and(std::move(result), std::move(conditions[i]));
  return result;
}

void apply_metric_filters(ExprPtr& expr, sql::Dialect dialect, std::vector<ExprPtr> filters) {
  ExprPtr condition = and_all(std::move(filters));
  walk(expr, [&](ExprPtr& node) { apply_metric_filter(node, dialect, *condition); });
}

std::expected<ExprPtr, PlanError> qualify_metric(const Metric& metric, const Model& model, sql::Dialect dialect) {
  auto expr = qualify_expression(metric.expr, model, dialect);
  if (!expr) return expr;
  if (metric.filters.empty()) return expr;
  std::vector<ExprPtr> filters;
  filters.reserve(metric.filters.size());
  for (const std::string& text : metric.filters) {
    auto filter = qualify_expression(text, model, dialect);
    if (!filter) return filter;
    filters.push_back(std::move(*filter));
  }
  apply_metric_filters(*expr, dialect, std::move(filters));
  return expr;
}

}  // namespace tarvex

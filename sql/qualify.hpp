// Column qualification and metric filters: the system's own rewrites of
// parsed expression trees.
//
// Use by the renderer, per metric:
//   auto expr = qualify_expression(metric.expr, model, dialect);   // first
//   for each filter text: filters.push_back(qualify_expression(...));
//   if (!filters.empty()) apply_metric_filters(*expr, dialect, std::move(filters));
//   print_expression(out, **expr);
// or all of it at once with qualify_metric. Query filters: qualify_expression
// each, then print, or fold them with and_all and print the one condition.
#pragma once

#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "core/model.hpp"
#include "sql/ast.hpp"
#include "sql/dialect.hpp"
#include "sql/plan_error.hpp"

namespace tarvex::sql {

// Parses the text as one expression of the dialect and rewrites every bare
// column name of the model into "table"."column" with the dialect's quote
// character. Failure: `bad_expression` with the text exactly as received and
// the parser's message (see parse_expression).
std::expected<ExprPtr, PlanError> qualify_expression(std::string_view text, const Model& model, Dialect dialect);

// One node: an unquoted or quoted identifier whose value equals a column name
// of the model (byte for byte) becomes the compound identifier table.column,
// both parts quoted with `quote`. Every other node is left alone.
void qualify_column(ExprPtr& node, const Model& model, Quote quote);

// The quote style of the names that the system writes for the dialect.
Quote qualified_quote(Dialect dialect);

// True when the last part of the name, ASCII lower-cased, is one of the
// seventeen aggregate names (sum, avg, min, max, count, median, stddev,
// var_pop, bool_or, var_samp, variance, bool_and, stddev_pop, stddev_samp,
// percentile_cont, percentile_disc, approx_count_distinct).
bool is_aggregate_function(std::span<const Ident> name);

// One node: an aggregate call gets the condition, as FILTER (WHERE ...) where
// the dialect has it (a call with its own FILTER keeps it), or by
// wrap_arguments_in_case. Every other node is left alone.
void apply_metric_filter(ExprPtr& node, Dialect dialect, const Expr& condition);

// Each unnamed argument a becomes CASE WHEN condition THEN a END, and `*`
// becomes CASE WHEN condition THEN 1 END; t.*, named arguments, a subquery
// argument and a call without arguments stay as they are.
void wrap_arguments_in_case(Function& call, const Expr& condition);

// CASE WHEN condition THEN value END.
ExprPtr case_when(ExprPtr condition, ExprPtr value);

// left AND right.
ExprPtr make_and(ExprPtr left, ExprPtr right);

// The left fold with AND: ((c1 AND c2) AND c3) ... The list must not be empty
// (internal failure "filters is non-empty").
ExprPtr and_all(std::vector<ExprPtr> conditions);

// Folds the filters with and_all and walks the expression once, children
// first, with apply_metric_filter.
void apply_metric_filters(ExprPtr& expr, Dialect dialect, std::vector<ExprPtr> filters);

// The metric's expression, qualified, with its filters (if any) qualified and
// applied. Errors in order: the expression, then each filter in list order.
std::expected<ExprPtr, PlanError> qualify_metric(const Metric& metric, const Model& model, Dialect dialect);

}  // namespace tarvex::sql

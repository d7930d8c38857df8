// Column qualification and metric filters: the system's own rewrites of
// parsed expression trees.
//
// Use by the renderer, per metric:
//   auto expr = qualify_expression(metric.expr, model, dialect);   // first
//   for each filter text: filters.push_back(qualify_expression(...));
//   if (!filters.empty()) apply_metric_filters(*expr, dialect, std::move(filters));
//   print_expression(out, **expr, dialect);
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
#include "query/plan_error.hpp"

namespace tarvex {

// Parses the text as one expression of the dialect and rewrites every bare
// column name of the model into "table"."column" with the dialect's quote
// character. Failure: `bad_expression` with the text exactly as received and
// the parser's message (see parse_expression).
std::expected<sql::ExprPtr, PlanError> qualify_expression(std::string_view text, const Model& model, sql::Dialect dialect);

// One node: an unquoted or quoted identifier whose value equals a column name
// of the model (byte for byte) becomes the compound identifier table.column,
// both parts quoted with `quote`. Every other node is left alone.
void qualify_column(sql::ExprPtr& node, const Model& model, sql::Quote quote);

// The quote style of the names that the system writes for the dialect.
sql::Quote qualified_quote(sql::Dialect dialect);

// True when the last part of the name, ASCII lower-cased, is one of the
// seventeen aggregate names (sum, avg, min, max, count, median, stddev,
// var_pop, bool_or, var_samp, variance, bool_and, stddev_pop, stddev_samp,
// percentile_cont, percentile_disc, approx_count_distinct).
bool is_aggregate_function(std::span<const sql::Ident> name);

// One node: an aggregate call gets the condition, as FILTER (WHERE ...) where
// the dialect has it (a call with its own FILTER keeps it), or by
// wrap_arguments_in_case. Every other node is left alone.
void apply_metric_filter(sql::ExprPtr& node, sql::Dialect dialect, const sql::Expr& condition);

// Each unnamed argument a becomes CASE WHEN condition THEN a END, and `*`
// becomes CASE WHEN condition THEN 1 END; t.*, named arguments, lambdas, a
// subquery argument and a call without arguments stay as they are.
void wrap_arguments_in_case(sql::Function& call, const sql::Expr& condition);

// CASE WHEN condition THEN value END.
sql::ExprPtr case_when(sql::ExprPtr condition, sql::ExprPtr value);

// left AND right.
sql::ExprPtr make_and(sql::ExprPtr left, sql::ExprPtr right);

// The left fold with AND: ((c1 AND c2) AND c3) ... The list must not be empty
// (internal failure "filters is non-empty").
sql::ExprPtr and_all(std::vector<sql::ExprPtr> conditions);

// Folds the filters with and_all and walks the expression once, children
// first, with apply_metric_filter.
void apply_metric_filters(sql::ExprPtr& expr, sql::Dialect dialect, std::vector<sql::ExprPtr> filters);

// The metric's expression, qualified, with its filters (if any) qualified and
// applied. Errors in order: the expression, then each filter in list order.
std::expected<sql::ExprPtr, PlanError> qualify_metric(const Metric& metric, const Model& model, sql::Dialect dialect);

}  // namespace tarvex

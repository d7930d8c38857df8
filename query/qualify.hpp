// Column qualification and metric filters: the system's own rewrites of
// parsed expression trees.
//
// Use by the renderer, per metric: qualify_metric, then print for the
// dialect. Query filters: qualify_expression each, then fold them with
// and_all and print the one condition.
//
// Both rewrites stay in the outer query: a name inside a nested query
// (IN (SELECT ..), EXISTS (..), a scalar subquery) resolves against that
// query's own FROM first, so it is left as written, and the aggregates in
// there are not the metric's. A lambda parameter is never taken for a column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "core/records/model.hpp"
#include "query/aggregates.hpp"
#include "query/plan_error.hpp"
#include "sql/ast.hpp"
#include "sql/dialect.hpp"

namespace tarvex {

// Parses the text as one expression of the dialect and rewrites every bare
// column name of the model in the outer query into "table"."column" with the
// dialect's quote character; a date part in a date function's part argument
// (DATEDIFF(day, ..)) is not a column and stays. Failure: `bad_expression`
// with the text exactly as received and the parser's message (see
// parse_error_message).
[[nodiscard]] std::expected<sql::ExprPtr, PlanError> qualify_expression(std::string_view text, const Model& model,
                                                                        sql::Dialect dialect);

// One node: an unquoted or quoted identifier whose value equals a column name
// of the model (byte for byte) becomes the compound identifier table.column,
// both parts quoted with `quote`. Every other node is left alone.
void qualify_column(sql::ExprPtr& node, const Model& model, sql::Quote quote);

// The quote style of the names that the system writes for the dialect.
sql::Quote qualified_quote(sql::Dialect dialect);

// One node: an aggregate call without OVER takes the condition, as
// FILTER (WHERE ...) where the dialect has it (ANDed after a FILTER of its
// own), or by wrap_arguments_in_case. Every other node, a windowed call
// included, is left alone (the walk reaches the aggregates inside it).
enum class FilterReach : std::uint8_t {
  NotAggregate,  // nothing to filter here
  Attached,      // the aggregate now reads only the rows that pass
  Unreachable,   // an aggregate whose arguments can't carry the condition (t.*, none)
};
FilterReach apply_metric_filter(sql::ExprPtr& node, sql::Dialect dialect, const sql::Expr& condition);

// CASE WHEN condition THEN value END around what the aggregate reads: for an
// ordered-set aggregate with WITHIN GROUP (PERCENTILE_CONT(0.9) WITHIN GROUP
// (ORDER BY x)), the values it orders; else the first argument (`*` becomes
// 1) and every further argument that reads the row, those that read none (a
// fraction, a separator, CHAR(10)) staying constant as the engines require.
// With DISTINCT, an ordering on a wrapped argument is wrapped alike. Named
// arguments and t.* stay. Returns true when anything was wrapped.
bool wrap_arguments_in_case(sql::Function& call, const sql::Expr& condition);

// CASE WHEN condition THEN value END.
sql::ExprPtr case_when(sql::ExprPtr condition, sql::ExprPtr value);

// left AND right.
sql::ExprPtr make_and(sql::ExprPtr left, sql::ExprPtr right);

// The left fold with AND: ((c1 AND c2) AND c3) ... The list must not be empty
// (internal failure "filters is non-empty").
sql::ExprPtr and_all(std::vector<sql::ExprPtr> conditions);

// How many aggregate calls took the condition, and how many could not.
struct FilterCount {
  std::size_t attached = 0;
  std::size_t unreachable = 0;
};

// Folds the filters with and_all and walks the outer query of the expression
// once, children first, with apply_metric_filter.
FilterCount apply_metric_filters(sql::ExprPtr& expr, sql::Dialect dialect, std::vector<sql::ExprPtr> filters);

// The metric's expression, qualified, with its filters (if any) qualified and
// applied. Errors in order: the expression, then each filter in list order,
// then `bad_expression` for filters that reach no aggregate call or miss one
// (the metric's expression as written), since dropping them would return an
// unfiltered number.
[[nodiscard]] std::expected<sql::ExprPtr, PlanError> qualify_metric(const Metric& metric, const Model& model,
                                                                    sql::Dialect dialect);

}  // namespace tarvex

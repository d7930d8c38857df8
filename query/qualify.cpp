#include "query/qualify.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "core/text/ascii.hpp"
#include "core/text/invariant.hpp"
#include "core/text/text.hpp"
#include "query/date_parts.hpp"
#include "sql/parser.hpp"
#include "sql/walk.hpp"

namespace tarvex {

using namespace sql;

namespace {

bool holds_query(const Expr& e) {
  if (const Function* call = e.as<Function>()) return call->args_kind == ArgsKind::Subquery;
  return e.is<Subquery>() || e.is<InSubquery>() || e.is<Exists>();
}

// A further argument that reads no row: a fraction, a separator, CHAR(10).
// The engines require some of these to be constants (SQL Server takes only a
// literal or a variable as STRING_AGG's separator), so a CASE around one
// would be refused. A name of any kind counts as read, lest a column be
// missed.
bool reads_no_row(ExprPtr& e) {
  bool reads = false;
  walk_outer_query(e, [&](ExprPtr& node) {
    const Function* call = node->as<Function>();
    reads = reads || node->is<Identifier>() || node->is<CompoundIdentifier>() || node->is<Wildcard>() ||
            node->is<Lambda>() || holds_query(*node) ||
            (call != nullptr && (call->over || is_aggregate_function(call->name)));
  });
  return !reads;
}

// With DISTINCT, an ordering inside the call may only name what DISTINCT
// reads (Snowflake: ARRAY_AGG(DISTINCT x) WITHIN GROUP (ORDER BY x)), so an
// ordering on a wrapped argument is wrapped the same way. Rows that fail the
// condition give NULL, which these aggregates skip, so the kept values keep
// their order.
void wrap_orderings_of(std::vector<OrderItem>& orderings, std::span<const Expr* const> wrapped, const Expr& condition) {
  for (OrderItem& item : orderings) {
    const bool is_argument =
        std::ranges::any_of(wrapped, [&](const Expr* value) { return same_tree(*item.expr, *value); });
    if (is_argument) item.expr = case_when(clone(condition), std::move(item.expr));
  }
}

bool wrap_within_group(Function& call, const Expr& condition) {
  bool wrapped = false;
  for (OrderItem& item : *call.within_group) {
    item.expr = case_when(clone(condition), std::move(item.expr));
    wrapped = true;
  }
  return wrapped;
}

const Select* nested_query(const Expr& e) {
  if (const Subquery* q = e.as<Subquery>()) return q->query.get();
  if (const Exists* q = e.as<Exists>()) return q->query.get();
  if (const InSubquery* q = e.as<InSubquery>()) return q->query.get();
  if (const Function* call = e.as<Function>()) return call->subquery.get();
  return nullptr;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The table names that a nested query's FROM (and WITH) binds, those of its
// set operations' other operands included: a name bound anywhere in there
// is taken as its own, so that only a sure outer reference counts.
void add_bound_names(const Select& query, std::vector<std::string_view>& out) {
  std::vector<const Select*> pending{&query};
  const auto bind = [&](const TableFactor& table) {
    if (table.alias) {
      out.push_back(table.alias->value);
    } else if (!table.name.empty()) {
      out.push_back(table.name.back().value);
    }
  };
  while (!pending.empty()) {
    const Select* select = pending.back();
    pending.pop_back();
    for (const Cte& cte : select->with) out.push_back(cte.name.value);
    for (const FromItem& item : select->from) {
      bind(item.table);
      for (const Join& join : item.joins) bind(join.table);
    }
    for (const SetArm& arm : select->set_ops) pending.push_back(arm.query.get());
  }
}

// Whether a nested query of the condition names `table` as the qualifier of
// a column where no enclosing nested query binds that name: a correlated
// subquery (EXISTS (.. WHERE v.id = orders.customer_id)). A bare outer
// column in there cannot be told from a column of the nested query's own
// tables, so only the qualified form is found.
bool correlates_with(ExprPtr& condition, std::string_view table) {
  std::vector<std::string_view> bound;
  std::vector<std::size_t> marks;  // where each entered nested query's names begin
  bool found = false;
  walk_scoped(
      condition,
      [&](ExprPtr& node) {
        const CompoundIdentifier* name = node->as<CompoundIdentifier>();
        if (marks.empty() || name == nullptr || name->parts.size() < 2) return;
        const std::string_view qualifier = name->parts[name->parts.size() - 2].value;
        if (!same_name_ignoring_case(qualifier, table)) return;
        found = found ||
                std::ranges::none_of(bound, [&](std::string_view b) { return same_name_ignoring_case(b, qualifier); });
      },
      [&](const Expr& parent, SlotScope scope) {
        if (scope != SlotScope::NestedQuery) return true;
        marks.push_back(bound.size());
        if (const Select* query = nested_query(parent)) add_bound_names(*query, bound);
        return true;
      },
      [&](const Expr&, SlotScope scope) {
        if (scope != SlotScope::NestedQuery) return;
        bound.resize(marks.back());
        marks.pop_back();
      });
  return found;
}

// Why the engines refuse a metric filter where the dialect puts it: in the
// aggregate's FILTER clause, or as CASE WHEN inside its argument. Empty when
// they take it. Only the filter's outer query counts: a nested query has its
// own aggregates.
std::string_view unfit_metric_filter(ExprPtr& filter, sql::Dialect dialect, std::string_view table) {
  bool aggregate = false;
  bool query = false;
  bool quantified_query = false;
  walk_outer_query(filter, [&](ExprPtr& node) {
    if (const Function* call = node->as<Function>()) {
      aggregate = aggregate || call->over || is_aggregate_function(call->name);
    }
    if (const Quantified* q = node->as<Quantified>()) quantified_query = quantified_query || q->right->is<Subquery>();
    query = query || holds_query(*node);
  });
  if (aggregate) {
    return "holds an aggregate or window call; a metric filter is a condition on each row, and no engine takes an "
           "aggregate or a window inside an aggregate";
  }
  if (dialect == sql::Dialect::TSql && query) {
    return "holds a subquery, which SQL Server refuses inside an aggregate (Msg 130), and T-SQL writes metric "
           "filters inside the aggregate (CASE WHEN)";
  }
  if (dialect == sql::Dialect::Snowflake && quantified_query) {
    return "compares with ANY or ALL over a subquery, which Snowflake takes only in WHERE, while Snowflake's "
           "metric filters go inside the aggregate (CASE WHEN)";
  }
  if (dialect == sql::Dialect::Snowflake && query && correlates_with(filter, table)) {
    return "holds a subquery that refers to the metric's own table (a correlated subquery), which Snowflake takes "
           "only in WHERE, while Snowflake's metric filters go inside the aggregate (CASE WHEN)";
  }
  return {};
}

}  // namespace

Quote qualified_quote(sql::Dialect dialect) {
  return static_cast<Quote>(sql::dialect_info(dialect).quote_open);
}

std::expected<ExprPtr, PlanError> qualify_expression(std::string_view text, const Model& model, sql::Dialect dialect) {
  auto parsed = parse_expression(text, dialect);
  if (!parsed) {
    return std::unexpected(PlanError::bad_expression(std::string(text), parse_error_message(parsed.error())));
  }
  ExprPtr expr = std::move(*parsed);
  const Quote quote = qualified_quote(dialect);
  // A name inside a nested query resolves against that query's own FROM
  // first; a lambda parameter is never a column, even where the model has
  // one of that name; and a date part is a word of the function, not a name.
  LambdaNames lambdas;
  walk_scoped_with(
      expr,
      [&](ExprPtr& node) {
        const Identifier* id = node->as<Identifier>();
        if (id != nullptr && !lambdas.binds(id->name)) qualify_column(node, model, quote);
      },
      [dialect](Expr& node, std::vector<ChildSlot>& out) {
        child_slots(node, out);
        Function* call = node.as<Function>();
        if (call == nullptr) return;
        if (const auto part = date_part_argument(*call, dialect)) {
          const ExprPtr* skipped = &call->args[*part].value;
          std::erase_if(out, [skipped](const ChildSlot& c) { return c.slot == skipped; });
        }
      },
      [&](const Expr& parent, SlotScope scope) {
        return scope != SlotScope::NestedQuery && lambdas.enter(parent, scope);
      },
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

FilterReach apply_metric_filter(ExprPtr& node, sql::Dialect dialect, const Expr& condition) {
  Function* call = node->as<Function>();
  if (call == nullptr || call->over || !is_aggregate_function(call->name)) return FilterReach::NotAggregate;
  if (sql::dialect_info(dialect).filter_style == sql::FilterStyle::FilterClause) {
    call->filter = call->filter ? make_and(std::move(call->filter), clone(condition)) : clone(condition);
    return FilterReach::Attached;
  }
  return wrap_arguments_in_case(*call, condition) ? FilterReach::Attached : FilterReach::Unreachable;
}

bool wrap_arguments_in_case(Function& call, const Expr& condition) {
  if (call.within_group) {
    const auto aggregate = find_aggregate(call.name);
    if (aggregate && aggregate->value_in_within_group) return wrap_within_group(call, condition);
  }
  if (call.args_kind != ArgsKind::List) return false;
  bool wrapped = false;
  std::vector<const Expr*> values;  // the wrapped arguments, now inside their CASE
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    FunctionArg& arg = call.args[i];
    // A lambda is a function, not a value: CASE cannot hold it.
    if (arg.name || arg.value->is<Lambda>()) continue;
    if (const Wildcard* w = arg.value->as<Wildcard>()) {
      if (w->qualifier.empty()) {
        arg.value = case_when(clone(condition), make(NumberLit{"1"}));
        wrapped = true;
      }
      continue;
    }
    if (i > 0 && reads_no_row(arg.value)) continue;
    arg.value = case_when(clone(condition), std::move(arg.value));
    values.push_back(arg.value->as<Case>()->branches.front().then.get());
    wrapped = true;
  }
  if (call.quantifier == Quantifier::Distinct && !values.empty()) {
    wrap_orderings_of(call.order_by, values, condition);
    if (call.within_group) wrap_orderings_of(*call.within_group, values, condition);
  }
  return wrapped;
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

FilterCount apply_metric_filters(ExprPtr& expr, sql::Dialect dialect, std::vector<ExprPtr> filters) {
  const ExprPtr condition = and_all(std::move(filters));
  FilterCount count;
  walk_outer_query(expr, [&](ExprPtr& node) {
    switch (apply_metric_filter(node, dialect, *condition)) {
      case FilterReach::NotAggregate: break;
      case FilterReach::Attached: ++count.attached; break;
      case FilterReach::Unreachable: ++count.unreachable; break;
    }
  });
  return count;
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
    if (const std::string_view why = unfit_metric_filter(*filter, dialect, model.table.name); !why.empty()) {
      return std::unexpected(
          PlanError::bad_expression(text, concat({"the metric filter of `", metric.name, "` ", why})));
    }
    filters.push_back(std::move(*filter));
  }
  const FilterCount count = apply_metric_filters(*expr, dialect, std::move(filters));
  if (count.attached == 0 || count.unreachable > 0) {
    std::string message = "the metric filter of `";
    message += metric.name;
    // One aggregate left unfiltered beside filtered ones is as wrong a
    // number as none filtered at all.
    message += count.attached == 0 ? "` reaches no aggregate call" : "` cannot reach every aggregate call";
    return std::unexpected(PlanError::bad_expression(metric.expr, std::move(message)));
  }
  return expr;
}

}  // namespace tarvex

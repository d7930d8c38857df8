#include "query/render.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text/decimal.hpp"
#include "core/text/invariant.hpp"
#include "query/plan.hpp"
#include "query/qualify.hpp"
#include "sql/parser.hpp"
#include "sql/printer.hpp"

namespace tarvex {
namespace {

// The scan function that reads a file format; empty for database formats.
std::string_view scan_function(SourceFormat format) {
  switch (format) {
    case SourceFormat::Delta: return "delta_scan";
    case SourceFormat::Iceberg: return "iceberg_scan";
    case SourceFormat::Parquet: return "read_parquet";
    case SourceFormat::Csv:
    case SourceFormat::Txt: return "read_csv_auto";
    case SourceFormat::Json: return "read_json_auto";
    default: return {};
  }
}

void append_ordinals(std::string& out, std::size_t count) {
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) out += ", ";
    append_decimal(out, i);
  }
}

void quote(std::string& out, const sql::DialectInfo& info, std::string_view name) {
  sql::append_quoted(out, info.quote_open, info.quote_close, name);
}

void append_table_source(std::string& out, const Model& model, const sql::DialectInfo& info) {
  const Source& source = model.source;
  const std::string_view table = model.table.name;
  const std::string_view scan = scan_function(source.format);
  if (info.file_scans && !scan.empty() && source.location) {
    out += scan;
    out += '(';
    sql::append_quoted(out, '\'', '\'', *source.location);
    out += ") AS ";
    quote(out, info, table);
    return;
  }
  if (source.schema) {
    quote(out, info, *source.schema);
    out += '.';
  }
  quote(out, info, source.relation ? *source.relation : table);
  if (source.relation && *source.relation != table) {
    out += " AS ";
    quote(out, info, table);
  }
}

// The rewrites nest an expression deeper than its text: CASE WHEN or FILTER
// around a metric's filters, the AND of the filters and the parentheses that
// keep an OR filter whole beside the others. So a text within the parser's
// nesting limit can print past it, and the engine (or anyone who reads the
// SQL back) would refuse what we return. The printed text is read back by
// the parser that owns the limit; the parser's refusal is the error. A
// parsed expression that no rewrite touched needs no reading back: its print
// reads back as itself (the SQL fuzz targets hold the printer to that).
std::optional<std::string> read_back_failure(std::string_view printed, sql::Dialect dialect) {
  auto again = sql::parse_expression(printed, dialect);
  if (again) return std::nullopt;
  return sql::parse_error_message(again.error());
}

// One select-list item: the expression, written once in the list and again
// in GROUP BY where the dialect takes no ordinals, and its output name.
struct SelectItem {
  std::string expression;
  std::string alias;
};

// One LEFT JOIN: the step the planner chose and the model it reaches.
struct JoinClause {
  const JoinStep* step;
  const Model* target;
};

// One ORDER BY key: a select-list position, or an output name when
// `position` is 0.
struct OrderKey {
  std::size_t position;
  std::string_view name;
  bool desc;
};

// The parts of one SELECT statement, decided before any of it is written.
struct SelectStatement {
  std::vector<SelectItem> items;
  std::size_t grouped = 0;  // the leading items that GROUP BY names
  const Model* source = nullptr;
  std::vector<JoinClause> joins;
  std::string where;  // the printed condition, empty without filters
  std::vector<OrderKey> order;
  std::optional<std::uint64_t> limit;
};

// Writes the statement: the only place that knows the order of its clauses
// and how each dialect spells the grouping and the row limit.
void write_select(std::string& out, const SelectStatement& statement, const sql::DialectInfo& info) {
  std::size_t estimate = 256 + 96 * statement.joins.size();
  for (const SelectItem& item : statement.items) estimate += 2 * item.expression.size() + item.alias.size() + 8;
  estimate += statement.where.size();
  out.reserve(out.size() + estimate);

  const bool top = statement.limit && info.row_limit == sql::RowLimit::Top;
  if (top) {
    out += "SELECT TOP (";
    append_decimal(out, *statement.limit);
    out += ")\n  ";
  } else {
    out += "SELECT\n  ";
  }
  for (std::size_t i = 0; i < statement.items.size(); ++i) {
    if (i > 0) out += ",\n  ";
    out += statement.items[i].expression;
    out += " AS ";
    quote(out, info, statement.items[i].alias);
  }

  out += "\nFROM ";
  append_table_source(out, *statement.source, info);
  for (const JoinClause& join : statement.joins) {
    const JoinStep& step = *join.step;
    out += "\nLEFT JOIN ";
    append_table_source(out, *join.target, info);
    out += " ON ";
    quote(out, info, step.from);
    out += '.';
    quote(out, info, step.from_column);
    out += " = ";
    quote(out, info, step.to);
    out += '.';
    quote(out, info, step.to_column);
  }

  if (!statement.where.empty()) {
    out += "\nWHERE ";
    out += statement.where;
  }

  if (statement.grouped > 0) {
    out += "\nGROUP BY ";
    if (info.group_by_ordinals) {
      append_ordinals(out, statement.grouped);
    } else {
      for (std::size_t i = 0; i < statement.grouped; ++i) {
        if (i > 0) out += ", ";
        out += statement.items[i].expression;
      }
    }
  }

  if (!statement.order.empty()) {
    out += "\nORDER BY ";
    for (std::size_t i = 0; i < statement.order.size(); ++i) {
      const OrderKey& key = statement.order[i];
      if (i > 0) out += ", ";
      if (key.position > 0) {
        append_decimal(out, key.position);
      } else {
        quote(out, info, key.name);
      }
      if (key.desc) out += " DESC";
    }
  }

  if (statement.limit && !top) {
    out += "\nLIMIT ";
    append_decimal(out, *statement.limit);
  }
}

// Turns a plan into the parts of its statement, in the order the errors are
// reported: metric expressions, then query filters, then sort fields.
class StatementBuilder {
 public:
  StatementBuilder(const Query& query, sql::Dialect dialect, const sql::DialectInfo& info, const Plan& plan)
      : query_(query), dialect_(dialect), info_(info), plan_(plan) {}

  [[nodiscard]] std::expected<SelectStatement, PlanError> run() {
    SelectStatement statement;
    auto& items = statement.items;
    items.reserve((plan_.time_column ? 1 : 0) + plan_.dimensions.size() + plan_.metrics.size());
    add_time_bucket(items);
    for (const DimensionRef& dimension : plan_.dimensions) add_dimension(items, dimension);
    statement.grouped = items.size();
    for (const Metric* metric : plan_.metrics) {
      if (auto failure = add_metric(items, *metric)) return std::unexpected(std::move(*failure));
    }
    statement.source = plan_.base;
    statement.joins.reserve(plan_.joins.size());
    require(plan_.join_targets.size() == plan_.joins.size(), "every join has its target");
    for (std::size_t i = 0; i < plan_.joins.size(); ++i) {
      require(plan_.join_targets[i] != nullptr, "join targets were resolved");
      statement.joins.push_back({&plan_.joins[i], plan_.join_targets[i]});
    }
    auto where = where_condition();
    if (!where) return std::unexpected(std::move(where.error()));
    statement.where = std::move(*where);
    auto order = order_by(items, statement.grouped);
    if (!order) return std::unexpected(std::move(order.error()));
    statement.order = std::move(*order);
    statement.limit = query_.limit;
    return statement;
  }

 private:
  void add_time_bucket(std::vector<SelectItem>& items) const {
    if (!plan_.time_column || !query_.grain) return;
    const std::string_view grain = name(*query_.grain);
    SelectItem item;
    item.expression = info_.bucket_head;
    item.expression += bucket_unit(*query_.grain);
    item.expression += info_.bucket_middle;
    quote(item.expression, info_, plan_.base->table.name);
    item.expression += '.';
    quote(item.expression, info_, *plan_.time_column);
    item.expression += ')';
    item.alias = *plan_.time_column;
    item.alias += '_';
    item.alias += grain;
    items.push_back(std::move(item));
  }

  // The date part that truncates to the grain. SQL Server's `week` starts
  // on the day that SET DATEFIRST names (Sunday in US English); iso_week
  // starts on Monday, as the weeks of the other dialects do.
  std::string_view bucket_unit(TimeGrain grain) const {
    if (grain == TimeGrain::Week && dialect_ == sql::Dialect::TSql) return "iso_week";
    return name(grain);
  }

  void add_dimension(std::vector<SelectItem>& items, const DimensionRef& dimension) const {
    SelectItem item;
    quote(item.expression, info_, dimension.table);
    item.expression += '.';
    quote(item.expression, info_, dimension.column);
    item.alias = dimension.column;
    items.push_back(std::move(item));
  }

  [[nodiscard]] std::optional<PlanError> add_metric(std::vector<SelectItem>& items, const Metric& metric) const {
    auto expr = qualify_metric(metric, *plan_.base, dialect_);
    if (!expr) return std::move(expr.error());
    SelectItem item;
    sql::print_expression(item.expression, **expr, dialect_);
    if (!metric.filters.empty()) {
      if (auto failure = read_back_failure(item.expression, dialect_)) {
        return PlanError::bad_expression(metric.expr, std::move(*failure));
      }
    }
    item.alias = metric.name;
    items.push_back(std::move(item));
    return std::nullopt;
  }

  // The query filters, each qualified against the base model, as one
  // condition: ANDed left to right, an OR filter kept whole in parentheses
  // so that it cannot capture its neighbours, printed. Empty without filters.
  [[nodiscard]] std::expected<std::string, PlanError> where_condition() const {
    if (query_.filters.empty()) return std::string{};
    std::vector<sql::ExprPtr> conditions;
    conditions.reserve(query_.filters.size());
    for (const std::string& filter : query_.filters) {
      auto condition = qualify_expression(filter, *plan_.base, dialect_);
      if (!condition) return std::unexpected(std::move(condition.error()));
      conditions.push_back(std::move(*condition));
    }
    const sql::ExprPtr combined = and_all(std::move(conditions));
    std::string where;
    sql::print_expression(where, *combined, dialect_);
    if (query_.filters.size() < 2) return where;
    if (auto failure = read_back_failure(where, dialect_)) {
      return std::unexpected(
          PlanError::bad_expression(query_.filters[too_deep_filter(*combined)], std::move(*failure)));
    }
    return where;
  }

  // The first filter that its place in the AND of all filters takes past the
  // nesting limit: the first one at the bottom of the left-deep chain, every
  // other one as a right operand, each with the parentheses the printer gives
  // it there. Only run once the whole condition failed to read back.
  std::size_t too_deep_filter(const sql::Expr& combined) const {
    const std::size_t n = query_.filters.size();
    std::vector<const sql::Expr*> operands(n);
    const sql::Expr* rest = &combined;
    for (std::size_t i = n - 1; i > 0; --i) {
      const sql::Binary* link = rest->as<sql::Binary>();
      require(link != nullptr && link->op == sql::BinaryOp::And, "filters are joined by AND");
      operands[i] = link->right.get();
      rest = link->left.get();
    }
    operands[0] = rest;
    std::string probe;
    for (std::size_t i = 0; i < n; ++i) {
      const sql::ExprPtr placed = i == 0 ? make_and(sql::clone(*operands[i]), sql::make(sql::NullLit{}))
                                         : make_and(sql::make(sql::NullLit{}), sql::clone(*operands[i]));
      probe.clear();
      sql::print_expression(probe, *placed, dialect_);
      if (read_back_failure(probe, dialect_)) return i;
    }
    return 0;
  }

  // The ORDER BY keys: the requested fields by output name, else the
  // grouping ordinals; empty for no ordering. A name that several select
  // items carry is ambiguous to the engines (PostgreSQL refuses it, DuckDB
  // takes the last), so it is written as the position of the first.
  [[nodiscard]] std::expected<std::vector<OrderKey>, PlanError> order_by(const std::vector<SelectItem>& items,
                                                                         std::size_t grouped) const {
    std::vector<OrderKey> order;
    if (query_.order_by.empty()) {
      order.reserve(grouped);
      for (std::size_t i = 1; i <= grouped; ++i) order.push_back({i, {}, false});
      return order;
    }
    // A map, so that a long sort list against many output names stays
    // linear: each name's first position, and whether another item shares it.
    struct Output {
      std::size_t position;
      bool shared;
    };
    std::unordered_map<std::string_view, Output> sortable;
    sortable.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto [entry, added] = sortable.try_emplace(items[i].alias, Output{i + 1, false});
      if (!added) entry->second.shared = true;
    }
    order.reserve(query_.order_by.size());
    for (const OrderBy& item : query_.order_by) {
      const auto found = sortable.find(item.field);
      if (found == sortable.end()) {
        std::vector<std::string> names;
        names.reserve(items.size());
        for (const SelectItem& output : items) names.push_back(output.alias);
        return std::unexpected(PlanError(plan_errors::UnknownSortField{item.field, std::move(names)}));
      }
      order.push_back({found->second.shared ? found->second.position : 0, item.field, item.desc});
    }
    return order;
  }

  const Query& query_;
  sql::Dialect dialect_;
  const sql::DialectInfo& info_;
  const Plan& plan_;
};

}  // namespace

std::expected<std::string, PlanError> render_sql(const Project& project, const Query& query, sql::Dialect dialect) {
  auto plan = plan_query(project, query);
  if (!plan) return std::unexpected(std::move(plan.error()));
  const sql::DialectInfo& info = sql::dialect_info(dialect);
  auto statement = StatementBuilder(query, dialect, info, *plan).run();
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::string sql;
  write_select(sql, *statement, info);
  return sql;
}

std::string table_source(const Model& model, sql::Dialect dialect) {
  std::string out;
  append_table_source(out, model, sql::dialect_info(dialect));
  return out;
}

}  // namespace tarvex

#include "query/render.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/invariant.hpp"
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

void append_decimal(std::string& out, std::uint64_t n) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, result.ptr);
}

void append_ordinals(std::string& out, std::size_t count) {
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) out += ", ";
    append_decimal(out, i);
  }
}

void append_table_source(std::string& out, const Model& model, sql::Dialect dialect) {
  const Source& source = model.source;
  const std::string_view table = model.table.name;
  const std::string_view scan = scan_function(source.format);
  if (sql::dialect_info(dialect).file_scans && !scan.empty() && source.location) {
    out += scan;
    out += '(';
    sql::append_quoted(out, '\'', '\'', *source.location);
    out += ") AS ";
    sql::append_quoted_identifier(out, dialect, table);
    return;
  }
  if (source.schema) {
    sql::append_quoted_identifier(out, dialect, *source.schema);
    out += '.';
  }
  sql::append_quoted_identifier(out, dialect, source.relation ? *source.relation : table);
  if (source.relation && *source.relation != table) {
    out += " AS ";
    sql::append_quoted_identifier(out, dialect, table);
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

class Renderer {
 public:
  Renderer(const Project& project, const Query& query, sql::Dialect dialect, const Plan& plan)
      : project_(project), query_(query), dialect_(dialect), plan_(plan) {}

  std::expected<std::string, PlanError> run() {
    const std::size_t item_count = (plan_.time_column ? 1 : 0) + plan_.dimensions.size() + plan_.metrics.size();
    items_.reserve(item_count);
    output_names_.reserve(item_count);
    add_time_bucket();
    for (const DimensionRef& dimension : plan_.dimensions) add_dimension(dimension);
    const std::size_t grouping = items_.size();
    for (const Metric* metric : plan_.metrics) {
      if (auto failure = add_metric(*metric)) return std::unexpected(std::move(*failure));
    }
    auto where = where_condition();
    if (!where) return std::unexpected(std::move(where.error()));
    auto order = order_by(grouping);
    if (!order) return std::unexpected(std::move(order.error()));

    std::string sql;
    sql.reserve(256 + 48 * items_.size() + where->size() + order->size());
    if (query_.limit && sql::dialect_info(dialect_).row_limit == sql::RowLimit::Top) {
      sql += "SELECT TOP (";
      append_decimal(sql, *query_.limit);
      sql += ")\n  ";
    } else {
      sql += "SELECT\n  ";
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (i > 0) sql += ",\n  ";
      sql += items_[i];
    }
    sql += "\nFROM ";
    append_table_source(sql, *plan_.base, dialect_);
    for (const JoinStep& step : plan_.joins) append_join(sql, step);
    if (!where->empty()) {
      sql += "\nWHERE ";
      sql += *where;
    }
    if (grouping > 0) {
      sql += "\nGROUP BY ";
      if (sql::dialect_info(dialect_).group_by_ordinals) {
        append_ordinals(sql, grouping);
      } else {
        for (std::size_t i = 0; i < grouping; ++i) {
          if (i > 0) sql += ", ";
          sql.append(items_[i], 0, expression_lengths_[i]);
        }
      }
    }
    if (!order->empty()) {
      sql += "\nORDER BY ";
      sql += *order;
    }
    if (query_.limit && sql::dialect_info(dialect_).row_limit == sql::RowLimit::Limit) {
      sql += "\nLIMIT ";
      append_decimal(sql, *query_.limit);
    }
    return sql;
  }

 private:
  void quote(std::string& out, std::string_view name) const { sql::append_quoted_identifier(out, dialect_, name); }

  void add_time_bucket() {
    if (!plan_.time_column || !query_.grain) return;
    const std::string_view grain = name(*query_.grain);
    std::string alias(*plan_.time_column);
    alias += '_';
    alias += grain;
    const sql::DialectInfo& info = sql::dialect_info(dialect_);
    std::string item(info.bucket_head);
    item += bucket_unit(*query_.grain);
    item += info.bucket_middle;
    quote(item, plan_.base->table.name);
    item += '.';
    quote(item, *plan_.time_column);
    item += ')';
    expression_lengths_.push_back(item.size());
    item += " AS ";
    quote(item, alias);
    items_.push_back(std::move(item));
    output_names_.push_back(std::move(alias));
  }

  // The date part that truncates to the grain. SQL Server's `week` starts
  // on the day that SET DATEFIRST names (Sunday in US English); iso_week
  // starts on Monday, as the weeks of the other dialects do.
  std::string_view bucket_unit(TimeGrain grain) const {
    if (grain == TimeGrain::Week && dialect_ == sql::Dialect::TSql) return "iso_week";
    return name(grain);
  }

  void add_dimension(const DimensionRef& dimension) {
    std::string item;
    quote(item, dimension.table);
    item += '.';
    quote(item, dimension.column);
    expression_lengths_.push_back(item.size());
    item += " AS ";
    quote(item, dimension.column);
    items_.push_back(std::move(item));
    output_names_.emplace_back(dimension.column);
  }

  std::optional<PlanError> add_metric(const Metric& metric) {
    auto expr = qualify_metric(metric, *plan_.base, dialect_);
    if (!expr) return std::move(expr.error());
    std::string item;
    sql::print_expression(item, **expr, dialect_);
    if (!metric.filters.empty()) {
      if (auto failure = read_back_failure(item, dialect_)) {
        return PlanError::bad_expression(metric.expr, std::move(*failure));
      }
    }
    item += " AS ";
    quote(item, metric.name);
    items_.push_back(std::move(item));
    output_names_.push_back(metric.name);
    return std::nullopt;
  }

  void append_join(std::string& sql, const JoinStep& step) const {
    const Model* target = project_.table(step.to);
    require(target != nullptr, "join targets were resolved");
    sql += "\nLEFT JOIN ";
    append_table_source(sql, *target, dialect_);
    sql += " ON ";
    quote(sql, step.from);
    sql += '.';
    quote(sql, step.from_column);
    sql += " = ";
    quote(sql, step.to);
    sql += '.';
    quote(sql, step.to_column);
  }

  // The query filters, each qualified against the base model, as one
  // condition: ANDed left to right, an OR filter kept whole in parentheses
  // so that it cannot capture its neighbours.
  std::expected<std::string, PlanError> where_condition() const {
    std::string where;
    if (query_.filters.empty()) return where;
    std::vector<sql::ExprPtr> conditions;
    conditions.reserve(query_.filters.size());
    for (const std::string& filter : query_.filters) {
      auto condition = qualify_expression(filter, *plan_.base, dialect_);
      if (!condition) return std::unexpected(std::move(condition.error()));
      conditions.push_back(std::move(*condition));
    }
    const sql::ExprPtr combined = and_all(std::move(conditions));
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

  // The ORDER BY list: the requested fields by output name, else the
  // grouping ordinals; empty for no ordering. A name that several select
  // items carry is ambiguous to the engines (PostgreSQL refuses it, DuckDB
  // takes the last), so it is written as the position of the first.
  std::expected<std::string, PlanError> order_by(std::size_t grouping) const {
    std::string order;
    if (query_.order_by.empty()) {
      append_ordinals(order, grouping);
      return order;
    }
    // A map, so that a long sort list against many output names stays
    // linear: each name's first position, and whether another item shares it.
    struct Output {
      std::size_t position;
      bool shared;
    };
    std::unordered_map<std::string_view, Output> sortable;
    sortable.reserve(output_names_.size());
    for (std::size_t i = 0; i < output_names_.size(); ++i) {
      const auto [entry, added] = sortable.try_emplace(output_names_[i], Output{i + 1, false});
      if (!added) entry->second.shared = true;
    }
    for (const OrderBy& item : query_.order_by) {
      const auto found = sortable.find(item.field);
      if (found == sortable.end()) {
        return std::unexpected(PlanError(plan_errors::UnknownSortField{item.field, output_names_}));
      }
      if (!order.empty()) order += ", ";
      if (found->second.shared) {
        append_decimal(order, found->second.position);
      } else {
        quote(order, item.field);
      }
      if (item.desc) order += " DESC";
    }
    return order;
  }

  const Project& project_;
  const Query& query_;
  sql::Dialect dialect_;
  const Plan& plan_;
  std::vector<std::string> items_;
  std::vector<std::string> output_names_;
  // For the grouped items (time bucket and dimensions): the length of the
  // expression in front of " AS ".
  std::vector<std::size_t> expression_lengths_;
};

}  // namespace

std::expected<std::string, PlanError> render_sql(const Project& project, const Query& query, sql::Dialect dialect) {
  auto plan = plan_query(project, query);
  if (!plan) return std::unexpected(std::move(plan.error()));
  return Renderer(project, query, dialect, *plan).run();
}

std::string table_source(const Model& model, sql::Dialect dialect) {
  std::string out;
  append_table_source(out, model, dialect);
  return out;
}

}  // namespace tarvex

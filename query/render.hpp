// The SQL text of one semantic query: the one entry of `generate_sql`.
#pragma once

#include <expected>
#include <string>

#include "core/load/project.hpp"
#include "query/plan_error.hpp"
#include "query/query.hpp"
#include "sql/dialect.hpp"

namespace tarvex {

// Plans the query against the project and writes one SELECT statement for
// the dialect (no final line feed, no semicolon), or returns the first error:
// a planner error, then a metric expression or filter that does not parse
// (metric by metric, the expression before its filters), or a metric whose
// printed text, filters applied, nests past the parser's limit; then a query
// filter that does not parse, or that its place in the WHERE clause takes past
// the limit; then a sort field that names no output column.
[[nodiscard]] std::expected<std::string, PlanError> render_sql(const Project& project, const Query& query,
                                                               sql::Dialect dialect);

// How a FROM or LEFT JOIN clause names the model's data, always under the
// table's own name: a file scan for DuckDB when the source is a file with a
// location, else the schema-qualified relation (aliased when it differs from
// the table name).
std::string table_source(const Model& model, sql::Dialect dialect);

}  // namespace tarvex

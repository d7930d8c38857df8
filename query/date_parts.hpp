// Date-part arguments: in DATEDIFF(day, a, b) and its kin, `day` is a word of
// the function's syntax, not a column.
#pragma once

#include <cstddef>
#include <optional>

#include "sql/ast.hpp"
#include "sql/dialect.hpp"

namespace tarvex {

// The position in the call's argument list of a date part written as a bare
// word, when the dialect has a built-in function of that name and argument
// count that takes one there (DATEADD, DATEDIFF, DATE_TRUNC in Snowflake,
// LAST_DAY's second argument, ...) and the argument is an unquoted name that
// spells a date part (day, dd, month, week, iso_week, ...); else none. A
// quoted name stays a column, as do schema-qualified function names.
std::optional<std::size_t> date_part_argument(const sql::Function& call, sql::Dialect dialect);

}  // namespace tarvex

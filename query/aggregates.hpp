// The aggregate functions that a metric filter reaches, and how each one
// takes the filter in the dialects that write it as CASE WHEN.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "sql/ast.hpp"

namespace tarvex {

struct AggregateInfo {
  std::string_view name;  // upper case
  // An ordered-set aggregate: with WITHIN GROUP (ORDER BY value), the value
  // is what it aggregates, and its own arguments are constants (a fraction).
  bool value_in_within_group = false;
};

// The entry for a function name, by its last part (so analytics.sum counts,
// quoted or not) compared after ASCII lower-casing; none for every other
// name, and for a name with no parts or an empty last part.
std::optional<AggregateInfo> find_aggregate(std::span<const sql::Ident> name);

// True when find_aggregate knows the name.
bool is_aggregate_function(std::span<const sql::Ident> name);

}  // namespace tarvex

// The semantic query that `generate_sql` compiles, read from a JSON value by
// its field tables below (a new query key is a member and a row).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/json_value.hpp"
#include "core/records/model.hpp"
#include "core/records/record_fields.hpp"

namespace tarvex {

struct OrderBy {
  std::string field;  // an output name: a dimension's column, the time bucket alias or a metric
  bool desc = false;

  // An object {"field", "desc"} or an array [field, desc]; the error is one
  // line of text.
  [[nodiscard]] static std::expected<OrderBy, std::string> from_json(const json::Value& value);

  bool operator==(const OrderBy&) const = default;
};
template <>
struct RecordFields<OrderBy> {
  static constexpr std::string_view name = "OrderBy";
  static constexpr std::tuple fields{
      field::required("field", &OrderBy::field),
      field::defaulted("desc", &OrderBy::desc),
  };
};

struct Query {
  std::vector<std::string> metrics;
  std::vector<std::string> dimensions;  // "column" or "table.column"
  std::vector<std::string> filters;     // SQL conditions, ANDed into WHERE
  std::optional<TimeGrain> grain;
  std::vector<OrderBy> order_by;
  std::optional<std::uint64_t> limit;

  // An object keyed by the field names (keys examined in byte order, the
  // first failure reported) or an array of the fields in declared order.
  [[nodiscard]] static std::expected<Query, std::string> from_json(const json::Value& value);

  bool operator==(const Query&) const = default;
};
template <>
struct RecordFields<Query> {
  static constexpr std::string_view name = "Query";
  static constexpr std::tuple fields{
      field::required("metrics", &Query::metrics),    field::defaulted("dimensions", &Query::dimensions),
      field::defaulted("filters", &Query::filters),   field::optional("grain", &Query::grain),
      field::defaulted("order_by", &Query::order_by), field::optional("limit", &Query::limit),
  };
};

}  // namespace tarvex

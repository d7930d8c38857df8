// The one error type of query compilation.
//
// Every reason why a query cannot become SQL text is one of twelve codes,
// each with its own fields. The error owns copies of the names it reports, so
// it outlives the project and the query it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records/model.hpp"

namespace tarvex {

namespace plan_errors {

struct NoMetrics {
  bool operator==(const NoMetrics&) const = default;
};
struct UnknownMetric {
  std::string name;
  std::vector<std::string> suggestions;
  bool operator==(const UnknownMetric&) const = default;
};
struct MetricsSpanTables {
  std::vector<std::string> tables;  // the base table first
  bool operator==(const MetricsSpanTables&) const = default;
};
struct UnknownDimension {
  std::string name;
  std::vector<std::string> suggestions;
  bool operator==(const UnknownDimension&) const = default;
};
struct AmbiguousDimension {
  std::string name;
  std::vector<std::string> candidates;  // "table.column", in model order
  bool operator==(const AmbiguousDimension&) const = default;
};
struct NoJoinPath {
  std::string from;
  std::string to;
  bool operator==(const NoJoinPath&) const = default;
};
struct FanOutJoin {
  std::string from;
  std::string to;
  bool operator==(const FanOutJoin&) const = default;
};
struct UnknownSortField {
  std::string name;
  std::vector<std::string> available;  // output names in SELECT order
  bool operator==(const UnknownSortField&) const = default;
};
struct IncompatibleGrain {
  std::string metric;
  TimeGrain grain{};
  std::vector<TimeGrain> valid;
  bool operator==(const IncompatibleGrain&) const = default;
};
struct NoTimeDimension {
  std::string table;
  bool operator==(const NoTimeDimension&) const = default;
};
struct BadExpression {
  std::string expr;     // exactly as written in the model or the query
  std::string message;  // the parser's text or the trailing-input text
  bool operator==(const BadExpression&) const = default;
};
// A grain buckets the whole query by one time column, so metrics measured on
// different ones cannot share it.
struct ConflictingTimeDimensions {
  std::vector<std::string> metrics;  // every metric with a time axis, each once, in query order
  std::vector<std::string> columns;  // each one's axis, in the same order
  bool operator==(const ConflictingTimeDimensions&) const = default;
};

}  // namespace plan_errors

// The alternatives are in code order: index() is the code's number.
using PlanErrorVariant =
    std::variant<plan_errors::NoMetrics, plan_errors::UnknownMetric, plan_errors::MetricsSpanTables,
                 plan_errors::UnknownDimension, plan_errors::AmbiguousDimension, plan_errors::NoJoinPath,
                 plan_errors::FanOutJoin, plan_errors::UnknownSortField, plan_errors::IncompatibleGrain,
                 plan_errors::NoTimeDimension, plan_errors::BadExpression, plan_errors::ConflictingTimeDimensions>;

inline constexpr std::array<std::string_view, 12> kPlanErrorCodes{
    "no_metrics",          "unknown_metric",    "metrics_span_tables", "unknown_dimension",
    "ambiguous_dimension", "no_join_path",      "fan_out_join",        "unknown_sort_field",
    "incompatible_grain",  "no_time_dimension", "bad_expression",      "conflicting_time_dimensions"};
static_assert(kPlanErrorCodes.size() == std::variant_size_v<PlanErrorVariant>, "one code per kind of plan error");

class PlanError {
 public:
  PlanError(PlanErrorVariant detail) : detail_(std::move(detail)) {}

  [[nodiscard]] static PlanError bad_expression(std::string expr, std::string message) {
    return PlanError(plan_errors::BadExpression{std::move(expr), std::move(message)});
  }

  std::string_view code() const { return kPlanErrorCodes[detail_.index()]; }
  const PlanErrorVariant& detail() const { return detail_; }
  template <typename Kind>
  const Kind* get_if() const {
    return std::get_if<Kind>(&detail_);
  }

  // Appends the compact JSON text: `code` first, then the fields in declared
  // order, no white space. Writing into a string cannot fail.
  void to_json(std::string& out) const;
  std::string to_json() const;

  // The human-readable text: lists as ["a", "b"] with names escaped for
  // display, valid grains joined by ", ".
  void message(std::string& out) const;
  std::string message() const;

  friend bool operator==(const PlanError&, const PlanError&) = default;

 private:
  PlanErrorVariant detail_;
};

}  // namespace tarvex

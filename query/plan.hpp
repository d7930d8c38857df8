// What a query means against a project, decided before any SQL is written:
// the metrics and their one base table, the time column, the table and
// column of each dimension, and the LEFT JOINs that reach them without
// multiplying the base rows.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/load/project.hpp"
#include "query/plan_error.hpp"
#include "query/query.hpp"

namespace tarvex {

// Every name below is a view into the Project; a Plan lives no longer than
// the Project it was made from.

// One directed edge of the relationship graph.
struct JoinEdge {
  std::string_view from;
  std::string_view from_column;
  std::string_view to;
  std::string_view to_column;
  bool fans_out = false;  // one `from` row can match many `to` rows
};

// One LEFT JOIN of `to` on from.from_column = to.to_column.
struct JoinStep {
  std::string_view from;
  std::string_view from_column;
  std::string_view to;
  std::string_view to_column;

  bool operator==(const JoinStep&) const = default;
};

struct DimensionRef {
  std::string_view table;
  std::string_view column;

  bool operator==(const DimensionRef&) const = default;
};

struct Plan {
  std::vector<const Metric*> metrics;           // query order, repetitions kept
  std::vector<DimensionRef> dimensions;         // query order, repetitions kept
  std::vector<JoinStep> joins;                  // in the order they were added
  std::vector<const Model*> join_targets;       // the model each join reaches, one per join
  const Model* base = nullptr;                  // the model holding every metric
  std::optional<std::string_view> time_column;  // set only with a grain
};

[[nodiscard]] std::expected<Plan, PlanError> plan_query(const Project& project, const Query& query);
// A plan refers into its project, so the project must outlive the call.
[[nodiscard]] std::expected<Plan, PlanError> plan_query(Project&& project, const Query& query) = delete;

// Every relationship that names a known table and exactly one of `on` and
// `columns`, as its forward edge then its reverse edge, models in path order.
std::vector<JoinEdge> build_join_edges(const Project& project);
std::vector<JoinEdge> build_join_edges(Project&& project) = delete;

// The positions in `edges` of a shortest path from `start` to `target`
// (empty when they are the same table), found breadth-first with edges taken
// in list order; none when the target cannot be reached. Edges that fan out
// are followed only when `allow_fan_out` is set.
std::optional<std::vector<std::size_t>> find_join_path(std::span<const JoinEdge> edges, std::string_view start,
                                                       std::string_view target, bool allow_fan_out);

}  // namespace tarvex

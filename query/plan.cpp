#include "query/plan.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/load/table_index.hpp"
#include "core/text/invariant.hpp"
#include "query/suggest.hpp"

namespace tarvex {
namespace {

using namespace plan_errors;

struct FoundMetric {
  const Model* model;
  const Metric* metric;
};

// The first metric of each name, models in path order, metrics in
// declaration order.
std::unordered_map<std::string_view, FoundMetric> index_metrics(const Project& project) {
  std::unordered_map<std::string_view, FoundMetric> index;
  for (const ModelFile& file : project.models) {
    for (const Metric& metric : file.model.metrics) index.emplace(metric.name, FoundMetric{&file.model, &metric});
  }
  return index;
}

// The first column of each name, per model, built on a model's first lookup:
// a query may name many dimensions on a wide table.
class ColumnIndex {
 public:
  const Column* find(const Model& model, std::string_view name) {
    auto [entry, added] = by_model_.try_emplace(&model);
    auto& columns = entry->second;
    if (added) {
      columns.reserve(model.columns.size());
      for (const Column& column : model.columns) columns.emplace(column.name, &column);
    }
    const auto it = columns.find(name);
    return it == columns.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<const Model*, std::unordered_map<std::string_view, const Column*>> by_model_;
};

std::vector<JoinEdge> join_edges(const Project& project, const TableIndex& tables) {
  std::vector<JoinEdge> edges;
  for (const ModelFile& file : project.models) {
    const std::string_view from = file.model.table.name;
    for (const Relationship& relationship : file.model.relationships) {
      const Model* target = tables.find(relationship.to);
      if (target == nullptr) continue;
      const auto columns = join_columns(relationship);
      if (!columns) continue;
      const std::string_view local = columns->local;
      const std::string_view remote = columns->remote;
      const Cardinality type = relationship.type;
      const std::string_view to = target->table.name;
      edges.push_back({from, local, to, remote, type == Cardinality::OneToMany || type == Cardinality::ManyToMany});
      edges.push_back({to, remote, from, local, type == Cardinality::ManyToOne || type == Cardinality::ManyToMany});
    }
  }
  return edges;
}

// The edge list with each table's outgoing edges in list order, built once
// per planning: a search then visits a table's own edges instead of scanning
// the whole list, and many searches share one index.
class JoinGraph {
 public:
  explicit JoinGraph(std::span<const JoinEdge> edges) : edges_(edges) {
    sources_.reserve(edges.size());
    targets_.reserve(edges.size());
    for (const JoinEdge& edge : edges) {
      sources_.push_back(id_of(edge.from));
      targets_.push_back(id_of(edge.to));
    }
    outgoing_.resize(ids_.size());
    for (std::size_t i = 0; i < edges.size(); ++i) outgoing_[sources_[i]].push_back(i);
  }

  // Breadth-first from `start`: tables in the order they entered the queue,
  // each table's edges in list order, every table reached once.
  std::optional<std::vector<std::size_t>> path(std::string_view start, std::string_view target,
                                               bool allow_fan_out) const {
    if (start == target) return std::vector<std::size_t>{};
    const auto from = ids_.find(start);
    const auto to = ids_.find(target);
    if (from == ids_.end() || to == ids_.end()) return std::nullopt;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> parent(ids_.size(), kNone);  // the edge that reached a table
    std::vector<bool> visited(ids_.size(), false);
    std::vector<std::size_t> queue{from->second};
    visited[from->second] = true;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const std::size_t current = queue[head];
      if (current == to->second) {
        std::vector<std::size_t> path;
        for (std::size_t at = current; at != from->second; at = sources_[path.back()]) path.push_back(parent[at]);
        return std::vector<std::size_t>(path.rbegin(), path.rend());
      }
      for (const std::size_t position : outgoing_[current]) {
        if (edges_[position].fans_out && !allow_fan_out) continue;
        const std::size_t next = targets_[position];
        if (visited[next]) continue;
        visited[next] = true;
        parent[next] = position;
        queue.push_back(next);
      }
    }
    return std::nullopt;
  }

 private:
  // Tables are numbered in the order the edge list first names them.
  std::size_t id_of(std::string_view name) {
    const std::size_t next = ids_.size();
    return ids_.try_emplace(name, next).first->second;
  }

  std::span<const JoinEdge> edges_;
  std::unordered_map<std::string_view, std::size_t> ids_;
  std::vector<std::size_t> sources_;                // the `from` id of each edge
  std::vector<std::size_t> targets_;                // the `to` id of each edge
  std::vector<std::vector<std::size_t>> outgoing_;  // by id: edge positions in list order
};

std::vector<std::string> copies(std::initializer_list<std::string_view> names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string_view name : names) out.emplace_back(name);
  return out;
}

class Planner {
 public:
  Planner(const Project& project, const Query& query) : project_(project), query_(query), tables_(project) {}

  std::expected<Plan, PlanError> run() {
    if (query_.metrics.empty()) return fail(NoMetrics{});
    if (auto failure = resolve_metrics()) return std::unexpected(std::move(*failure));
    if (query_.grain) {
      if (auto failure = check_grain()) return std::unexpected(std::move(*failure));
      if (auto failure = choose_time_column()) return std::unexpected(std::move(*failure));
    }
    if (auto failure = resolve_dimensions()) return std::unexpected(std::move(*failure));
    if (auto failure = plan_joins()) return std::unexpected(std::move(*failure));
    return std::move(plan_);
  }

 private:
  static std::unexpected<PlanError> fail(PlanErrorVariant detail) {
    return std::unexpected(PlanError(std::move(detail)));
  }

  std::optional<PlanError> resolve_metrics() {
    const auto metrics = index_metrics(project_);
    plan_.metrics.reserve(query_.metrics.size());
    for (const std::string& wanted : query_.metrics) {
      const auto it = metrics.find(wanted);
      if (it == metrics.end()) return PlanError(UnknownMetric{wanted, suggest_metrics(project_.models, wanted)});
      const FoundMetric& found = it->second;
      if (plan_.base != nullptr && found.model->table.name != plan_.base->table.name) {
        return PlanError(MetricsSpanTables{copies({plan_.base->table.name, found.model->table.name})});
      }
      plan_.metrics.push_back(found.metric);
      plan_.base = found.model;
    }
    require(plan_.base != nullptr, "metrics is non-empty");
    return std::nullopt;
  }

  std::optional<PlanError> check_grain() const {
    const TimeGrain grain = *query_.grain;
    for (const Metric* metric : plan_.metrics) {
      const auto& valid = metric->valid_grains;
      if (valid.empty()) continue;
      if (std::find(valid.begin(), valid.end(), grain) == valid.end()) {
        return PlanError(IncompatibleGrain{metric->name, grain, valid});
      }
    }
    return std::nullopt;
  }

  // A metric's time axis is its own time_dimension, else the base table's
  // default (its first column flagged as one). A grain buckets every metric
  // by one column, so the axes must agree; a metric with no axis at all
  // takes the one that the others agree on.
  std::optional<PlanError> choose_time_column() {
    std::optional<std::string_view> table_axis;
    for (const Column& column : plan_.base->columns) {
      if (column.time_dimension) {
        table_axis = column.name;
        break;
      }
    }
    std::optional<std::string_view> chosen;
    bool agree = true;
    for (const Metric* metric : plan_.metrics) {
      const auto axis = time_axis(*metric, table_axis);
      if (!axis) continue;
      if (!chosen) chosen = axis;
      agree = agree && *chosen == *axis;
    }
    if (!agree) return conflicting_time_dimensions(table_axis);
    if (!chosen) return PlanError(NoTimeDimension{plan_.base->table.name});
    plan_.time_column = chosen;
    return std::nullopt;
  }

  static std::optional<std::string_view> time_axis(const Metric& metric, std::optional<std::string_view> table_axis) {
    if (metric.time_dimension) return std::string_view(*metric.time_dimension);
    return table_axis;
  }

  // Every metric that has an axis, each name once, in query order.
  PlanError conflicting_time_dimensions(std::optional<std::string_view> table_axis) const {
    ConflictingTimeDimensions conflict;
    std::unordered_set<std::string_view> listed;
    for (const Metric* metric : plan_.metrics) {
      const auto axis = time_axis(*metric, table_axis);
      if (!axis || !listed.insert(metric->name).second) continue;
      conflict.metrics.emplace_back(metric->name);
      conflict.columns.emplace_back(*axis);
    }
    return PlanError(std::move(conflict));
  }

  std::optional<PlanError> resolve_dimensions() {
    plan_.dimensions.reserve(query_.dimensions.size());
    for (const std::string& wanted : query_.dimensions) {
      auto resolved = wanted.find('.') == std::string::npos ? resolve_bare(wanted) : resolve_qualified(wanted);
      if (!resolved) return std::move(resolved.error());
      plan_.dimensions.push_back(*resolved);
    }
    return std::nullopt;
  }

  std::expected<DimensionRef, PlanError> resolve_qualified(const std::string& wanted) {
    const std::size_t dot = wanted.find('.');
    const std::string_view table = std::string_view(wanted).substr(0, dot);
    const std::string_view column = std::string_view(wanted).substr(dot + 1);
    const Model* model = tables_.find(table);
    if (model == nullptr) return fail(UnknownDimension{wanted, {}});
    if (const Column* found = columns_.find(*model, column)) return DimensionRef{model->table.name, found->name};
    return fail(UnknownDimension{wanted, suggest_columns(project_.models, column)});
  }

  std::expected<DimensionRef, PlanError> resolve_bare(const std::string& wanted) {
    if (const Column* found = columns_.find(*plan_.base, wanted)) {
      return DimensionRef{plan_.base->table.name, found->name};
    }
    const auto& owners = column_owners();
    const auto it = owners.find(wanted);
    if (it == owners.end()) return fail(UnknownDimension{wanted, suggest_columns(project_.models, wanted)});
    const std::vector<ColumnOwner>& candidates = it->second;
    if (candidates.size() == 1) return DimensionRef{candidates[0].model->table.name, candidates[0].column->name};
    std::vector<std::string> names;
    names.reserve(candidates.size());
    for (const ColumnOwner& candidate : candidates) {
      std::string text = candidate.model->table.name;
      text += '.';
      text += candidate.column->name;
      names.push_back(std::move(text));
    }
    return fail(AmbiguousDimension{wanted, std::move(names)});
  }

  struct ColumnOwner {
    const Model* model;
    const Column* column;  // the model's first column of the name
  };
  using ColumnOwners = std::unordered_map<std::string_view, std::vector<ColumnOwner>>;

  // For each column name, the models that have it, in path order, each once.
  // Built on first need: most queries never ask.
  const ColumnOwners& column_owners() {
    if (column_owners_) return *column_owners_;
    ColumnOwners& owners = column_owners_.emplace();
    for (const ModelFile& file : project_.models) {
      for (const Column& column : file.model.columns) {
        std::vector<ColumnOwner>& found = owners[column.name];
        // Entries are added model by model, so a repeat within this model
        // can only be the last entry.
        if (!found.empty() && found.back().model == &file.model) continue;
        found.push_back({&file.model, &column});
      }
    }
    return owners;
  }

  std::optional<PlanError> plan_joins() {
    const std::string_view base = plan_.base->table.name;
    std::unordered_set<std::string_view> joined{base};
    // Building the graph cannot fail, so it waits until a join is needed.
    std::vector<JoinEdge> edges;
    std::optional<JoinGraph> graph;
    for (const DimensionRef& dimension : plan_.dimensions) {
      if (joined.contains(dimension.table)) continue;
      if (!graph) {
        edges = join_edges(project_, tables_);
        graph.emplace(edges);
      }
      if (auto path = graph->path(base, dimension.table, false)) {
        for (const std::size_t position : *path) {
          const JoinEdge& edge = edges[position];
          if (!joined.insert(edge.to).second) continue;
          plan_.joins.push_back({edge.from, edge.from_column, edge.to, edge.to_column});
          plan_.join_targets.push_back(tables_.find(edge.to));
        }
        continue;
      }
      const auto risky = graph->path(base, dimension.table, true);
      if (!risky) return PlanError(NoJoinPath{std::string(base), std::string(dimension.table)});
      for (const std::size_t position : *risky) {
        const JoinEdge& edge = edges[position];
        if (edge.fans_out) return PlanError(FanOutJoin{std::string(edge.from), std::string(edge.to)});
      }
      internal_failure("safe-only search failed, so a fan-out edge exists");
    }
    return std::nullopt;
  }

  const Project& project_;
  const Query& query_;
  TableIndex tables_;
  ColumnIndex columns_;
  Plan plan_;
  std::optional<ColumnOwners> column_owners_;
};

}  // namespace

std::expected<Plan, PlanError> plan_query(const Project& project, const Query& query) {
  return Planner(project, query).run();
}

std::vector<JoinEdge> build_join_edges(const Project& project) {
  return join_edges(project, TableIndex(project));
}

std::optional<std::vector<std::size_t>> find_join_path(std::span<const JoinEdge> edges, std::string_view start,
                                                       std::string_view target, bool allow_fan_out) {
  return JoinGraph(edges).path(start, target, allow_fan_out);
}

}  // namespace tarvex

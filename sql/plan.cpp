#include "sql/plan.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/invariant.hpp"
#include "sql/suggest.hpp"

namespace tarvex {
namespace {

using namespace plan_errors;

// The first model of each table name, in path order: what Project::table
// answers, built once per call so that no lookup walks the model list.
class TableIndex {
 public:
  explicit TableIndex(const Project& project) {
    by_name_.reserve(project.models.size());
    for (const ModelFile& file : project.models) by_name_.emplace(file.model.table.name, &file.model);
  }
  const Model* find(std::string_view name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, const Model*> by_name_;
};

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

const Column* find_column(const Model& model, std::string_view name) {
  for (const Column& column : model.columns) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

std::vector<JoinEdge> join_edges(const Project& project, const TableIndex& tables) {
  std::vector<JoinEdge> edges;
  for (const ModelFile& file : project.models) {
    const std::string_view from = file.model.table.name;
    for (const Relationship& relationship : file.model.relationships) {
      const Model* target = tables.find(relationship.to);
      if (target == nullptr) continue;
      std::string_view local;
      std::string_view remote;
      if (relationship.on && !relationship.columns) {
        local = remote = *relationship.on;
      } else if (!relationship.on && relationship.columns) {
        local = relationship.columns->local;
        remote = relationship.columns->remote;
      } else {
        continue;
      }
      const Cardinality type = relationship.type;
      const std::string_view to = target->table.name;
      edges.push_back({from, local, to, remote, type == Cardinality::OneToMany || type == Cardinality::ManyToMany});
      edges.push_back({to, remote, from, local, type == Cardinality::ManyToOne || type == Cardinality::ManyToMany});
    }
  }
  return edges;
}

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

  std::optional<PlanError> choose_time_column() {
    for (const Metric* metric : plan_.metrics) {
      if (metric->time_dimension) {
        plan_.time_column = *metric->time_dimension;
        return std::nullopt;
      }
    }
    for (const Column& column : plan_.base->columns) {
      if (column.time_dimension) {
        plan_.time_column = column.name;
        return std::nullopt;
      }
    }
    return PlanError(NoTimeDimension{plan_.base->table.name});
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

  std::expected<DimensionRef, PlanError> resolve_qualified(const std::string& wanted) const {
    const std::size_t dot = wanted.find('.');
    const std::string_view table = std::string_view(wanted).substr(0, dot);
    const std::string_view column = std::string_view(wanted).substr(dot + 1);
    const Model* model = tables_.find(table);
    if (model == nullptr) return fail(UnknownDimension{wanted, {}});
    if (const Column* found = find_column(*model, column)) return DimensionRef{model->table.name, found->name};
    return fail(UnknownDimension{wanted, suggest_columns(project_.models, column)});
  }

  std::expected<DimensionRef, PlanError> resolve_bare(const std::string& wanted) {
    if (const Column* found = find_column(*plan_.base, wanted)) {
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
    bool have_edges = false;
    for (const DimensionRef& dimension : plan_.dimensions) {
      if (joined.contains(dimension.table)) continue;
      if (!have_edges) {
        edges = join_edges(project_, tables_);
        have_edges = true;
      }
      if (auto path = find_join_path(edges, base, dimension.table, false)) {
        for (const std::size_t position : *path) {
          const JoinEdge& edge = edges[position];
          if (!joined.insert(edge.to).second) continue;
          plan_.joins.push_back({edge.from, edge.from_column, edge.to, edge.to_column});
        }
        continue;
      }
      const auto risky = find_join_path(edges, base, dimension.table, true);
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
  Plan plan_;
  std::optional<ColumnOwners> column_owners_;
};

}  // namespace

std::expected<Plan, PlanError> plan_query(const Project& project, const Query& query) {
  return Planner(project, query).run();
}

std::vector<JoinEdge> build_join_edges(const Project& project) { return join_edges(project, TableIndex(project)); }

std::optional<std::vector<std::size_t>> find_join_path(std::span<const JoinEdge> edges, std::string_view start,
                                                       std::string_view target, bool allow_fan_out) {
  // Outgoing edges per table in list order: the same choices as scanning
  // the whole list for each table, without the quadratic walk.
  std::unordered_map<std::string_view, std::vector<std::size_t>> outgoing;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (allow_fan_out || !edges[i].fans_out) outgoing[edges[i].from].push_back(i);
  }
  std::deque<std::string_view> queue{start};
  std::unordered_set<std::string_view> visited{start};
  std::unordered_map<std::string_view, std::size_t> parent;
  while (!queue.empty()) {
    const std::string_view current = queue.front();
    queue.pop_front();
    if (current == target) {
      std::vector<std::size_t> path;
      for (std::string_view at = target; at != start; at = edges[path.back()].from) path.push_back(parent.at(at));
      return std::vector<std::size_t>(path.rbegin(), path.rend());
    }
    const auto it = outgoing.find(current);
    if (it == outgoing.end()) continue;
    for (const std::size_t position : it->second) {
      const std::string_view next = edges[position].to;
      if (!visited.insert(next).second) continue;
      parent.emplace(next, position);
      queue.push_back(next);
    }
  }
  return std::nullopt;
}

}  // namespace tarvex

#include "core/outputs/bundle.hpp"

#include <algorithm>
#include <utility>

#include "core/records/model_json.hpp"

namespace tarvex {
namespace {

std::vector<std::string>& graph_entry(JoinGraph& graph, std::string_view table) {
  auto it = graph.find(table);
  if (it == graph.end()) it = graph.emplace(std::string(table), std::vector<std::string>{}).first;
  return it->second;
}

// Both ends of every relationship learn of each other; direction,
// cardinality and join columns play no part.
void add_edges(JoinGraph& graph, const Model& model) {
  const std::string_view table = model.table.name;
  for (const Relationship& relationship : model.relationships) {
    graph_entry(graph, relationship.to).emplace_back(table);
  }
  std::vector<std::string>& own = graph_entry(graph, table);
  for (const Relationship& relationship : model.relationships) own.emplace_back(relationship.to);
}

void sort_and_deduplicate(JoinGraph& graph) {
  for (auto& [table, neighbours] : graph) {
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
  }
}

}  // namespace

std::vector<std::string> relationship_targets(const Model& model) {
  std::vector<std::string> targets;
  targets.reserve(model.relationships.size());
  for (const Relationship& relationship : model.relationships) targets.emplace_back(relationship.to);
  return targets;
}

Bundle build_bundle(const Project& project) {
  Project copy{.root = {}, .manifest = project.manifest, .models = project.models};
  return build_bundle(std::move(copy));
}

// A later model with the same table name replaces the earlier one in
// `tables`; both contribute their edges.
Bundle build_bundle(Project&& project) {
  Bundle bundle;
  bundle.spec_version = project.manifest.tarvex;
  bundle.project = std::move(project.manifest.project);
  bundle.connections = std::move(project.manifest.connections);
  for (ModelFile& file : project.models) {
    add_edges(bundle.join_graph, file.model);
    std::string table = file.model.table.name;
    bundle.tables.insert_or_assign(std::move(table), std::move(file.model));
  }
  sort_and_deduplicate(bundle.join_graph);
  return bundle;
}

json::Value Bundle::to_json() const {
  json::Object connections_json;
  connections_json.reserve(connections.size());
  for (const auto& [name, connection] : connections) connections_json.append(name, tarvex::to_json(connection));
  connections_json.finish();

  json::Object tables_json;
  tables_json.reserve(tables.size());
  for (const auto& [name, model] : tables) tables_json.append(name, tarvex::to_json(model));
  tables_json.finish();

  json::Object graph_json;
  graph_json.reserve(join_graph.size());
  for (const auto& [name, neighbours] : join_graph) {
    json::Array names;
    names.reserve(neighbours.size());
    for (const std::string& neighbour : neighbours) names.emplace_back(neighbour);
    graph_json.append(name, std::move(names));
  }
  graph_json.finish();

  json::Object bundle;
  bundle.reserve(8);
  bundle.append("bundle_version", bundle_version);
  bundle.append("spec_version", spec_version);
  bundle.append("tool_version", tool_version);
  bundle.append("generated_at_epoch", generated_at_epoch ? json::Value(*generated_at_epoch) : json::Value(nullptr));
  bundle.append("project", tarvex::to_json(project));
  bundle.append("connections", std::move(connections_json));
  bundle.append("tables", std::move(tables_json));
  bundle.append("join_graph", std::move(graph_json));
  bundle.finish();
  return bundle;
}

}  // namespace tarvex

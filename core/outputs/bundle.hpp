// The context bundle: the project information, the connections, a copy of
// every model keyed by table name, and the undirected join graph.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_value.hpp"
#include "core/load/project.hpp"
#include "core/records/model.hpp"

namespace tarvex {

inline constexpr std::uint32_t kBundleVersion = 1;
inline constexpr std::string_view kToolVersion = "0.1.0";

// Both maps walk in byte order, the order the JSON object keeps anyway.
using TableMap = std::map<std::string, Model, std::less<>>;
using JoinGraph = std::map<std::string, std::vector<std::string>, std::less<>>;

struct Bundle {
  std::uint32_t bundle_version = kBundleVersion;
  std::uint32_t spec_version = 0;
  std::string tool_version{kToolVersion};
  std::optional<std::uint64_t> generated_at_epoch;
  ProjectInfo project;
  ConnectionMap connections;
  TableMap tables;
  JoinGraph join_graph;

  json::Value to_json() const;
};

// The `to` of each relationship of `model`, in declaration order.
std::vector<std::string> relationship_targets(const Model& model);

// Never fails. On a project that validation would refuse it still completes:
// a `to` naming no table gets a join_graph entry of its own, and of two
// models with one table name the later in path order stays in `tables`.
Bundle build_bundle(const Project& project);
// Same, taking the models over instead of copying them: for callers that are
// done with the project.
Bundle build_bundle(Project&& project);

}  // namespace tarvex

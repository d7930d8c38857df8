// Models by table name: the one way every part of the system looks a table
// up. The first model of a name in path order answers for it, as later
// models of the same name are refused by validation.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/load/project.hpp"
#include "core/text/name_hash.hpp"

namespace tarvex {

// Built once per call over the whole project, so that no lookup walks the
// model list. Holds views into the project, which must outlive it.
class TableIndex {
 public:
  explicit TableIndex(const Project& project);
  TableIndex(Project&&) = delete;

  // The position in Project::models of the first model of that table name.
  std::optional<std::size_t> position(std::string_view name) const {
    const auto it = positions_.find(name);
    if (it == positions_.end()) return std::nullopt;
    return it->second;
  }
  const Model* find(std::string_view name) const {
    const auto it = positions_.find(name);
    return it == positions_.end() ? nullptr : &project_->models[it->second].model;
  }

  // The positions, ascending, of the models whose table name an earlier
  // model already took.
  std::span<const std::size_t> repeated() const { return repeated_; }

 private:
  const Project* project_;
  std::unordered_map<std::string_view, std::size_t, NameHash> positions_;
  std::vector<std::size_t> repeated_;
};

}  // namespace tarvex

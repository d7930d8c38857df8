#include "core/project.hpp"

namespace tarvex {

const Model* Project::table(std::string_view name) const {
  for (const ModelFile& file : models) {
    if (file.model.table.name == name) return &file.model;
  }
  return nullptr;
}

}  // namespace tarvex

#include "core/load/table_index.hpp"

namespace tarvex {

TableIndex::TableIndex(const Project& project) : project_(&project) {
  positions_.reserve(project.models.size());
  for (std::size_t i = 0; i < project.models.size(); ++i) {
    if (!positions_.try_emplace(project.models[i].model.table.name, i).second) repeated_.push_back(i);
  }
}

}  // namespace tarvex

// Small builders for the projects that the query compiler's tests plan and
// render against. Models are listed in path order.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/load/project.hpp"
#include "tests/cpp/kept_text.hpp"

namespace tarvex::testing {

inline Column column(std::string name, bool time_dimension = false) {
  Column c;
  c.name = kept(name);
  c.type = "string";
  c.time_dimension = time_dimension;
  return c;
}

inline Metric metric(std::string name, std::string expr, std::vector<std::string> filters = {},
                     std::vector<TimeGrain> valid_grains = {}) {
  Metric m;
  m.name = kept(name);
  m.expr = kept(expr);
  m.filters = std::move(filters);
  m.valid_grains = std::move(valid_grains);
  return m;
}

inline Relationship on(std::string to, Cardinality type, std::string column) {
  Relationship r;
  r.to = kept(to);
  r.type = type;
  r.on = kept(column);
  return r;
}

inline Relationship joined(std::string to, Cardinality type, std::string local, std::string remote) {
  Relationship r;
  r.to = kept(to);
  r.type = type;
  r.columns = JoinColumns{kept(local), kept(remote)};
  return r;
}

struct ModelSpec {
  std::string table;
  std::vector<std::string> columns;  // a name ending in '*' is a time dimension
  std::vector<Metric> metrics = {};
  std::vector<Relationship> relationships = {};
};

inline Model model(ModelSpec spec) {
  Model m;
  m.version = 1;
  m.source.format = SourceFormat::Postgres;
  m.table.name = kept(spec.table);
  for (std::string& name : spec.columns) {
    const bool time = !name.empty() && name.back() == '*';
    if (time) name.pop_back();
    m.columns.push_back(column(std::move(name), time));
  }
  m.metrics = std::move(spec.metrics);
  m.relationships = std::move(spec.relationships);
  return m;
}

inline Project project(std::vector<Model> models) {
  Project p;
  p.root = "/project";
  p.manifest.tarvex = 1;
  p.manifest.project.name = "test";
  for (std::size_t i = 0; i < models.size(); ++i) {
    ModelFile file;
    file.path_text = "models/" + std::to_string(i) + "_" + std::string(models[i].table.name) + ".yml";
    file.path = file.path_text;
    file.model = std::move(models[i]);
    p.models.push_back(std::move(file));
  }
  return p;
}

}  // namespace tarvex::testing

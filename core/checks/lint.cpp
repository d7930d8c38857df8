#include "core/checks/lint.hpp"

#include <string>

#include "core/text/text.hpp"

namespace tarvex {
namespace {

// An optional text counts as documented whenever it is present, even empty:
// lint reports what is missing, not what is thin.
void lint_model(const ModelFile& file, Diagnostics& out) {
  const Model& model = file.model;
  const std::string_view table = model.table.name;
  auto warn = [&](std::string message) { out.push_back({file.path_text, std::move(message)}); };

  if (!model.table.description) warn(concat({"table `", table, "` has no description"}));
  if (!model.table.grain) warn(concat({"table `", table, "` has no grain; agents cannot reason about row meaning"}));
  if (!model.table.owner) warn(concat({"table `", table, "` has no owner"}));

  bool has_primary_key = false;
  for (const Column& column : model.columns) has_primary_key = has_primary_key || column.primary_key;
  if (!has_primary_key) warn(concat({"table `", table, "` declares no primary key column"}));

  for (const Column& column : model.columns)
    if (!column.description) warn(concat({"column `", column.name, "` has no description"}));

  for (const Metric& metric : model.metrics) {
    if (!metric.description) warn(concat({"metric `", metric.name, "` has no description"}));
    if (!metric.context) warn(concat({"metric `", metric.name, "` has no `context`; agents will guess at caveats"}));
    if (metric.example_queries.empty())
      warn(concat({"metric `", metric.name, "` has no example_queries; these anchor agent question-matching"}));
  }
}

}  // namespace

Diagnostics lint_project(const Project& project) {
  Diagnostics out;
  for (const ModelFile& file : project.models) lint_model(file, out);
  return out;
}

}  // namespace tarvex

// Project validation: the problems that make a loaded project unfit for use.
#pragma once

#include <vector>

#include "core/checks/diagnostic.hpp"
#include "core/load/project.hpp"
#include "core/records/model.hpp"

namespace tarvex {

// Every problem of `project`, in a fixed order: the per-model checks of all
// models first (names, source, columns, time axis, metrics, views,
// deprecation), then the relationships of all models. Empty means valid.
Diagnostics validate_project(const Project& project);

// The columns of `model` flagged `time_dimension`, in declaration order.
std::vector<const Column*> time_dimension_columns(const Model& model);
std::vector<const Column*> time_dimension_columns(Model&& model) = delete;

}  // namespace tarvex

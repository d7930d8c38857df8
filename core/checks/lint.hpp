// Lint: where a loaded project documents too little for an agent to use it
// well. Runs on any project that loads, valid or not.
#pragma once

#include "core/checks/diagnostic.hpp"
#include "core/load/project.hpp"

namespace tarvex {

// The warnings of every model in project order; empty when there is nothing
// to say.
Diagnostics lint_project(const Project& project);

}  // namespace tarvex

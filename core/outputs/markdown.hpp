// The agent-facing Markdown document of a project: one section per model with
// its columns, metrics, joins, views and notes.
#pragma once

#include <string>

#include "core/load/project.hpp"
#include "core/records/model.hpp"

namespace tarvex {

// The whole document; the same project always gives the same bytes.
std::string render_context_markdown(const Project& project);

// Appends the section of one model to `out`.
void render_table_section(std::string& out, const Model& model);

}  // namespace tarvex

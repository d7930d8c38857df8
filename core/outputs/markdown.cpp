#include "core/outputs/markdown.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/unicode_space.hpp"

namespace tarvex {
namespace {

constexpr std::string_view kPreamble =
    "\nThis document describes governed tables and metrics. Prefer the metrics below over hand-written "
    "aggregates; their expressions encode business rules (filters, exclusions) that raw columns do not.\n";

// Texts are inserted unescaped: a `|` or a backtick goes through as written.
// Only line feeds are touched where a text must stay on one line; a carriage
// return is left alone.
void append_flattened(std::string& out, std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      out.append(text.substr(start));
      return;
    }
    out.append(text.substr(start, feed - start));
    out += ' ';
    start = feed + 1;
  }
}

template <class Text>
void append_joined(std::string& out, const std::vector<Text>& texts, std::string_view separator) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += separator;
    out += texts[i];
  }
}

std::size_t optional_size(const std::optional<RecordText>& text) {
  return text ? text->size() : 0;
}

std::size_t deprecation_size(const std::optional<Deprecation>& deprecation) {
  return deprecation ? 32 + deprecation->note.size() + optional_size(deprecation->replaced_by) : 0;
}

// The section's length, counted from every text that it shows plus room for
// the fixed words around them, so that the document is allocated once: a
// document of a thousand tables runs to megabytes, and each growth step would
// copy it whole.
std::size_t estimated_size(const Model& model) {
  const Table& table = model.table;
  std::size_t size = 256 + table.name.size() + optional_size(table.description) + optional_size(table.grain) +
                     optional_size(model.source.location) + optional_size(model.source.connection) +
                     deprecation_size(table.deprecation) + optional_size(model.context);
  for (const Column& column : model.columns) {
    size += 64 + column.name.size() + column.type.size() + optional_size(column.description) +
            deprecation_size(column.deprecated);
    for (const RecordText& synonym : column.synonyms) size += 2 + synonym.size();
  }
  for (const Metric& metric : model.metrics) {
    size += 192 + metric.name.size() + metric.expr.size() + optional_size(metric.description) +
            optional_size(metric.context) + deprecation_size(metric.deprecated) + 10 * metric.valid_grains.size();
    for (const std::string& filter : metric.filters) size += 8 + filter.size();
    for (const RecordText& question : metric.example_queries) size += 6 + question.size();
  }
  for (const Relationship& relationship : model.relationships) {
    size += 48 + table.name.size() + relationship.to.size();
    if (relationship.on) size += 2 * relationship.on->size();
    if (relationship.columns) size += relationship.columns->local.size() + relationship.columns->remote.size();
  }
  for (const View& view : model.views)
    size += 48 + view.name.size() + optional_size(view.description) + view.sql.size();
  return size;
}

void append_column_notes(std::string& out, const Column& column) {
  bool first = true;
  const auto separate = [&] {
    if (!first) out += "; ";
    first = false;
  };
  if (column.primary_key) separate(), out += "primary key";
  if (column.time_dimension) separate(), out += "time dimension";
  if (column.classification == Classification::Pii) separate(), out += "PII";
  if (!column.synonyms.empty()) {
    separate();
    out += "aka: ";
    append_joined(out, column.synonyms, ", ");
  }
  if (column.deprecated) {
    separate();
    out += "DEPRECATED: ";
    out += column.deprecated->note;
  }
}

void append_columns(std::string& out, const std::vector<Column>& columns) {
  if (columns.empty()) return;
  out += "\n### Columns\n\n| column | type | description | notes |\n|---|---|---|---|\n";
  for (const Column& column : columns) {
    out += "| `";
    out += column.name;
    out += "` | ";
    out += column.type;
    out += " | ";
    if (column.description) append_flattened(out, *column.description);
    out += " | ";
    append_column_notes(out, column);
    out += " |\n";
  }
}

void append_metric(std::string& out, const Metric& metric) {
  out += "\n### Metric `";
  out += metric.name;
  out += "`\n\n- Expression: `";
  out += metric.expr;
  out += "`\n";
  if (metric.description) {
    out += "- Description: ";
    append_flattened(out, trim_white_space(*metric.description));
    out += '\n';
  }
  if (!metric.filters.empty()) {
    out += "- Always-applied filters: `";
    append_joined(out, metric.filters, "` AND `");
    out += "`\n";
  }
  if (!metric.valid_grains.empty()) {
    out += "- Valid time grains: ";
    for (std::size_t i = 0; i < metric.valid_grains.size(); ++i) {
      if (i != 0) out += ", ";
      out += name(metric.valid_grains[i]);
    }
    out += '\n';
  }
  if (metric.context) {
    out += "- Notes: ";
    append_flattened(out, trim_white_space(*metric.context));
    out += '\n';
  }
  if (!metric.example_queries.empty()) {
    out += "- Questions this answers:\n";
    for (const RecordText& question : metric.example_queries) {
      out += "  - ";
      out += question;
      out += '\n';
    }
  }
  if (metric.deprecated) {
    out += "- DEPRECATED: ";
    out += metric.deprecated->note;
    out += '\n';
  }
}

void append_joins(std::string& out, const Model& model) {
  if (model.relationships.empty()) return;
  out += "\n### Joins\n\n";
  for (const Relationship& relationship : model.relationships) {
    out += "- `";
    out += model.table.name;
    out += "` -> `";
    out += relationship.to;
    out += "` (";
    out += display_name(relationship.type);
    out += ") on ";
    // Validation admits exactly one of the two; should both be set, `on`
    // wins, and with neither the join text stays empty.
    if (relationship.on) {
      out += '`';
      out += *relationship.on;
      out += "` = `";
      out += *relationship.on;
      out += '`';
    } else if (relationship.columns) {
      out += '`';
      out += relationship.columns->local;
      out += "` = `";
      out += relationship.columns->remote;
      out += '`';
    }
    out += '\n';
  }
}

void append_view(std::string& out, const View& view) {
  out += "\n### View `";
  out += view.name;
  out += "`\n";
  if (view.description) {
    out += '\n';
    out += *view.description;
    out += '\n';
  }
  out += "\n```sql\n";
  out += trim_white_space(view.sql);
  out += "\n```\n";
}

}  // namespace

void render_table_section(std::string& out, const Model& model) {
  const Table& table = model.table;
  const Source& source = model.source;

  out += "\n## Table `";
  out += table.name;
  out += '`';
  if (table.status != Status::Experimental) {
    out += " (";
    out += display_name(table.status);
    out += ')';
  }
  out += '\n';
  if (table.description) {
    out += '\n';
    out += *table.description;
    out += '\n';
  }
  if (table.grain) {
    out += "\n- Grain: one row = ";
    out += *table.grain;
    out += '\n';
  }

  out += "- Source: ";
  out += display_name(source.format);
  if (source.location) {
    out += " at `";
    out += *source.location;
    out += '`';
  }
  if (source.connection) {
    out += " via connection `";
    out += *source.connection;
    out += '`';
  }
  out += '\n';

  if (table.deprecation) {
    out += "- DEPRECATED: ";
    out += table.deprecation->note;
    if (table.deprecation->replaced_by) {
      out += " Use `";
      out += *table.deprecation->replaced_by;
      out += "` instead.";
    }
    out += '\n';
  }

  append_columns(out, model.columns);
  for (const Metric& metric : model.metrics) append_metric(out, metric);
  append_joins(out, model);
  for (const View& view : model.views) append_view(out, view);

  if (model.context) {
    out += "\n### Table notes\n\n";
    out += trim_white_space(*model.context);
    out += '\n';
  }
}

std::string render_context_markdown(const Project& project) {
  const ProjectInfo& info = project.manifest.project;
  std::size_t size = 64 + info.name.size() + kPreamble.size();
  if (info.description) size += info.description->size();
  for (const ModelFile& file : project.models) size += estimated_size(file.model);

  std::string out;
  out.reserve(size);
  out += "# Semantic layer: ";
  out += info.name;
  out += '\n';
  if (info.description) {
    out += '\n';
    out += *info.description;
    out += '\n';
  }
  out += kPreamble;
  for (const ModelFile& file : project.models) render_table_section(out, file.model);
  return out;
}

}  // namespace tarvex

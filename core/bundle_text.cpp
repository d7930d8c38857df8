#include "core/bundle_text.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json_value.hpp"

namespace tarvex {
namespace {

// Writes one JSON object. Keys are written in the order given, which every
// writer below keeps in ascending byte order, the order of the value tree.
class ObjectText {
 public:
  explicit ObjectText(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectText() { out_ += '}'; }
  ObjectText(const ObjectText&) = delete;
  ObjectText& operator=(const ObjectText&) = delete;

  // Starts the member `key`; its value is written next.
  std::string& key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    json::write_string(key, out_);
    out_ += ':';
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

void write_unsigned(std::uint64_t n, std::string& out) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, result.ptr);
}

void write_bool(bool b, std::string& out) { out += b ? "true" : "false"; }

void write_text(std::string_view text, std::string& out) { json::write_string(text, out); }

void write_optional_text(const std::optional<std::string>& text, std::string& out) {
  if (text) {
    json::write_string(*text, out);
  } else {
    out += "null";
  }
}

template <typename Item, typename WriteItem>
void write_list(const std::vector<Item>& items, std::string& out, WriteItem write_item) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    write_item(items[i], out);
  }
  out += ']';
}

void write_text_list(const std::vector<std::string>& texts, std::string& out) {
  write_list(texts, out, [](const std::string& text, std::string& o) { json::write_string(text, o); });
}

void write_deprecation(const Deprecation& deprecation, std::string& out) {
  ObjectText object(out);
  write_text(deprecation.note, object.key("note"));
  write_optional_text(deprecation.replaced_by, object.key("replaced_by"));
}

void write_optional_deprecation(const std::optional<Deprecation>& deprecation, std::string& out) {
  if (deprecation) {
    write_deprecation(*deprecation, out);
  } else {
    out += "null";
  }
}

void write_source(const Source& source, std::string& out) {
  ObjectText object(out);
  write_optional_text(source.connection, object.key("connection"));
  write_text(name(source.format), object.key("format"));
  write_optional_text(source.location, object.key("location"));
  write_optional_text(source.relation, object.key("relation"));
  write_optional_text(source.schema, object.key("schema"));
}

void write_table(const Table& table, std::string& out) {
  ObjectText object(out);
  write_optional_deprecation(table.deprecation, object.key("deprecation"));
  write_optional_text(table.description, object.key("description"));
  write_optional_text(table.grain, object.key("grain"));
  write_text(table.name, object.key("name"));
  write_optional_text(table.owner, object.key("owner"));
  write_text(name(table.status), object.key("status"));
  write_text_list(table.tags, object.key("tags"));
}

void write_column(const Column& column, std::string& out) {
  ObjectText object(out);
  write_text(name(column.classification), object.key("classification"));
  write_optional_deprecation(column.deprecated, object.key("deprecated"));
  write_optional_text(column.description, object.key("description"));
  write_text(column.name, object.key("name"));
  write_bool(column.primary_key, object.key("primary_key"));
  write_text_list(column.synonyms, object.key("synonyms"));
  write_bool(column.time_dimension, object.key("time_dimension"));
  write_text(column.type, object.key("type"));
}

void write_metric(const Metric& metric, std::string& out) {
  ObjectText object(out);
  write_optional_text(metric.context, object.key("context"));
  write_optional_deprecation(metric.deprecated, object.key("deprecated"));
  write_optional_text(metric.description, object.key("description"));
  write_text_list(metric.example_queries, object.key("example_queries"));
  write_text(metric.expr, object.key("expr"));
  write_text_list(metric.filters, object.key("filters"));
  write_text(metric.name, object.key("name"));
  write_optional_text(metric.time_dimension, object.key("time_dimension"));
  write_list(metric.valid_grains, object.key("valid_grains"),
             [](TimeGrain grain, std::string& o) { json::write_string(name(grain), o); });
}

void write_relationship(const Relationship& relationship, std::string& out) {
  ObjectText object(out);
  std::string& columns = object.key("columns");
  if (relationship.columns) {
    ObjectText pair(columns);
    write_text(relationship.columns->local, pair.key("local"));
    write_text(relationship.columns->remote, pair.key("remote"));
  } else {
    columns += "null";
  }
  write_optional_text(relationship.on, object.key("on"));
  write_text(relationship.to, object.key("to"));
  write_text(name(relationship.type), object.key("type"));
}

void write_view(const View& view, std::string& out) {
  ObjectText object(out);
  write_optional_text(view.description, object.key("description"));
  write_text(view.name, object.key("name"));
  write_text(view.sql, object.key("sql"));
}

void write_model(const Model& model, std::string& out) {
  ObjectText object(out);
  write_list(model.columns, object.key("columns"), write_column);
  write_optional_text(model.context, object.key("context"));
  write_list(model.metrics, object.key("metrics"), write_metric);
  write_list(model.relationships, object.key("relationships"), write_relationship);
  write_source(model.source, object.key("source"));
  write_table(model.table, object.key("table"));
  write_unsigned(model.version, object.key("version"));
  write_list(model.views, object.key("views"), write_view);
}

void write_connection(const Connection& connection, std::string& out) {
  ObjectText object(out);
  write_optional_text(connection.database, object.key("database"));
  write_optional_text(connection.dsn_env, object.key("dsn_env"));
  write_optional_text(connection.host, object.key("host"));
  write_text(name(connection.kind), object.key("kind"));
  std::string& port = object.key("port");
  if (connection.port) {
    write_unsigned(*connection.port, port);
  } else {
    port += "null";
  }
}

void write_project(const ProjectInfo& project, std::string& out) {
  ObjectText object(out);
  write_optional_text(project.description, object.key("description"));
  write_text(project.name, object.key("name"));
  write_optional_text(project.owner, object.key("owner"));
}

// A map keyed by name, whose keys are unique and iterate in byte order.
template <typename Map, typename WriteValue>
void write_map(const Map& map, std::string& out, WriteValue write_value) {
  ObjectText object(out);
  for (const auto& [key, value] : map) write_value(value, object.key(key));
}

}  // namespace

void write_bundle_json(const Bundle& bundle, std::string& out) {
  ObjectText object(out);
  write_unsigned(bundle.bundle_version, object.key("bundle_version"));
  write_map(bundle.connections, object.key("connections"), write_connection);
  std::string& epoch = object.key("generated_at_epoch");
  if (bundle.generated_at_epoch) {
    write_unsigned(*bundle.generated_at_epoch, epoch);
  } else {
    epoch += "null";
  }
  write_map(bundle.join_graph, object.key("join_graph"), write_text_list);
  write_project(bundle.project, object.key("project"));
  write_unsigned(bundle.spec_version, object.key("spec_version"));
  write_map(bundle.tables, object.key("tables"), write_model);
  write_text(bundle.tool_version, object.key("tool_version"));
}

}  // namespace tarvex

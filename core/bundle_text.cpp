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

  // Starts the member named by a record field, whose name needs no escape.
  std::string& field(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_.append(name);
    out_.append("\":", 2);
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
  write_text(deprecation.note, object.field("note"));
  write_optional_text(deprecation.replaced_by, object.field("replaced_by"));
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
  write_optional_text(source.connection, object.field("connection"));
  write_text(name(source.format), object.field("format"));
  write_optional_text(source.location, object.field("location"));
  write_optional_text(source.relation, object.field("relation"));
  write_optional_text(source.schema, object.field("schema"));
}

void write_table(const Table& table, std::string& out) {
  ObjectText object(out);
  write_optional_deprecation(table.deprecation, object.field("deprecation"));
  write_optional_text(table.description, object.field("description"));
  write_optional_text(table.grain, object.field("grain"));
  write_text(table.name, object.field("name"));
  write_optional_text(table.owner, object.field("owner"));
  write_text(name(table.status), object.field("status"));
  write_text_list(table.tags, object.field("tags"));
}

void write_column(const Column& column, std::string& out) {
  ObjectText object(out);
  write_text(name(column.classification), object.field("classification"));
  write_optional_deprecation(column.deprecated, object.field("deprecated"));
  write_optional_text(column.description, object.field("description"));
  write_text(column.name, object.field("name"));
  write_bool(column.primary_key, object.field("primary_key"));
  write_text_list(column.synonyms, object.field("synonyms"));
  write_bool(column.time_dimension, object.field("time_dimension"));
  write_text(column.type, object.field("type"));
}

void write_metric(const Metric& metric, std::string& out) {
  ObjectText object(out);
  write_optional_text(metric.context, object.field("context"));
  write_optional_deprecation(metric.deprecated, object.field("deprecated"));
  write_optional_text(metric.description, object.field("description"));
  write_text_list(metric.example_queries, object.field("example_queries"));
  write_text(metric.expr, object.field("expr"));
  write_text_list(metric.filters, object.field("filters"));
  write_text(metric.name, object.field("name"));
  write_optional_text(metric.time_dimension, object.field("time_dimension"));
  write_list(metric.valid_grains, object.field("valid_grains"),
             [](TimeGrain grain, std::string& o) { json::write_string(name(grain), o); });
}

void write_relationship(const Relationship& relationship, std::string& out) {
  ObjectText object(out);
  std::string& columns = object.field("columns");
  if (relationship.columns) {
    ObjectText pair(columns);
    write_text(relationship.columns->local, pair.field("local"));
    write_text(relationship.columns->remote, pair.field("remote"));
  } else {
    columns += "null";
  }
  write_optional_text(relationship.on, object.field("on"));
  write_text(relationship.to, object.field("to"));
  write_text(name(relationship.type), object.field("type"));
}

void write_view(const View& view, std::string& out) {
  ObjectText object(out);
  write_optional_text(view.description, object.field("description"));
  write_text(view.name, object.field("name"));
  write_text(view.sql, object.field("sql"));
}

void write_model(const Model& model, std::string& out) {
  ObjectText object(out);
  write_list(model.columns, object.field("columns"), write_column);
  write_optional_text(model.context, object.field("context"));
  write_list(model.metrics, object.field("metrics"), write_metric);
  write_list(model.relationships, object.field("relationships"), write_relationship);
  write_source(model.source, object.field("source"));
  write_table(model.table, object.field("table"));
  write_unsigned(model.version, object.field("version"));
  write_list(model.views, object.field("views"), write_view);
}

void write_connection(const Connection& connection, std::string& out) {
  ObjectText object(out);
  write_optional_text(connection.database, object.field("database"));
  write_optional_text(connection.dsn_env, object.field("dsn_env"));
  write_optional_text(connection.host, object.field("host"));
  write_text(name(connection.kind), object.field("kind"));
  std::string& port = object.field("port");
  if (connection.port) {
    write_unsigned(*connection.port, port);
  } else {
    port += "null";
  }
}

void write_project(const ProjectInfo& project, std::string& out) {
  ObjectText object(out);
  write_optional_text(project.description, object.field("description"));
  write_text(project.name, object.field("name"));
  write_optional_text(project.owner, object.field("owner"));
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
  write_unsigned(bundle.bundle_version, object.field("bundle_version"));
  write_map(bundle.connections, object.field("connections"), write_connection);
  std::string& epoch = object.field("generated_at_epoch");
  if (bundle.generated_at_epoch) {
    write_unsigned(*bundle.generated_at_epoch, epoch);
  } else {
    epoch += "null";
  }
  write_map(bundle.join_graph, object.field("join_graph"), write_text_list);
  write_project(bundle.project, object.field("project"));
  write_unsigned(bundle.spec_version, object.field("spec_version"));
  write_map(bundle.tables, object.field("tables"), write_model);
  write_text(bundle.tool_version, object.field("tool_version"));
}

}  // namespace tarvex

#include "core/model_json.hpp"

#include <charconv>
#include <cstdint>
#include <utility>

#include "core/yaml_scalar.hpp"

namespace tarvex {
namespace {

json::Value optional_text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return json::Value(*text);
}

json::Value text_list(const std::vector<std::string>& texts) {
  json::Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) array.emplace_back(text);
  return array;
}

template <typename Record>
json::Value record_list(const std::vector<Record>& records) {
  json::Array array;
  array.reserve(records.size());
  for (const Record& record : records) array.push_back(to_json(record));
  return array;
}

template <typename Record>
json::Value optional_record(const std::optional<Record>& record) {
  if (!record) return nullptr;
  return to_json(*record);
}

// Builds one object; should keys come out of order, finish() sorts them.
class ObjectBuilder {
 public:
  explicit ObjectBuilder(std::size_t keys) { object_.reserve(keys); }
  ObjectBuilder& add(std::string_view key, json::Value value) {
    object_.append(std::string(key), std::move(value));
    return *this;
  }
  json::Value done() {
    object_.finish();
    return std::move(object_);
  }

 private:
  json::Object object_;
};

constexpr std::string_view kGrainExpectation =
    "expected one of `hour`, `day`, `week`, `month`, `quarter`, `year`";

template <typename Integer>
std::string integer_found(Integer n) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  std::string text = "integer `";
  text.append(buffer, result.ptr);
  text += '`';
  return text;
}

}  // namespace

// Each writer appends its keys in byte order, the order the object keeps
// anyway, so finishing an object never has to sort it. (Declared order is the
// order of the record's members in core/model.hpp.)

json::Value to_json(const Deprecation& deprecation) {
  return ObjectBuilder(2)
      .add("note", deprecation.note)
      .add("replaced_by", optional_text(deprecation.replaced_by))
      .done();
}

json::Value to_json(const Source& source) {
  return ObjectBuilder(5)
      .add("connection", optional_text(source.connection))
      .add("format", name(source.format))
      .add("location", optional_text(source.location))
      .add("relation", optional_text(source.relation))
      .add("schema", optional_text(source.schema))
      .done();
}

json::Value to_json(const Table& table) {
  return ObjectBuilder(7)
      .add("deprecation", optional_record(table.deprecation))
      .add("description", optional_text(table.description))
      .add("grain", optional_text(table.grain))
      .add("name", table.name)
      .add("owner", optional_text(table.owner))
      .add("status", name(table.status))
      .add("tags", text_list(table.tags))
      .done();
}

json::Value to_json(const Column& column) {
  return ObjectBuilder(8)
      .add("classification", name(column.classification))
      .add("deprecated", optional_record(column.deprecated))
      .add("description", optional_text(column.description))
      .add("name", column.name)
      .add("primary_key", column.primary_key)
      .add("synonyms", text_list(column.synonyms))
      .add("time_dimension", column.time_dimension)
      .add("type", column.type)
      .done();
}

json::Value to_json(const Metric& metric) {
  json::Array grains;
  grains.reserve(metric.valid_grains.size());
  for (TimeGrain grain : metric.valid_grains) grains.emplace_back(name(grain));
  return ObjectBuilder(9)
      .add("context", optional_text(metric.context))
      .add("deprecated", optional_record(metric.deprecated))
      .add("description", optional_text(metric.description))
      .add("example_queries", text_list(metric.example_queries))
      .add("expr", metric.expr)
      .add("filters", text_list(metric.filters))
      .add("name", metric.name)
      .add("time_dimension", optional_text(metric.time_dimension))
      .add("valid_grains", std::move(grains))
      .done();
}

json::Value to_json(const JoinColumns& columns) {
  return ObjectBuilder(2).add("local", columns.local).add("remote", columns.remote).done();
}

json::Value to_json(const Relationship& relationship) {
  return ObjectBuilder(4)
      .add("columns", optional_record(relationship.columns))
      .add("on", optional_text(relationship.on))
      .add("to", relationship.to)
      .add("type", name(relationship.type))
      .done();
}

json::Value to_json(const View& view) {
  return ObjectBuilder(3)
      .add("description", optional_text(view.description))
      .add("name", view.name)
      .add("sql", view.sql)
      .done();
}

json::Value to_json(const Model& model) {
  return ObjectBuilder(8)
      .add("columns", record_list(model.columns))
      .add("context", optional_text(model.context))
      .add("metrics", record_list(model.metrics))
      .add("relationships", record_list(model.relationships))
      .add("source", to_json(model.source))
      .add("table", to_json(model.table))
      .add("version", model.version)
      .add("views", record_list(model.views))
      .done();
}

json::Value to_json(const ProjectInfo& project) {
  return ObjectBuilder(3)
      .add("description", optional_text(project.description))
      .add("name", project.name)
      .add("owner", optional_text(project.owner))
      .done();
}

json::Value to_json(const Connection& connection) {
  return ObjectBuilder(5)
      .add("database", optional_text(connection.database))
      .add("dsn_env", optional_text(connection.dsn_env))
      .add("host", optional_text(connection.host))
      .add("kind", name(connection.kind))
      .add("port", connection.port ? json::Value(*connection.port) : json::Value(nullptr))
      .done();
}

void write_time_grain_json(TimeGrain grain, std::string& out) {
  out += '"';
  out += name(grain);
  out += '"';
}

std::expected<TimeGrain, std::string> time_grain_from_name(std::string_view text) {
  for (std::size_t i = 0; i < kTimeGrainNames.size(); ++i) {
    if (kTimeGrainNames[i] == text) return static_cast<TimeGrain>(i);
  }
  std::string message = "unknown variant `";
  message += text;
  message += "`, ";
  message += kGrainExpectation;
  return std::unexpected(std::move(message));
}

std::expected<TimeGrain, std::string> time_grain_from_json_key(std::string_view key) {
  return time_grain_from_name(key);
}

std::expected<TimeGrain, std::string> time_grain_from_json(const json::Value& value) {
  if (const std::string* text = value.as_string()) return time_grain_from_name(*text);
  if (const json::Object* object = value.as_object()) {
    if (object->size() != 1) return std::unexpected(std::string("invalid value: map, expected map with a single key"));
    const auto& [key, inner] = *object->begin();
    auto grain = time_grain_from_json_key(key);
    if (!grain) return grain;
    if (!inner.is_null()) return std::unexpected("invalid type: " + describe_json_value(inner) + ", expected unit");
    return grain;
  }
  return std::unexpected("invalid type: " + describe_json_value(value) + ", expected string or map");
}

std::string describe_json_value(const json::Value& value) {
  struct Describe {
    std::string operator()(std::nullptr_t) const { return "unit value"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(std::uint64_t n) const { return integer_found(n); }
    std::string operator()(std::int64_t n) const { return integer_found(n); }
    std::string operator()(double d) const { return "floating point `" + yaml::write_float(d) + "`"; }
    std::string operator()(const std::string& s) const {
      std::string text = "string ";
      append_quoted_for_message(text, s);
      return text;
    }
    std::string operator()(const json::Array&) const { return "sequence"; }
    std::string operator()(const json::Object&) const { return "map"; }
  };
  return std::visit(Describe{}, value.storage());
}

}  // namespace tarvex

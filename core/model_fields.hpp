// The JSON members of the model records: each record's keys, in ascending
// byte order, with the member that each one shows. The value-tree writers
// (model_json.cpp) and the direct text writer (bundle_text.cpp) both walk
// these lists, so the two JSON forms name and order their keys from one place.
//
// `visit(key, value)` receives the record's own member: a text, a flag, an
// unsigned number, an enumeration (written by its name), another record, or
// an optional or list of those.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/model.hpp"

namespace tarvex {

// How the writers tell an optional member and a list member apart from the rest.
template <typename T>
inline constexpr bool kIsOptionalField = false;
template <typename T>
inline constexpr bool kIsOptionalField<std::optional<T>> = true;
template <typename T>
inline constexpr bool kIsListField = false;
template <typename T>
inline constexpr bool kIsListField<std::vector<T>> = true;

template <typename Visit>
void for_each_field(const Deprecation& deprecation, Visit&& visit) {
  visit("note", deprecation.note);
  visit("replaced_by", deprecation.replaced_by);
}

template <typename Visit>
void for_each_field(const Source& source, Visit&& visit) {
  visit("connection", source.connection);
  visit("format", source.format);
  visit("location", source.location);
  visit("relation", source.relation);
  visit("schema", source.schema);
}

template <typename Visit>
void for_each_field(const Table& table, Visit&& visit) {
  visit("deprecation", table.deprecation);
  visit("description", table.description);
  visit("grain", table.grain);
  visit("name", table.name);
  visit("owner", table.owner);
  visit("status", table.status);
  visit("tags", table.tags);
}

template <typename Visit>
void for_each_field(const Column& column, Visit&& visit) {
  visit("classification", column.classification);
  visit("deprecated", column.deprecated);
  visit("description", column.description);
  visit("name", column.name);
  visit("primary_key", column.primary_key);
  visit("synonyms", column.synonyms);
  visit("time_dimension", column.time_dimension);
  visit("type", column.type);
}

template <typename Visit>
void for_each_field(const Metric& metric, Visit&& visit) {
  visit("context", metric.context);
  visit("deprecated", metric.deprecated);
  visit("description", metric.description);
  visit("example_queries", metric.example_queries);
  visit("expr", metric.expr);
  visit("filters", metric.filters);
  visit("name", metric.name);
  visit("time_dimension", metric.time_dimension);
  visit("valid_grains", metric.valid_grains);
}

template <typename Visit>
void for_each_field(const JoinColumns& columns, Visit&& visit) {
  visit("local", columns.local);
  visit("remote", columns.remote);
}

template <typename Visit>
void for_each_field(const Relationship& relationship, Visit&& visit) {
  visit("columns", relationship.columns);
  visit("on", relationship.on);
  visit("to", relationship.to);
  visit("type", relationship.type);
}

template <typename Visit>
void for_each_field(const View& view, Visit&& visit) {
  visit("description", view.description);
  visit("name", view.name);
  visit("sql", view.sql);
}

template <typename Visit>
void for_each_field(const Model& model, Visit&& visit) {
  visit("columns", model.columns);
  visit("context", model.context);
  visit("metrics", model.metrics);
  visit("relationships", model.relationships);
  visit("source", model.source);
  visit("table", model.table);
  visit("version", model.version);
  visit("views", model.views);
}

template <typename Visit>
void for_each_field(const ProjectInfo& project, Visit&& visit) {
  visit("description", project.description);
  visit("name", project.name);
  visit("owner", project.owner);
}

template <typename Visit>
void for_each_field(const Connection& connection, Visit&& visit) {
  visit("database", connection.database);
  visit("dsn_env", connection.dsn_env);
  visit("host", connection.host);
  visit("kind", connection.kind);
  visit("port", connection.port);
}

}  // namespace tarvex

#include "core/records/model_json.hpp"

#include <type_traits>
#include <utility>

#include "core/records/json_record.hpp"

namespace tarvex {
namespace {

template <typename Record>
json::Value record_json(const Record& record);

template <typename T>
json::Value field_json(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return json::Value(name(value));
  } else if constexpr (kIsOptional<T>) {
    if (!value) return nullptr;
    return field_json(*value);
  } else if constexpr (kIsList<T>) {
    json::Array array;
    array.reserve(value.size());
    for (const auto& item : value) array.push_back(field_json(item));
    return array;
  } else if constexpr (std::is_class_v<T> && !kIsText<T>) {
    return record_json(value);
  } else {
    return json::Value(value);
  }
}

// The keys arrive in byte order, the order the object keeps anyway, so
// finishing it never has to sort.
template <typename Record>
json::Value record_json(const Record& record) {
  json::Object object;
  object.reserve(kFieldCount<Record>);
  for_each_field_by_key<Record>(
      [&](const auto& field) { object.append(std::string(field.key), field_json(record.*field.member)); });
  object.finish();
  return object;
}

}  // namespace

json::Value to_json(const Deprecation& deprecation) {
  return record_json(deprecation);
}
json::Value to_json(const Source& source) {
  return record_json(source);
}
json::Value to_json(const Table& table) {
  return record_json(table);
}
json::Value to_json(const Column& column) {
  return record_json(column);
}
json::Value to_json(const Metric& metric) {
  return record_json(metric);
}
json::Value to_json(const JoinColumns& columns) {
  return record_json(columns);
}
json::Value to_json(const Relationship& relationship) {
  return record_json(relationship);
}
json::Value to_json(const View& view) {
  return record_json(view);
}
json::Value to_json(const Model& model) {
  return record_json(model);
}
json::Value to_json(const ProjectInfo& project) {
  return record_json(project);
}
json::Value to_json(const Connection& connection) {
  return record_json(connection);
}

void write_time_grain_json(TimeGrain grain, std::string& out) {
  out += '"';
  out += name(grain);
  out += '"';
}

std::expected<TimeGrain, std::string> time_grain_from_name(std::string_view text) {
  return json_record::enum_from_name<TimeGrain>(text);
}

std::expected<TimeGrain, std::string> time_grain_from_json_key(std::string_view key) {
  return time_grain_from_name(key);
}

std::expected<TimeGrain, std::string> time_grain_from_json(const json::Value& value) {
  return json_record::enum_from_json<TimeGrain>(value);
}

}  // namespace tarvex

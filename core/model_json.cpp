#include "core/model_json.hpp"

#include <charconv>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/model_fields.hpp"
#include "core/yaml_scalar.hpp"

namespace tarvex {
namespace {

template <typename Record>
json::Value record_json(const Record& record);

template <typename T>
json::Value field_json(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return json::Value(name(value));
  } else if constexpr (kIsOptionalField<T>) {
    if (!value) return nullptr;
    return field_json(*value);
  } else if constexpr (kIsListField<T>) {
    json::Array array;
    array.reserve(value.size());
    for (const auto& item : value) array.push_back(field_json(item));
    return array;
  } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
    return record_json(value);
  } else {
    return json::Value(value);
  }
}

// The keys arrive in byte order, the order the object keeps anyway, so
// finishing it never has to sort.
template <typename Record>
json::Value record_json(const Record& record) {
  std::size_t keys = 0;
  for_each_field(record, [&keys](std::string_view, const auto&) { ++keys; });
  json::Object object;
  object.reserve(keys);
  for_each_field(record, [&object](std::string_view key, const auto& value) {
    object.append(std::string(key), field_json(value));
  });
  object.finish();
  return object;
}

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

json::Value to_json(const Deprecation& deprecation) { return record_json(deprecation); }
json::Value to_json(const Source& source) { return record_json(source); }
json::Value to_json(const Table& table) { return record_json(table); }
json::Value to_json(const Column& column) { return record_json(column); }
json::Value to_json(const Metric& metric) { return record_json(metric); }
json::Value to_json(const JoinColumns& columns) { return record_json(columns); }
json::Value to_json(const Relationship& relationship) { return record_json(relationship); }
json::Value to_json(const View& view) { return record_json(view); }
json::Value to_json(const Model& model) { return record_json(model); }
json::Value to_json(const ProjectInfo& project) { return record_json(project); }
json::Value to_json(const Connection& connection) { return record_json(connection); }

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

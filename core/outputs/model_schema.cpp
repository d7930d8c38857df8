// The model-file schema is built from the records' field tables (core/records/model.hpp):
// a field's schema form follows from its member's type, its "description"
// and whether it is required come from its row, and its "default" is the
// JSON form of the value that the record's default constructor gives it.
#include "core/outputs/model_schema.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/records/model.hpp"
#include "core/text/invariant.hpp"

namespace tarvex {

namespace {

constexpr std::string_view kMetaSchema = "http://json-schema.org/draft-07/schema#";
constexpr std::string_view kDefinitionPrefix = "#/definitions/";

json::Object type_only(std::string_view type) {
  json::Object object;
  object.insert("type", type);
  return object;
}

// The default of a field that has one, in its JSON form.
template <class T>
json::Value default_json(const T& value) {
  if constexpr (kIsOptional<T>) {
    require(!value.has_value(), "schema serializes: an optional field defaults to absent");
    return nullptr;
  } else if constexpr (kIsList<T>) {
    require(value.empty(), "schema serializes: a list field defaults to empty");
    return json::Array{};
  } else if constexpr (std::is_enum_v<T>) {
    return json::Value(name(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return json::Value(value);
  } else {
    internal_failure("schema serializes: only lists, flags and enumerations have defaults");
  }
}

// Builds record schemas and collects the definitions they refer to; each
// type is defined once, on its first reference.
class SchemaBuilder {
 public:
  template <class Record>
  json::Object record() {
    json::Object schema;
    json::Object properties;
    std::vector<std::string_view> required;
    const Record defaults{};
    for_each_field<Record>([&](const auto& field) {
      properties.insert(std::string(field.key), property(field, defaults.*field.member));
      if (field.presence == Presence::Required) required.push_back(field.key);
    });
    std::sort(required.begin(), required.end());
    require(!required.empty(), "schema serializes: every record of a model file has a required field");
    json::Array required_array;
    for (std::string_view name : required) required_array.emplace_back(name);

    schema.insert("type", "object");
    schema.insert("required", std::move(required_array));
    schema.insert("properties", std::move(properties));
    schema.insert("additionalProperties", false);
    if (!RecordFields<Record>::description.empty()) schema.insert("description", RecordFields<Record>::description);
    return schema;
  }

  json::Object take_definitions() { return std::move(definitions_); }

 private:
  json::Object definitions_;

  // {"$ref": "#/definitions/T"}, storing T's schema on first use.
  template <class T>
  json::Object reference() {
    std::string_view type;
    if constexpr (std::is_enum_v<T>) {
      type = EnumNames<T>::name;
    } else {
      type = RecordFields<T>::name;
    }
    if (definitions_.find(type) == nullptr) definitions_.insert(std::string(type), define<T>());
    json::Object ref;
    ref.insert("$ref", std::string(kDefinitionPrefix) + std::string(type));
    return ref;
  }

  template <class T>
  json::Object define() {
    if constexpr (std::is_enum_v<T>) {
      json::Array values;
      for (std::string_view value : kEnumNames<T>) values.emplace_back(value);
      json::Object schema;
      schema.insert("type", "string");
      schema.insert("enum", std::move(values));
      return schema;
    } else {
      return record<T>();
    }
  }

  // The schema form of a value of type T.
  template <class T>
  json::Object form() {
    if constexpr (kIsText<T>) {
      return type_only("string");
    } else if constexpr (std::is_same_v<T, bool>) {
      return type_only("boolean");
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      json::Object schema = type_only("integer");
      schema.insert("format", "uint32");
      schema.insert("minimum", 0.0);
      return schema;
    } else if constexpr (kIsList<T>) {
      json::Object schema = type_only("array");
      schema.insert("items", form<typename T::value_type>());
      return schema;
    } else if constexpr (kIsOptional<T>) {
      // Null allowed: beside the inner "type", or as an "anyOf" with a
      // reference, which has no "type".
      json::Object inner = form<typename T::value_type>();
      if (const json::Value* type = inner.find("type")) {
        inner.insert("type", json::Array{*type, "null"});
        return inner;
      }
      json::Object schema;
      schema.insert("anyOf", json::Array{std::move(inner), type_only("null")});
      return schema;
    } else {
      return reference<T>();
    }
  }

  template <class Field, class T>
  json::Value property(const Field& field, const T& default_value) {
    json::Object schema = form<T>();
    json::Object extra;
    if (!field.description.empty()) extra.insert("description", field.description);
    if (field.presence != Presence::Required) extra.insert("default", default_json(default_value));
    if (extra.empty()) return schema;
    // "$ref" stands alone in its object; with keys beside it, the reference
    // moves into "allOf".
    if (schema.find("$ref") != nullptr) {
      json::Object wrapped;
      wrapped.insert("allOf", json::Array{std::move(schema)});
      schema = std::move(wrapped);
    }
    for (const auto& [key, value] : extra) schema.insert(key, value);
    return schema;
  }
};

}  // namespace

json::Value build_model_schema() {
  SchemaBuilder builder;
  json::Object root = builder.record<Model>();
  root.insert("title", "Model");
  root.insert("$schema", kMetaSchema);
  root.insert("definitions", builder.take_definitions());
  return root;
}

}  // namespace tarvex

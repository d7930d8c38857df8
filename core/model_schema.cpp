// The model-file schema is written down here as tables, one row per field in
// declared order; the builder turns a row into its property schema. The
// document is a fixed one, so nothing here reads the records themselves.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/invariant.hpp"
#include "core/model.hpp"
#include "core/model_schema.hpp"

namespace tarvex {

namespace {

enum class Form {
  Text,          // required text
  OptionalText,  // text or null, default null
  Flag,          // boolean, default false
  Uint32,        // required unsigned 32-bit integer
  TextList,      // list of texts, default []
  Ref,           // required record or enumeration, or one with `default_name`
  OptionalRef,   // record or null, default null
  RefList,       // list of records or enumeration values, default []
};

struct FieldSpec {
  std::string_view name;
  Form form;
  std::string_view type = {};          // the definition that a reference names
  std::string_view description = {};   // none when empty
  std::string_view default_name = {};  // enumeration value a Ref defaults to
};

struct RecordSpec {
  std::string_view name;
  std::string_view description;  // none when empty
  std::span<const FieldSpec> fields;
};

struct EnumSpec {
  std::string_view name;
  std::span<const std::string_view> values;
};

constexpr FieldSpec kModelFields[] = {
    {"version", Form::Uint32, {}, "Model file format version."},
    {"source", Form::Ref, "Source"},
    {"table", Form::Ref, "Table"},
    {"columns", Form::RefList, "Column"},
    {"metrics", Form::RefList, "Metric"},
    {"relationships", Form::RefList, "Relationship"},
    {"views", Form::RefList, "View"},
    {"context", Form::OptionalText, {},
     "Free-text business context aimed at AI agents: caveats, history, what this data is and is not good for."},
};

constexpr FieldSpec kTableFields[] = {
    {"name", Form::Text},
    {"description", Form::OptionalText},
    {"grain", Form::OptionalText, {}, "What one row represents, e.g. \"one order line item\"."},
    {"owner", Form::OptionalText},
    {"status", Form::Ref, "Status", {}, kStatusNames[static_cast<std::size_t>(Status::Experimental)]},
    {"deprecation", Form::OptionalRef, "Deprecation", "Required when status is `deprecated`."},
    {"tags", Form::TextList},
};

constexpr FieldSpec kColumnFields[] = {
    {"name", Form::Text},
    {"type", Form::Text, {},
     "Arrow-style type name: int8..int64, uint8..uint64, float32, float64, decimal(p,s), string, bool, date, "
     "timestamp, time, binary."},
    {"description", Form::OptionalText},
    {"classification", Form::Ref, "Classification", {},
     kClassificationNames[static_cast<std::size_t>(Classification::Internal)]},
    {"synonyms", Form::TextList},
    {"primary_key", Form::Flag},
    {"time_dimension", Form::Flag, {}, "Marks the column agents should treat as the default time axis."},
    {"deprecated", Form::OptionalRef, "Deprecation"},
};

constexpr FieldSpec kMetricFields[] = {
    {"name", Form::Text},
    {"expr", Form::Text, {},
     "SQL aggregate expression over this table's columns, e.g. `SUM(amount)` or `SUM(amount) / "
     "COUNT(DISTINCT order_id)` for ratios."},
    {"description", Form::OptionalText},
    {"context", Form::OptionalText, {}, "Agent-facing context: pitfalls, valid comparisons, what to watch for."},
    {"example_queries", Form::TextList, {},
     "Natural-language questions this metric answers; few-shot fuel for agents."},
    {"filters", Form::TextList, {}, "SQL boolean expressions always applied when computing this metric."},
    {"time_dimension", Form::OptionalText, {},
     "Column to use as the time axis; defaults to the table's time dimension."},
    {"valid_grains", Form::RefList, "TimeGrain", "Grains at which this metric is meaningful. Empty = all grains."},
    {"deprecated", Form::OptionalRef, "Deprecation"},
};

constexpr FieldSpec kSourceFields[] = {
    {"format", Form::Ref, "SourceFormat"},
    {"location", Form::OptionalText, {}, "URI for file-based formats (s3://, gs://, abfss://, file paths)."},
    {"connection", Form::OptionalText, {}, "Name of a connection from the manifest, for database formats."},
    {"schema", Form::OptionalText, {}, "Database schema (database formats only)."},
    {"relation", Form::OptionalText, {}, "Physical relation name if it differs from `table.name`."},
};

constexpr FieldSpec kRelationshipFields[] = {
    {"to", Form::Text, {}, "Target table name (must exist in the project)."},
    {"type", Form::Ref, "Cardinality"},
    {"on", Form::OptionalText, {}, "Join column when it has the same name on both sides."},
    {"columns", Form::OptionalRef, "JoinColumns", "Explicit column pair when names differ."},
};

constexpr FieldSpec kJoinColumnsFields[] = {
    {"local", Form::Text},
    {"remote", Form::Text},
};

constexpr FieldSpec kViewFields[] = {
    {"name", Form::Text},
    {"description", Form::OptionalText},
    {"sql", Form::Text},
};

constexpr FieldSpec kDeprecationFields[] = {
    {"note", Form::Text},
    {"replaced_by", Form::OptionalText},
};

constexpr RecordSpec kModelRecord{"Model", "One model file: a single table with its semantics.", kModelFields};

constexpr RecordSpec kRecords[] = {
    {"Table", {}, kTableFields},
    {"Column", {}, kColumnFields},
    {"Metric", {}, kMetricFields},
    {"Source", "Where and in what physical format the data lives.", kSourceFields},
    {"Relationship", {}, kRelationshipFields},
    {"JoinColumns", {}, kJoinColumnsFields},
    {"View", "A named, reusable SQL view over the project's tables.", kViewFields},
    {"Deprecation", {}, kDeprecationFields},
};

constexpr EnumSpec kEnums[] = {
    {"Status", kStatusNames},
    {"Classification", kClassificationNames},
    {"TimeGrain", kTimeGrainNames},
    {"Cardinality", kCardinalityNames},
    {"SourceFormat", kSourceFormatNames},
};

constexpr std::string_view kMetaSchema = "http://json-schema.org/draft-07/schema#";
constexpr std::string_view kDefinitionPrefix = "#/definitions/";

bool is_required(const FieldSpec& field) {
  switch (field.form) {
    case Form::Text:
    case Form::Uint32: return true;
    case Form::Ref: return field.default_name.empty();
    default: return false;
  }
}

json::Value type_only(std::string_view type) {
  json::Object object;
  object.insert("type", type);
  return object;
}

json::Value text_or_null() { return json::Array{"string", "null"}; }

// Builds record schemas and collects the definitions they refer to; each
// type is defined once, on its first reference.
class SchemaBuilder {
 public:
  json::Object record(const RecordSpec& spec) {
    json::Object schema;
    json::Object properties;
    std::vector<std::string_view> required;
    for (const FieldSpec& field : spec.fields) {
      properties.insert(std::string(field.name), property(field));
      if (is_required(field)) required.push_back(field.name);
    }
    std::sort(required.begin(), required.end());
    require(!required.empty(), "schema serializes: every record of a model file has a required field");
    json::Array required_array;
    for (std::string_view name : required) required_array.emplace_back(name);

    schema.insert("type", "object");
    schema.insert("required", std::move(required_array));
    schema.insert("properties", std::move(properties));
    schema.insert("additionalProperties", false);
    if (!spec.description.empty()) schema.insert("description", spec.description);
    return schema;
  }

  json::Object take_definitions() { return std::move(definitions_); }

 private:
  json::Object definitions_;

  // {"$ref": "#/definitions/T"}, storing T's schema on first use.
  json::Value reference(std::string_view type) {
    if (definitions_.find(type) == nullptr) definitions_.insert(std::string(type), define(type));
    json::Object ref;
    ref.insert("$ref", std::string(kDefinitionPrefix) + std::string(type));
    return ref;
  }

  json::Value define(std::string_view type) {
    for (const EnumSpec& spec : kEnums) {
      if (spec.name != type) continue;
      json::Array values;
      for (std::string_view value : spec.values) values.emplace_back(value);
      json::Object schema;
      schema.insert("type", "string");
      schema.insert("enum", std::move(values));
      return schema;
    }
    for (const RecordSpec& spec : kRecords) {
      if (spec.name == type) return record(spec);
    }
    internal_failure("schema serializes: no definition for type " + std::string(type));
  }

  json::Value property(const FieldSpec& field) {
    json::Object schema;
    switch (field.form) {
      case Form::Text: schema.insert("type", "string"); break;
      case Form::OptionalText:
        schema.insert("type", text_or_null());
        schema.insert("default", nullptr);
        break;
      case Form::Flag:
        schema.insert("type", "boolean");
        schema.insert("default", false);
        break;
      case Form::Uint32:
        schema.insert("type", "integer");
        schema.insert("format", "uint32");
        schema.insert("minimum", 0.0);
        break;
      case Form::TextList:
        schema.insert("type", "array");
        schema.insert("items", type_only("string"));
        schema.insert("default", json::Array{});
        break;
      case Form::RefList:
        schema.insert("type", "array");
        schema.insert("items", reference(field.type));
        schema.insert("default", json::Array{});
        break;
      case Form::OptionalRef:
        schema.insert("anyOf", json::Array{reference(field.type), type_only("null")});
        schema.insert("default", nullptr);
        break;
      case Form::Ref:
        // "$ref" stands alone in its object; with keys beside it, the
        // reference moves into "allOf".
        if (field.description.empty() && field.default_name.empty()) return reference(field.type);
        schema.insert("allOf", json::Array{reference(field.type)});
        if (!field.default_name.empty()) schema.insert("default", field.default_name);
        break;
    }
    if (!field.description.empty()) schema.insert("description", field.description);
    return schema;
  }
};

}  // namespace

json::Value build_model_schema() {
  SchemaBuilder builder;
  json::Object root = builder.record(kModelRecord);
  root.insert("title", "Model");
  root.insert("$schema", kMetaSchema);
  root.insert("definitions", builder.take_definitions());
  return root;
}

}  // namespace tarvex

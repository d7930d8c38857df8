#include "core/outputs/model_schema.hpp"

#include <gtest/gtest.h>

#include "core/json/json_value.hpp"

namespace json = tarvex::json;

namespace {

const json::Value& at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const json::Value* current = &value;
  for (std::string_view key : path) {
    const json::Object* object = current->as_object();
    if (object == nullptr || object->find(key) == nullptr) {
      ADD_FAILURE() << "no key " << key;
      static const json::Value none;
      return none;
    }
    current = object->find(key);
  }
  return *current;
}

std::string text_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  return json::to_string(at(value, path));
}

std::vector<std::string> keys(const json::Value& value) {
  std::vector<std::string> names;
  if (const json::Object* object = value.as_object()) {
    for (const auto& entry : *object) names.push_back(entry.first);
  }
  return names;
}

class ModelSchema : public ::testing::Test {
 protected:
  const json::Value schema = tarvex::build_model_schema();
};

TEST_F(ModelSchema, Root) {
  EXPECT_EQ(keys(schema), (std::vector<std::string>{"$schema", "additionalProperties", "definitions", "description",
                                                    "properties", "required", "title", "type"}));
  EXPECT_EQ(text_at(schema, {"$schema"}), R"("http://json-schema.org/draft-07/schema#")");
  EXPECT_EQ(text_at(schema, {"title"}), R"("Model")");
  EXPECT_EQ(text_at(schema, {"description"}), R"("One model file: a single table with its semantics.")");
  EXPECT_EQ(text_at(schema, {"required"}), R"(["source","table","version"])");
  EXPECT_EQ(text_at(schema, {"additionalProperties"}), "false");
  EXPECT_EQ(keys(at(schema, {"properties"})),
            (std::vector<std::string>{"columns", "context", "metrics", "relationships", "source", "table", "version",
                                      "views"}));
  EXPECT_EQ(text_at(schema, {"properties", "version"}),
            R"({"description":"Model file format version.","format":"uint32","minimum":0.0,"type":"integer"})");
  EXPECT_EQ(text_at(schema, {"properties", "source"}), R"({"$ref":"#/definitions/Source"})");
  EXPECT_EQ(text_at(schema, {"properties", "columns"}),
            R"({"default":[],"items":{"$ref":"#/definitions/Column"},"type":"array"})");
}

TEST_F(ModelSchema, DefinitionsHoldEveryTypeOnce) {
  EXPECT_EQ(
      keys(at(schema, {"definitions"})),
      (std::vector<std::string>{"Cardinality", "Classification", "Column", "Deprecation", "JoinColumns", "Metric",
                                "Relationship", "Source", "SourceFormat", "Status", "Table", "TimeGrain", "View"}));
}

TEST_F(ModelSchema, RelationshipInFull) {
  EXPECT_EQ(text_at(schema, {"definitions", "Relationship"}),
            R"({"additionalProperties":false,"properties":{"columns":{"anyOf":[{"$ref":"#/definitions/JoinColumns"},)"
            R"({"type":"null"}],"default":null,"description":"Explicit column pair when names differ."},"on":)"
            R"({"default":null,"description":"Join column when it has the same name on both sides.","type":["string",)"
            R"("null"]},"to":{"description":"Target table name (must exist in the project).","type":"string"},"type":)"
            R"({"$ref":"#/definitions/Cardinality"}},"required":["to","type"],"type":"object"})");
}

TEST_F(ModelSchema, ReferencesWithADefaultMoveIntoAllOf) {
  EXPECT_EQ(text_at(schema, {"definitions", "Table", "properties", "status"}),
            R"({"allOf":[{"$ref":"#/definitions/Status"}],"default":"experimental"})");
  EXPECT_EQ(text_at(schema, {"definitions", "Column", "properties", "classification"}),
            R"({"allOf":[{"$ref":"#/definitions/Classification"}],"default":"internal"})");
  EXPECT_EQ(text_at(schema, {"definitions", "Table", "properties", "deprecation"}),
            R"({"anyOf":[{"$ref":"#/definitions/Deprecation"},{"type":"null"}],"default":null,)"
            R"("description":"Required when status is `deprecated`."})");
}

TEST_F(ModelSchema, RecordsAndEnumerations) {
  EXPECT_EQ(text_at(schema, {"definitions", "Metric", "required"}), R"(["expr","name"])");
  EXPECT_EQ(text_at(schema, {"definitions", "Metric", "properties", "valid_grains"}),
            R"({"default":[],"description":"Grains at which this metric is meaningful. Empty = all grains.",)"
            R"("items":{"$ref":"#/definitions/TimeGrain"},"type":"array"})");
  EXPECT_EQ(text_at(schema, {"definitions", "Table", "properties", "grain"}),
            R"({"default":null,"description":"What one row represents, e.g. \"one order line item\".",)"
            R"("type":["string","null"]})");
  EXPECT_EQ(text_at(schema, {"definitions", "Table", "properties", "tags"}),
            R"({"default":[],"items":{"type":"string"},"type":"array"})");
  EXPECT_EQ(text_at(schema, {"definitions", "Column", "properties", "primary_key"}),
            R"({"default":false,"type":"boolean"})");
  EXPECT_EQ(text_at(schema, {"definitions", "Column", "required"}), R"(["name","type"])");
  EXPECT_EQ(text_at(schema, {"definitions", "Source", "description"}),
            R"("Where and in what physical format the data lives.")");
  EXPECT_EQ(text_at(schema, {"definitions", "View"}),
            R"({"additionalProperties":false,"description":"A named, reusable SQL view over the project's tables.",)"
            R"("properties":{"description":{"default":null,"type":["string","null"]},"name":{"type":"string"},)"
            R"("sql":{"type":"string"}},"required":["name","sql"],"type":"object"})");
  EXPECT_EQ(text_at(schema, {"definitions", "Deprecation"}),
            R"({"additionalProperties":false,"properties":{"note":{"type":"string"},"replaced_by":{"default":null,)"
            R"("type":["string","null"]}},"required":["note"],"type":"object"})");
  EXPECT_EQ(text_at(schema, {"definitions", "TimeGrain"}),
            R"({"enum":["hour","day","week","month","quarter","year"],"type":"string"})");
  EXPECT_EQ(text_at(schema, {"definitions", "SourceFormat", "enum"}),
            R"(["delta","iceberg","parquet","csv","txt","json","postgres","mysql","snowflake","bigquery",)"
            R"("databricks","sqlserver","duckdb"])");
}

TEST_F(ModelSchema, EveryCallBuildsTheSameDocument) {
  EXPECT_EQ(tarvex::build_model_schema(), schema);
  EXPECT_EQ(tarvex::model_json_schema(), schema);
}

}  // namespace

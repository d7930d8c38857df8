// Reading the manifest: what loads, and the exact text of every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records/model_yaml.hpp"

namespace tarvex {
namespace {

constexpr std::string_view kBase = "tarvex: 1\nproject: {name: p}\nmodels: ['models/*.yml']\n";

std::string with_base(std::string_view rest) {
  return std::string(kBase) + std::string(rest);
}

std::string error_of(std::string_view text) {
  auto manifest = read_manifest(text);
  if (manifest) return "(loaded)";
  return manifest.error().message;
}

Manifest loaded(std::string_view text) {
  auto manifest = read_manifest(text);
  EXPECT_TRUE(manifest.has_value()) << manifest.error().message;
  return manifest ? *std::move(manifest) : Manifest{};
}

constexpr std::string_view kKinds =
    "one of `postgres`, `mysql`, `snowflake`, `bigquery`, `databricks`, `sqlserver`, `duckdb`";

struct ErrorCase {
  std::string name;
  std::string yaml;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ManifestErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ManifestErrorTest, Message) {
  EXPECT_EQ(error_of(GetParam().yaml), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestErrorTest,
    testing::Values(
        ErrorCase{"zero_bytes", "", "missing field `tarvex`"},
        ErrorCase{"only_document_start", "---\n", "missing field `tarvex` at line 2 column 1"},
        ErrorCase{"a_list", "- a\n", "invalid type: sequence, expected struct Manifest"},
        ErrorCase{"quoted_empty", "\"\"", "invalid type: string \"\", expected struct Manifest"},
        ErrorCase{"undeclared_key", "tarvex: 1\nname: p\n",
                  "unknown field `name`, expected one of `tarvex`, `project`, `models`, `connections` at line 2 "
                  "column 1"},
        ErrorCase{"undeclared_key_wins_over_spec_version", "tarvex: 2\nextra: 1\n",
                  "unknown field `extra`, expected one of `tarvex`, `project`, `models`, `connections` at line 2 "
                  "column 1"},
        ErrorCase{"duplicate_key", "tarvex: 1\ntarvex: 1\n", "duplicate field `tarvex`"},
        ErrorCase{"missing_project_and_models", "tarvex: 1\n", "missing field `project`"},
        ErrorCase{"missing_everything", "connections: {}\n", "missing field `tarvex`"},
        ErrorCase{"missing_models", "tarvex: 1\nproject: {name: p}\n", "missing field `models`"},
        ErrorCase{"project_with_no_value", "tarvex: 1\nproject:\nmodels: []\n",
                  "project: missing field `name` at line 2 column 9"},
        ErrorCase{"project_null", "tarvex: 1\nproject: null\nmodels: []\n",
                  "project: invalid type: unit value, expected struct ProjectInfo at line 2 column 10"},
        ErrorCase{"project_undeclared_key", "tarvex: 1\nproject: {name: p, team: x}\n",
                  "project: unknown field `team`, expected one of `name`, `description`, `owner` at line 2 column 20"},
        ErrorCase{"project_key_not_a_scalar", "tarvex: 1\nproject: {[a]: p}\n",
                  "project: invalid type: sequence, expected field identifier at line 2 column 11"},
        ErrorCase{"models_a_text", "tarvex: 1\nproject: {name: p}\nmodels: '*.yml'\n",
                  "models: invalid type: string \"*.yml\", expected a sequence at line 3 column 9"},
        ErrorCase{"model_pattern_a_map", "tarvex: 1\nproject: {name: p}\nmodels: [{a: b}]\n",
                  "models[0]: invalid type: map, expected a string at line 3 column 10"},
        ErrorCase{"spec_version_negative", "tarvex: -1\n",
                  "tarvex: invalid type: integer `-1`, expected u32 at line 1 column 9"},
        ErrorCase{"connections_a_list", with_base("connections: []\n"),
                  "connections: invalid type: sequence, expected a map at line 4 column 14"},
        ErrorCase{"connections_quoted_empty", with_base("connections: ''\n"),
                  "connections: invalid type: string \"\", expected a map at line 4 column 14"},
        ErrorCase{"connections_null", with_base("connections: null\n"),
                  "connections: invalid type: unit value, expected a map at line 4 column 14"},
        ErrorCase{"connections_tilde", with_base("connections: ~\n"),
                  "connections: invalid type: unit value, expected a map at line 4 column 14"},
        ErrorCase{"connection_name_not_a_scalar", with_base("connections:\n  [a]: {kind: duckdb}\n"),
                  "connections: invalid type: sequence, expected a string at line 5 column 3"},
        ErrorCase{"connection_name_not_a_scalar_before_a_syntax_error", with_base("connections: {[a"),
                  "connections: invalid type: sequence, expected a string at line 4 column 15"},
        ErrorCase{"connection_value_of_the_wrong_kind_before_a_syntax_error", with_base("connections: {wh: [a"),
                  "connections.wh: invalid type: sequence, expected struct Connection at line 4 column 19"},
        ErrorCase{"connection_cut_by_a_syntax_error", with_base("connections: {wh: {kind: duckdb"),
                  "did not find expected ',' or '}' at line 5 column 1, while parsing a flow mapping at line 4 "
                  "column 19"},
        ErrorCase{"kind_display_name", with_base("connections:\n  wh: {kind: Postgres}\n"),
                  "connections.wh.kind: unknown variant `Postgres`, expected " + std::string(kKinds) +
                      " at line 5 column 14"},
        ErrorCase{"kind_with_no_value", with_base("connections:\n  wh:\n    kind:\n"),
                  "connections.wh.kind: unknown variant ``, expected " + std::string(kKinds) + " at line 6 column 10"},
        ErrorCase{"kind_a_map", with_base("connections:\n  wh: {kind: {a: b}}\n"),
                  "connections.wh.kind: invalid type: map, expected a YAML tag starting with '!' at line 5 column 14"},
        ErrorCase{"entry_with_no_value", with_base("connections:\n  wh:\n"),
                  "connections.wh: missing field `kind` at line 5 column 6"},
        ErrorCase{"entry_a_list", with_base("connections:\n  wh: [a]\n"),
                  "connections.wh: invalid type: sequence, expected struct Connection at line 5 column 7"},
        ErrorCase{"entry_missing_kind", with_base("connections:\n  wh: {host: h}\n"),
                  "connections.wh: missing field `kind` at line 5 column 7"},
        ErrorCase{"entry_undeclared_key", with_base("connections:\n  wh:\n    kind: duckdb\n    user: u\n"),
                  "connections.wh: unknown field `user`, expected one of `kind`, `dsn_env`, `host`, `port`, "
                  "`database` at line 7 column 5"},
        ErrorCase{"port_out_of_range", with_base("connections:\n  wh:\n    kind: postgres\n    port: 70000\n"),
                  "connections.wh.port: invalid value: integer `70000`, expected u16 at line 7 column 11"},
        ErrorCase{"port_negative", with_base("connections:\n  wh: {kind: postgres, port: -5}\n"),
                  "connections.wh.port: invalid type: integer `-5`, expected u16 at line 5 column 30"},
        ErrorCase{"port_quoted", with_base("connections:\n  wh: {kind: postgres, port: '5432'}\n"),
                  "connections.wh.port: invalid type: string \"5432\", expected u16 at line 5 column 30"},
        ErrorCase{"port_null_tag_misfit", with_base("connections:\n  wh:\n    kind: postgres\n    port: !!null 5\n"),
                  "connections.wh: invalid value: string \"5\", expected null at line 6 column 5"},
        ErrorCase{"second_document", with_base("---\n"),
                  "deserializing from YAML containing more than one document is not supported"}));

TEST(ManifestReadTest, MinimalManifest) {
  Manifest manifest = loaded("tarvex: 1\nproject:\n  name: shop\nmodels:\n  - models/*.yml\n");
  EXPECT_EQ(manifest.tarvex, 1u);
  EXPECT_EQ(manifest.project.name, "shop");
  EXPECT_FALSE(manifest.project.description);
  EXPECT_FALSE(manifest.project.owner);
  EXPECT_EQ(manifest.models, (std::vector<std::string>{"models/*.yml"}));
  EXPECT_TRUE(manifest.connections.empty());
}

TEST(ManifestReadTest, AnySpecVersionThatFits32BitsReads) {
  EXPECT_EQ(loaded("tarvex: 2\nproject: {name: p}\nmodels: []\n").tarvex, 2u);
  EXPECT_EQ(loaded("tarvex: 0xFFFFFFFF\nproject: {name: p}\nmodels: []\n").tarvex, 4294967295u);
}

TEST(ManifestReadTest, EmptyForms) {
  Manifest manifest = loaded("tarvex: 1\nproject: {name: ''}\nmodels:\nconnections:\n");
  EXPECT_EQ(manifest.project.name, "");
  EXPECT_TRUE(manifest.models.empty());
  EXPECT_TRUE(manifest.connections.empty());
  EXPECT_TRUE(loaded("tarvex: 1\nproject: {name: p}\nmodels: []\nconnections: {}\n").connections.empty());
}

TEST(ManifestReadTest, ConnectionsAreKeyedByNameInByteOrderAndTheLaterEntryWins) {
  Manifest manifest =
      loaded(with_base("connections:\n"
                       "  warehouse: {kind: snowflake, host: a}\n"
                       "  Zeta: {kind: duckdb}\n"
                       "  ware: {kind: mysql}\n"
                       "  warehouse:\n"
                       "    kind: postgres\n"
                       "    dsn_env: PG_DSN\n"
                       "    host: db.local\n"
                       "    port: 5432\n"
                       "    database: analytics\n"
                       "  local: {kind: !duckdb , port: ~}\n"));
  std::vector<std::string> names;
  for (const auto& [name, connection] : manifest.connections) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "local", "ware", "warehouse"}));
  const Connection& warehouse = manifest.connections.at("warehouse");
  EXPECT_EQ(warehouse.kind, ConnectionKind::Postgres);
  EXPECT_EQ(warehouse.dsn_env, "PG_DSN");
  EXPECT_EQ(warehouse.host, "db.local");
  EXPECT_EQ(warehouse.port, 5432);
  EXPECT_EQ(warehouse.database, "analytics");
  EXPECT_EQ(manifest.connections.at("local").kind, ConnectionKind::Duckdb);
  EXPECT_FALSE(manifest.connections.at("local").port);
  EXPECT_FALSE(manifest.connections.at("ware").port);
}

TEST(ManifestReadTest, ConnectionNamesAreTextOfAnyScalar) {
  Manifest manifest =
      loaded(with_base("connections:\n  1: {kind: duckdb}\n  'null': {kind: mysql}\n  ~: {kind: postgres}\n"));
  EXPECT_EQ(manifest.connections.size(), 3u);
  EXPECT_EQ(manifest.connections.at("1").kind, ConnectionKind::Duckdb);
  EXPECT_EQ(manifest.connections.at("null").kind, ConnectionKind::Mysql);
  EXPECT_EQ(manifest.connections.at("~").kind, ConnectionKind::Postgres);
}

TEST(ManifestReadTest, PortLimits) {
  EXPECT_EQ(loaded(with_base("connections: {a: {kind: duckdb, port: 65535}}\n")).connections.at("a").port, 65535);
  EXPECT_EQ(loaded(with_base("connections: {a: {kind: duckdb, port: 0}}\n")).connections.at("a").port, 0);
}

}  // namespace
}  // namespace tarvex

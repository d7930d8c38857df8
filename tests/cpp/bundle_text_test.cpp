#include "core/outputs/bundle_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/json/json_value.hpp"
#include "core/outputs/bundle.hpp"
#include "core/records/model_yaml.hpp"

namespace tarvex {
namespace {

// Every field of every record, set and unset, with texts that need escapes
// and texts that do not.
constexpr std::string_view kRich = R"yaml(version: 4294967295
source: {format: postgres, connection: "wh", schema: ops, relation: "o\"rders"}
table:
  name: orders
  description: "tab\there, quote \" and backslash \\, bell \a, é and 日本"
  grain: one line
  owner: team@example.com
  status: deprecated
  deprecation: {note: "use \"orders_v2\"", replaced_by: orders_v2}
  tags: [a, "", "\u2028"]
columns:
  - name: id
    type: int64
    description: key
    classification: pii
    synonyms: [identifier, "\x01"]
    primary_key: true
    time_dimension: true
    deprecated: {note: gone}
  - {name: bare, type: string}
metrics:
  - name: revenue
    expr: "SUM(amount)"
    description: d
    context: |
      line one
      line two
    example_queries: [q1, q2]
    filters: ["status <> 'x'"]
    time_dimension: id
    valid_grains: [day, day, year]
    deprecated: {note: n, replaced_by: r}
  - {name: bare, expr: "COUNT(*)"}
relationships:
  - {to: customers, type: many_to_one, on: customer_id}
  - {to: nowhere, type: one_to_many, columns: {local: a, remote: b}}
  - {to: customers, type: one_to_one, on: x, columns: {local: y, remote: z}}
  - {to: orders, type: many_to_many}
views:
  - {name: v, description: "all \\ of it", sql: "SELECT 1"}
  - {name: w, sql: "SELECT\n2"}
context: "free\r\ntext"
)yaml";

constexpr std::string_view kMinimal = "version: 0\nsource: {format: csv}\ntable: {name: customers}\n";

constexpr std::string_view kManifest = R"(tarvex: 1
project: {name: "shop \"main\"", description: null}
models: ["models/*.yml"]
connections:
  wh: {kind: postgres, dsn_env: DSN, host: h, port: 5432, database: d}
  Other: {kind: duckdb}
)";

Project project_of(std::string_view manifest, std::vector<std::string_view> models) {
  Project project;
  project.root = "/p";
  auto read = read_manifest(manifest);
  EXPECT_TRUE(read.has_value());
  if (read) project.manifest = std::move(*read);
  for (std::size_t i = 0; i < models.size(); ++i) {
    auto model = read_model(models[i]);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    if (!model) continue;
    const std::string path = "models/m" + std::to_string(i) + ".yml";
    project.models.push_back(ModelFile{.path = path, .path_text = path, .model = std::move(*model)});
  }
  return project;
}

void expect_same_text(const Bundle& bundle) {
  std::string streamed = "prefix";
  write_bundle_json(bundle, streamed);
  EXPECT_EQ(streamed, "prefix" + json::to_string(bundle.to_json()));
}

TEST(BundleText, SameTextAsTheValueTree) {
  // Two files with one table name (the later one stays), a relationship to
  // no table, connections out of byte order, optional values set and unset.
  const Project project = project_of(kManifest, {kRich, kMinimal, kMinimal, kRich});
  const Bundle bundle = build_bundle(project);
  ASSERT_EQ(bundle.tables.size(), 2u);
  expect_same_text(bundle);

  Bundle stamped = bundle;
  stamped.generated_at_epoch = 1700000000;
  expect_same_text(stamped);
}

TEST(BundleText, EmptyProject) {
  const Bundle bundle = build_bundle(project_of("tarvex: 1\nproject: {name: p}\nmodels: []\n", {}));
  expect_same_text(bundle);
}

}  // namespace
}  // namespace tarvex

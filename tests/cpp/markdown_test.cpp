#include "core/outputs/markdown.hpp"

#include <gtest/gtest.h>

#include "tests/cpp/kept_text.hpp"

// Records are built with designated initializers that name only the fields
// a case cares about; the rest take their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

using testing::kept;

const std::string kPreamble =
    "\nThis document describes governed tables and metrics. Prefer the metrics below over hand-written "
    "aggregates; their expressions encode business rules (filters, exclusions) that raw columns do not.\n";

// U+3000 IDEOGRAPHIC SPACE and U+00A0 NO-BREAK SPACE: white space beyond ASCII.
const std::string kIdeographicSpace = "\xE3\x80\x80";
const std::string kNoBreakSpace = "\xC2\xA0";

Project project_of(std::vector<Model> models, std::optional<std::string> description = std::nullopt) {
  Project project;
  project.manifest.tarvex = 1;
  project.manifest.project = ProjectInfo{.name = "shop", .description = std::move(description), .owner = "data"};
  project.manifest.connections.emplace("wh", Connection{.kind = ConnectionKind::Postgres});
  for (Model& model : models) {
    std::string path = std::string(model.table.name) + ".yml";
    project.models.push_back(ModelFile{.path = path, .path_text = path, .model = std::move(model)});
  }
  return project;
}

Model parquet_model(std::string name, std::string location) {
  Model model;
  model.version = 1;
  model.table.name = kept(name);
  model.source = Source{.format = SourceFormat::Parquet, .location = kept(location)};
  return model;
}

TEST(Markdown, PreambleIsFixed) {
  EXPECT_EQ(kPreamble.size(), 196u);
}

TEST(Markdown, ProjectWithoutModels) {
  EXPECT_EQ(render_context_markdown(project_of({})), "# Semantic layer: shop\n" + kPreamble);
  EXPECT_EQ(render_context_markdown(project_of({}, "Line one\nline two")),
            "# Semantic layer: shop\n\nLine one\nline two\n" + kPreamble);
  // An empty description is present, so it still gets its blank lines.
  EXPECT_EQ(render_context_markdown(project_of({}, "")), "# Semantic layer: shop\n\n\n" + kPreamble);
}

TEST(Markdown, MinimalModelGivesHeadingAndSourceOnly) {
  EXPECT_EQ(render_context_markdown(project_of({parquet_model("t", "s3://b/t")})),
            "# Semantic layer: shop\n" + kPreamble + "\n## Table `t`\n- Source: Parquet at `s3://b/t`\n");
}

TEST(Markdown, TableSectionAppends) {
  std::string out = "kept";
  render_table_section(out, parquet_model("t", "x"));
  EXPECT_EQ(out, "kept\n## Table `t`\n- Source: Parquet at `x`\n");
}

Model orders_model() {
  Model model;
  model.version = 3;
  model.source = Source{.format = SourceFormat::Postgres, .connection = "wh", .schema = "sales", .relation = "ord"};
  model.table = Table{.name = "orders",
                      .description = "All orders | incl. `test`\n",
                      .grain = "one order",
                      .owner = "sales team",
                      .status = Status::Certified,
                      .tags = {"finance"}};
  model.columns = {
      Column{.name = "id",
             .type = "BIGINT",
             .description = "Order\nkey\r\nid",
             .classification = Classification::Pii,
             .synonyms = {"order_id", "key"},
             .primary_key = true,
             .deprecated = Deprecation{.note = "use uid", .replaced_by = "uid"}},
      Column{.name = "created_at", .type = "timestamp", .time_dimension = true},
      Column{
          .name = "note", .type = "VARCHAR", .description = "  padded  ", .classification = Classification::Restricted},
      Column{.name = "everything",
             .type = "INT",
             .classification = Classification::Pii,
             .synonyms = {"all"},
             .primary_key = true,
             .time_dimension = true,
             .deprecated = Deprecation{.note = "x"}},
  };
  model.metrics = {
      Metric{.name = "revenue",
             .expr = "SUM(amount)\n  - SUM(refunds)",
             .description = kept(kIdeographicSpace + " Total\nrevenue \n"),
             .context = kept("\n Watch refunds.\r\nCompare " + kNoBreakSpace),
             .example_queries = {"What was revenue last week?", "  Revenue by region?"},
             .filters = {"status <> 'test'", "amount > 0"},
             .time_dimension = "created_at",
             .valid_grains = {TimeGrain::Day, TimeGrain::Month, TimeGrain::Day},
             .deprecated = Deprecation{.note = "use net_revenue", .replaced_by = "net_revenue"}},
      Metric{.name = "count", .expr = "COUNT(*)"},
      Metric{.name = "blank",
             .expr = " COUNT(id) ",
             .description = kept(" " + kIdeographicSpace + "\n"),
             .context = "",
             .filters = {"x > 0"},
             .valid_grains = {TimeGrain::Hour, TimeGrain::Week, TimeGrain::Quarter, TimeGrain::Year}},
  };
  model.relationships = {
      Relationship{.to = "customers", .type = Cardinality::ManyToOne, .on = "customer_id"},
      Relationship{
          .to = "items", .type = Cardinality::OneToMany, .columns = JoinColumns{.local = "id", .remote = "order_id"}},
      Relationship{.to = "x", .type = Cardinality::OneToOne},
      Relationship{
          .to = "y", .type = Cardinality::ManyToMany, .on = "k", .columns = JoinColumns{.local = "l", .remote = "r"}},
  };
  model.views = {
      View{.name = "daily", .description = "Per day\n", .sql = "\n\n  SELECT 1\nFROM t  \n\n"},
      View{.name = "plain", .sql = kept(kIdeographicSpace + "SELECT 2\r\n")},
  };
  model.context = kept(kIdeographicSpace + " First line\n  second line\r\n" + kNoBreakSpace);
  return model;
}

const std::string kOrdersSection =
    "\n## Table `orders` (Certified)\n"
    "\nAll orders | incl. `test`\n\n"
    "\n- Grain: one row = one order\n"
    "- Source: Postgres via connection `wh`\n"
    "\n### Columns\n\n"
    "| column | type | description | notes |\n"
    "|---|---|---|---|\n"
    "| `id` | BIGINT | Order key\r id | primary key; PII; aka: order_id, key; DEPRECATED: use uid |\n"
    "| `created_at` | timestamp |  | time dimension |\n"
    "| `note` | VARCHAR |   padded   |  |\n"
    "| `everything` | INT |  | primary key; time dimension; PII; aka: all; DEPRECATED: x |\n"
    "\n### Metric `revenue`\n"
    "\n- Expression: `SUM(amount)\n  - SUM(refunds)`\n"
    "- Description: Total revenue\n"
    "- Always-applied filters: `status <> 'test'` AND `amount > 0`\n"
    "- Valid time grains: day, month, day\n"
    "- Notes: Watch refunds.\r Compare\n"
    "- Questions this answers:\n"
    "  - What was revenue last week?\n"
    "  -   Revenue by region?\n"
    "- DEPRECATED: use net_revenue\n"
    "\n### Metric `count`\n"
    "\n- Expression: `COUNT(*)`\n"
    "\n### Metric `blank`\n"
    "\n- Expression: ` COUNT(id) `\n"
    "- Description: \n"
    "- Always-applied filters: `x > 0`\n"
    "- Valid time grains: hour, week, quarter, year\n"
    "- Notes: \n"
    "\n### Joins\n\n"
    "- `orders` -> `customers` (ManyToOne) on `customer_id` = `customer_id`\n"
    "- `orders` -> `items` (OneToMany) on `id` = `order_id`\n"
    "- `orders` -> `x` (OneToOne) on \n"
    "- `orders` -> `y` (ManyToMany) on `k` = `k`\n"
    "\n### View `daily`\n"
    "\nPer day\n\n"
    "\n```sql\nSELECT 1\nFROM t\n```\n"
    "\n### View `plain`\n"
    "\n```sql\nSELECT 2\n```\n"
    "\n### Table notes\n\nFirst line\n  second line\n";

TEST(Markdown, FullModelSection) {
  std::string out;
  render_table_section(out, orders_model());
  EXPECT_EQ(out, kOrdersSection);
}

TEST(Markdown, ModelsInProjectOrderWithStatusAndDeprecation) {
  Model legacy;
  legacy.table = Table{.name = "legacy",
                       .owner = "nobody",
                       .status = Status::Deprecated,
                       .deprecation = Deprecation{.note = "Moved.", .replaced_by = "orders"},
                       .tags = {"old"}};
  // Both location and connection are shown when both are set.
  legacy.source = Source{.format = SourceFormat::Csv, .location = "/data/l.csv", .connection = "oops"};
  Model old = parquet_model("old", "s3://x");
  old.source.format = SourceFormat::Delta;
  old.table.deprecation = Deprecation{.note = "n"};
  Model sqlserver;
  sqlserver.table.name = "ms";
  sqlserver.table.status = Status::Experimental;
  sqlserver.source = Source{.format = SourceFormat::Sqlserver};

  const std::string document = render_context_markdown(
      project_of({orders_model(), std::move(legacy), std::move(old), std::move(sqlserver)}, "The shop.\n"));
  EXPECT_EQ(document, "# Semantic layer: shop\n\nThe shop.\n\n" + kPreamble + kOrdersSection +
                          "\n## Table `legacy` (Deprecated)\n"
                          "- Source: Csv at `/data/l.csv` via connection `oops`\n"
                          "- DEPRECATED: Moved. Use `orders` instead.\n"
                          "\n## Table `old`\n"
                          "- Source: Delta at `s3://x`\n"
                          "- DEPRECATED: n\n"
                          "\n## Table `ms`\n"
                          "- Source: Sqlserver\n");
}

TEST(Markdown, EveryFormatShowsItsDisplayName) {
  for (std::size_t i = 0; i < kSourceFormatDisplayNames.size(); ++i) {
    Model model;
    model.table.name = "t";
    model.source.format = static_cast<SourceFormat>(i);
    std::string out;
    render_table_section(out, model);
    EXPECT_EQ(out, "\n## Table `t`\n- Source: " + std::string(kSourceFormatDisplayNames[i]) + "\n");
  }
}

TEST(Markdown, TrimmingTouchesOnlyWhiteSpace) {
  Model model = parquet_model("t", "x");
  // U+200B ZERO WIDTH SPACE is not White_Space and stays; U+0085, U+2028 and
  // U+3000 are and go.
  model.context = kept("\xC2\x85\xE2\x80\xA8\xE2\x80\x8Bnote\xE2\x80\x8B\t\v\f" + kIdeographicSpace);
  model.metrics = {Metric{.name = "m", .expr = "e", .description = "\r\n a\nb\n\r"}};
  std::string out;
  render_table_section(out, model);
  EXPECT_EQ(out,
            "\n## Table `t`\n- Source: Parquet at `x`\n"
            "\n### Metric `m`\n\n- Expression: `e`\n- Description: a b\n"
            "\n### Table notes\n\n\xE2\x80\x8Bnote\xE2\x80\x8B\n");
}

}  // namespace
}  // namespace tarvex

// Reading model files: what loads, and the exact text of every refusal.
#include <gtest/gtest.h>

#include <string>

#include "core/records/model_yaml.hpp"

namespace tarvex {
namespace {

// Three lines that make a valid model; cases add from line 4 on.
constexpr std::string_view kBase = "version: 1\nsource: {format: csv}\ntable: {name: t}\n";

std::string with_base(std::string_view rest) {
  return std::string(kBase) + std::string(rest);
}

std::string error_of(std::string_view text) {
  auto model = read_model(text);
  if (model) return "(loaded)";
  return model.error().message;
}

Model loaded(std::string_view text) {
  auto model = read_model(text);
  EXPECT_TRUE(model.has_value()) << model.error().message;
  return model ? *std::move(model) : Model{};
}

constexpr std::string_view kModelKeys =
    "one of `version`, `source`, `table`, `columns`, `metrics`, `relationships`, `views`, `context`";
constexpr std::string_view kStatuses = "one of `certified`, `experimental`, `deprecated`";
constexpr std::string_view kGrains = "one of `hour`, `day`, `week`, `month`, `quarter`, `year`";

struct ErrorCase {
  std::string name;
  std::string yaml;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ModelErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ModelErrorTest, Message) {
  EXPECT_EQ(error_of(GetParam().yaml), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ModelErrorTest,
    testing::Values(
        ErrorCase{"zero_bytes", "", "missing field `version`"},
        ErrorCase{"comment_line", "# nothing here", "missing field `version` at line 2 column 1"},
        ErrorCase{"comment_line_with_break", "# nothing here\n", "missing field `version` at line 2 column 1"},
        ErrorCase{"blank_lines", "\n\n", "missing field `version` at line 3 column 1"},
        ErrorCase{"only_document_start", "---", "missing field `version` at line 2 column 1"},
        ErrorCase{"only_document_start_with_break", "---\n", "missing field `version` at line 2 column 1"},
        ErrorCase{"root_after_comment", "# models\nsource: {format: csv}\n",
                  "missing field `version` at line 2 column 1"},
        ErrorCase{"root_is_a_list", "- a\n", "invalid type: sequence, expected struct Model"},
        ErrorCase{"root_is_text", "hello", "invalid type: string \"hello\", expected struct Model"},
        ErrorCase{"root_is_quoted_empty", "''", "invalid type: string \"\", expected struct Model"},
        ErrorCase{"second_document", with_base("---\n"),
                  "deserializing from YAML containing more than one document is not supported"},
        ErrorCase{"second_document_broken", with_base("--- [\n"),
                  "deserializing from YAML containing more than one document is not supported"},
        ErrorCase{"second_document_after_end_marker", with_base("...\nfoo\n"),
                  "deserializing from YAML containing more than one document is not supported"},
        ErrorCase{"record_error_before_second_document", "bad: 1\n---\n",
                  "unknown field `bad`, expected " + std::string(kModelKeys)},
        ErrorCase{"record_error_before_syntax_error", "bad: 1\nx: [\n",
                  "unknown field `bad`, expected " + std::string(kModelKeys)},
        ErrorCase{"syntax_error_after_valid_records", with_base("columns: [\n"),
                  "did not find expected node content at line 5 column 1, while parsing a flow node"},
        ErrorCase{"syntax_error_with_context_elsewhere", with_base("context: 'open\n"),
                  "found unexpected end of stream at line 5 column 1, while scanning a quoted scalar at line 4 "
                  "column 10"},
        ErrorCase{"syntax_error_context_at_the_start",
                  "version: 1\nsource: {format: csv}\ntable:\n  name: t\n owner: x\n",
                  "did not find expected key at line 5 column 2, while parsing a block mapping"},
        ErrorCase{"syntax_error_in_a_record", "version: 1\nsource: {format: csv}\ntable:\n  name: t\n  - x\n",
                  "did not find expected key at line 5 column 3, while parsing a block mapping at line 4 column 3"},
        ErrorCase{"syntax_error_context_at_the_problem", "version: 1\n@\n",
                  "found character that cannot start any token at line 2 column 1, while scanning for the next token"},
        ErrorCase{"syntax_error_at_start", "@",
                  "found character that cannot start any token, while scanning for the next token"},
        ErrorCase{"control_character_later", with_base("context: a\x01"),
                  "control characters are not allowed at position 60"},
        ErrorCase{"control_character_first", "\x01", "control characters are not allowed"},
        ErrorCase{"nul_byte", std::string("version: 1\0", 11), "control characters are not allowed at position 10"},
        ErrorCase{"invalid_utf8", with_base("context: \"\xff\""), "invalid leading UTF-8 octet at position 60"},
        ErrorCase{"truncated_utf8", with_base("context: \xc3"), "incomplete UTF-8 octet sequence at position 59"},
        // The parser decodes a buffer ahead, so a bad byte is met before the
        // records in front of it are read.
        ErrorCase{"bad_byte_after_a_record_error", "bad: 1\n# \x01\n",
                  "control characters are not allowed at position 9"}));

INSTANTIATE_TEST_SUITE_P(
    Records, ModelErrorTest,
    testing::Values(
        ErrorCase{"missing_version", "source: {format: csv}\ntable: {name: t}\n", "missing field `version`"},
        ErrorCase{"missing_source_reported_before_table", "version: 1\n", "missing field `source`"},
        ErrorCase{"undeclared_key_before_missing_key", "version: 1\nnme: x\n",
                  "unknown field `nme`, expected " + std::string(kModelKeys) + " at line 2 column 1"},
        ErrorCase{"merge_key_is_undeclared", with_base("<<: {}\n"),
                  "unknown field `<<`, expected " + std::string(kModelKeys) + " at line 4 column 1"},
        ErrorCase{"keys_are_case_sensitive", with_base("columns:\n  - {Name: a, type: b}\n"),
                  "columns[0]: unknown field `Name`, expected one of `name`, `type`, `description`, "
                  "`classification`, `synonyms`, `primary_key`, `time_dimension`, `deprecated` at line 5 column 6"},
        ErrorCase{"undeclared_key_in_a_column", with_base("columns:\n  - name: a\n    type: b\n  - nme: c\n"),
                  "columns[1]: unknown field `nme`, expected one of `name`, `type`, `description`, "
                  "`classification`, `synonyms`, `primary_key`, `time_dimension`, `deprecated` at line 7 column 5"},
        ErrorCase{"repeated_key_at_the_mapping", "version: 1\nsource: {format: csv}\ntable:\n  name: a\n  name: b\n",
                  "table: duplicate field `name` at line 4 column 3"},
        ErrorCase{"repeated_root_key", with_base("version: 2\n"), "duplicate field `version`"},
        ErrorCase{"table_with_no_value", "version: 1\ntable:\n", "table: missing field `name` at line 2 column 7"},
        ErrorCase{"table_null", "version: 1\ntable: ~\n",
                  "table: invalid type: unit value, expected struct Table at line 2 column 8"},
        ErrorCase{"table_quoted_empty", "version: 1\ntable: ''\n",
                  "table: invalid type: string \"\", expected struct Table at line 2 column 8"},
        ErrorCase{"table_a_list", "version: 1\ntable: [a]\n",
                  "table: invalid type: sequence, expected struct Table at line 2 column 8"},
        ErrorCase{"table_tagged_empty", "version: 1\ntable: !!null\n",
                  "table: missing field `name` at line 2 column 8"},
        ErrorCase{"source_missing_format", "version: 1\nsource: {location: x}\n",
                  "source: missing field `format` at line 2 column 9"},
        ErrorCase{"columns_null", with_base("columns: ~\n"),
                  "columns: invalid type: unit value, expected a sequence at line 4 column 10"},
        ErrorCase{"columns_a_map", with_base("columns: {a: b}\n"),
                  "columns: invalid type: map, expected a sequence at line 4 column 10"},
        ErrorCase{"column_missing_type", with_base("columns:\n  - name: a\n"),
                  "columns[0]: missing field `type` at line 5 column 5"},
        ErrorCase{"empty_list_item", with_base("columns:\n  -\n"),
                  "columns[0]: missing field `name` at line 5 column 4"},
        ErrorCase{"name_a_list", "version: 1\nsource: {format: csv}\ntable: {name: [a]}\n",
                  "table.name: invalid type: sequence, expected a string at line 3 column 15"},
        ErrorCase{"primary_key_yes_in_third_column",
                  with_base("columns:\n  - {name: a, type: b}\n  - {name: c, type: d}\n"
                            "  - {name: e, type: f, primary_key: yes}\n"),
                  "columns[2].primary_key: invalid type: string \"yes\", expected a boolean at line 7 column 37"},
        ErrorCase{"primary_key_quoted_true", with_base("columns:\n  - {name: a, type: b, primary_key: 'true'}\n"),
                  "columns[0].primary_key: invalid type: string \"true\", expected a boolean at line 5 column 37"},
        ErrorCase{"primary_key_one", with_base("columns:\n  - {name: a, type: b, primary_key: 1}\n"),
                  "columns[0].primary_key: invalid type: integer `1`, expected a boolean at line 5 column 37"},
        ErrorCase{"primary_key_empty", with_base("columns:\n  - {name: a, type: b, primary_key: }\n"),
                  "columns[0].primary_key: invalid type: unit value, expected a boolean at line 5 column 37"},
        ErrorCase{"time_dimension_of_a_column_yes",
                  with_base("columns:\n  - {name: a, type: b, time_dimension: yes}\n"),
                  "columns[0].time_dimension: invalid type: string \"yes\", expected a boolean at line 5 column 40"},
        ErrorCase{"boolean_with_misfit_core_tag",
                  with_base("columns:\n  - {name: a, type: b, primary_key: !!bool yes}\n"),
                  "columns[0].primary_key: invalid value: string \"yes\", expected a boolean at line 5 column 37"},
        ErrorCase{"version_leading_zero", "version: 007\n",
                  "version: invalid type: string \"007\", expected u32 at line 1 column 10"},
        ErrorCase{"version_negative", "version: -1\n",
                  "version: invalid type: integer `-1`, expected u32 at line 1 column 10"},
        ErrorCase{"version_too_large", "version: 4294967296\n",
                  "version: invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        ErrorCase{"version_beyond_64_bits", "version: 18446744073709551616\n",
                  "version: invalid type: integer `18446744073709551616` as u128, expected u32 at line 1 column 10"},
        ErrorCase{"version_quoted", "version: \"1\"\n",
                  "version: invalid type: string \"1\", expected u32 at line 1 column 10"},
        ErrorCase{"version_float", "version: 1.0\n",
                  "version: invalid type: floating point `1.0`, expected u32 at line 1 column 10"},
        ErrorCase{"version_empty", "version:\n", "version: invalid type: unit value, expected u32 at line 1 column 9"},
        ErrorCase{"version_literal_block_untagged", "version: |-\n  5\n",
                  "version: invalid type: string \"5\", expected u32 at line 1 column 10"},
        ErrorCase{"version_int_tag_misfit", "version: !!int abc\n",
                  "version: invalid value: string \"abc\", expected an integer at line 1 column 10"},
        ErrorCase{
            "status_display_name", "version: 1\nsource: {format: csv}\ntable: {name: t, status: Certified}\n",
            "table.status: unknown variant `Certified`, expected " + std::string(kStatuses) + " at line 3 column 26"},
        ErrorCase{"status_empty", "version: 1\nsource: {format: csv}\ntable:\n  name: t\n  status:\n",
                  "table.status: unknown variant ``, expected " + std::string(kStatuses) + " at line 5 column 10"},
        ErrorCase{"status_null_word", "version: 1\nsource: {format: csv}\ntable: {name: t, status: ~}\n",
                  "table.status: unknown variant `~`, expected " + std::string(kStatuses) + " at line 3 column 26"},
        ErrorCase{"status_a_list", "version: 1\nsource: {format: csv}\ntable: {name: t, status: [a]}\n",
                  "table.status: invalid type: sequence, expected a YAML tag starting with '!' at line 3 column 26"},
        ErrorCase{"status_a_map", "version: 1\nsource: {format: csv}\ntable: {name: t, status: {a: b}}\n",
                  "table.status: invalid type: map, expected a YAML tag starting with '!' at line 3 column 26"},
        ErrorCase{"status_tag_with_content",
                  "version: 1\nsource: {format: csv}\ntable: {name: t, status: !certified x}\n",
                  "table.status: invalid value: string \"x\", expected null at line 3 column 26"},
        ErrorCase{"status_tag_with_quoted_content",
                  "version: 1\nsource: {format: csv}\ntable: {name: t, status: !certified ''}\n",
                  "table.status: invalid value: string \"\", expected null at line 3 column 26"},
        ErrorCase{"status_tag_on_a_list",
                  "version: 1\nsource: {format: csv}\ntable: {name: t, status: !certified [a]}\n",
                  "table.status: invalid type: sequence, expected unit at line 3 column 26"},
        ErrorCase{"status_unknown_tag", "version: 1\nsource: {format: csv}\ntable:\n  name: t\n  status: !gold\n",
                  "table.status: unknown variant `gold`, expected " + std::string(kStatuses) + " at line 5 column 11"},
        ErrorCase{"status_bare_tag", "version: 1\nsource: {format: csv}\ntable: {name: t, status: ! }\n",
                  "table.status: unknown variant `!`, expected " + std::string(kStatuses) + " at line 3 column 26"},
        ErrorCase{"format_display_name", "version: 1\nsource: {format: Postgres}\n",
                  "source.format: unknown variant `Postgres`, expected one of `delta`, `iceberg`, `parquet`, `csv`, "
                  "`txt`, `json`, `postgres`, `mysql`, `snowflake`, `bigquery`, `databricks`, `sqlserver`, "
                  "`duckdb` at line 2 column 18"},
        ErrorCase{"classification_unknown", with_base("columns:\n  - {name: a, type: b, classification: secret}\n"),
                  "columns[0].classification: unknown variant `secret`, expected one of `public`, `internal`, "
                  "`restricted`, `pii` at line 5 column 40"},
        ErrorCase{"cardinality_unknown", with_base("relationships:\n  - {to: u, type: one_to_few}\n"),
                  "relationships[0].type: unknown variant `one_to_few`, expected one of `one_to_one`, "
                  "`one_to_many`, `many_to_one`, `many_to_many` at line 5 column 19"},
        ErrorCase{"grain_in_second_place",
                  with_base("metrics:\n  - name: m\n    expr: sum(x)\n    valid_grains: [day, daily]\n"),
                  "metrics[0].valid_grains[1]: unknown variant `daily`, expected " + std::string(kGrains) +
                      " at line 7 column 25"},
        ErrorCase{"deprecation_two_key_list",
                  "version: 1\nsource: {format: csv}\ntable:\n  name: t\n"
                  "  deprecation: {note: n, why: w}\n",
                  "table.deprecation: unknown field `why`, expected `note` or `replaced_by` at line 5 column 26"},
        ErrorCase{"deprecation_empty_mapping",
                  "version: 1\nsource: {format: csv}\ntable:\n  name: t\n"
                  "  deprecation: {}\n",
                  "table.deprecation: missing field `note` at line 5 column 16"},
        ErrorCase{"join_columns_two_key_list",
                  with_base("relationships:\n  - to: u\n    type: one_to_one\n"
                            "    columns: {local: a, far: b}\n"),
                  "relationships[0].columns: unknown field `far`, expected `local` or `remote` at line 7 column 25"},
        ErrorCase{"join_columns_missing_remote",
                  with_base("relationships:\n  - to: u\n    type: one_to_one\n"
                            "    columns: {local: a}\n"),
                  "relationships[0].columns: missing field `remote` at line 7 column 14"},
        ErrorCase{"view_missing_sql", with_base("views:\n  - name: v\n"),
                  "views[0]: missing field `sql` at line 5 column 5"},
        ErrorCase{"relationship_item_empty", with_base("relationships:\n  - \n"),
                  "relationships[0]: missing field `to` at line 5 column 4"},
        ErrorCase{"key_is_a_sequence", with_base("[a]: 1\n"),
                  "invalid type: sequence, expected field identifier at line 4 column 1"},
        ErrorCase{"key_is_a_map_in_a_column", with_base("columns:\n  - ? {a: b}\n    : c\n"),
                  "columns[0]: invalid type: map, expected field identifier at line 5 column 7"},
        ErrorCase{"core_null_tag_on_optional_located_at_record",
                  "version: 1\nsource: {format: csv}\ntable:\n  name: t\n  description: !!null x\n",
                  "table: invalid value: string \"x\", expected null at line 4 column 3"},
        ErrorCase{"core_null_tag_on_optional_at_root", with_base("context: !!null x\n"),
                  "invalid value: string \"x\", expected null"},
        ErrorCase{"core_null_tag_empty_on_optional", with_base("context: !!null\n"),
                  "invalid value: string \"\", expected null"},
        ErrorCase{"optional_text_a_list", with_base("context: [a]\n"),
                  "context: invalid type: sequence, expected a string at line 4 column 10"},
        ErrorCase{"optional_record_quoted_null",
                  "version: 1\nsource: {format: csv}\ntable:\n  name: t\n"
                  "  deprecation: 'null'\n",
                  "table.deprecation: invalid type: string \"null\", expected struct Deprecation at line 5 column 16"},
        ErrorCase{"alias_to_later_anchor", with_base("columns: *cols\nviews: &cols []\n"),
                  "unknown anchor at line 4 column 10"},
        ErrorCase{"alias_keeps_the_anchored_position",
                  "version: 1\nsource: {format: csv}\ntable: {name: t, tags: &d [x]}\n"
                  "views:\n  - {name: v, sql: s, description: *d}\n",
                  "views[0].description: invalid type: sequence, expected a string at line 3 column 24"},
        ErrorCase{"alias_to_a_record_of_the_wrong_kind", "version: &v 1\nsource: *v\n",
                  "source: invalid type: integer `1`, expected struct Source at line 1 column 10"},
        ErrorCase{"alias_item_is_located_at_its_anchor",
                  "version: 1\nsource: {format: csv}\ntable: {name: t, tags: &g [day, daily]}\n"
                  "metrics:\n  - {name: m, expr: x, valid_grains: *g}\n",
                  "metrics[0].valid_grains[1]: unknown variant `daily`, expected " + std::string(kGrains) +
                      " at line 3 column 33"}));

TEST(ModelReadTest, MinimalModelTakesEveryDefault) {
  Model model = loaded("version: 1\nsource:\n  format: postgres\ntable:\n  name: orders\n");
  EXPECT_EQ(model.version, 1u);
  EXPECT_EQ(model.source.format, SourceFormat::Postgres);
  EXPECT_FALSE(model.source.location);
  EXPECT_FALSE(model.source.connection);
  EXPECT_EQ(model.table.name, "orders");
  EXPECT_EQ(model.table.status, Status::Experimental);
  EXPECT_FALSE(model.table.deprecation);
  EXPECT_TRUE(model.table.tags.empty());
  EXPECT_TRUE(model.columns.empty());
  EXPECT_TRUE(model.metrics.empty());
  EXPECT_TRUE(model.relationships.empty());
  EXPECT_TRUE(model.views.empty());
  EXPECT_FALSE(model.context);
}

TEST(ModelReadTest, FullModelReadsEveryField) {
  Model model = loaded(R"(# orders
version: 2
source:
  format: delta
  location: s3://lake/orders
  connection: wh
  schema: sales
  relation: orders_v2
table:
  name: orders
  description: One row per order line.
  grain: order line
  owner: data-team
  status: deprecated
  deprecation:
    note: use orders_v3
    replaced_by: orders_v3
  tags: [finance, core, finance]
columns:
  - name: id
    type: bigint
    primary_key: true
  - name: created_at
    type: timestamp
    description: When the order was placed.
    classification: pii
    synonyms: [placed_at, order_date]
    time_dimension: True
    deprecated: {note: old}
metrics:
  - name: revenue
    expr: sum(amount)
    description: Gross revenue.
    context: Excludes refunds.
    example_queries: [What was revenue last month?]
    filters: [status = 'paid', amount > 0]
    time_dimension: created_at
    valid_grains: [day, day, month]
    deprecated:
      note: use net_revenue
relationships:
  - to: customers
    type: many_to_one
    on: customer_id
  - to: items
    type: one_to_many
    columns: {local: id, remote: order_id}
  - to: both
    type: many_to_many
    on: x
    columns: {local: a, remote: b}
  - to: neither
    type: one_to_one
views:
  - name: recent
    description: Last week.
    sql: |
      select *
      from orders
context: >
  Folded
  text.
)");
  EXPECT_EQ(model.version, 2u);
  EXPECT_EQ(model.source.format, SourceFormat::Delta);
  EXPECT_EQ(model.source.location, "s3://lake/orders");
  EXPECT_EQ(model.source.connection, "wh");
  EXPECT_EQ(model.source.schema, "sales");
  EXPECT_EQ(model.source.relation, "orders_v2");
  EXPECT_EQ(model.table.description, "One row per order line.");
  EXPECT_EQ(model.table.grain, "order line");
  EXPECT_EQ(model.table.owner, "data-team");
  EXPECT_EQ(model.table.status, Status::Deprecated);
  ASSERT_TRUE(model.table.deprecation);
  EXPECT_EQ(model.table.deprecation->note, "use orders_v3");
  EXPECT_EQ(model.table.deprecation->replaced_by, "orders_v3");
  EXPECT_EQ(model.table.tags, (std::vector<RecordText>{"finance", "core", "finance"}));

  ASSERT_EQ(model.columns.size(), 2u);
  EXPECT_TRUE(model.columns[0].primary_key);
  EXPECT_FALSE(model.columns[0].time_dimension);
  EXPECT_EQ(model.columns[0].classification, Classification::Internal);
  EXPECT_EQ(model.columns[1].classification, Classification::Pii);
  EXPECT_EQ(model.columns[1].synonyms, (std::vector<RecordText>{"placed_at", "order_date"}));
  EXPECT_TRUE(model.columns[1].time_dimension);
  ASSERT_TRUE(model.columns[1].deprecated);
  EXPECT_EQ(model.columns[1].deprecated->note, "old");
  EXPECT_FALSE(model.columns[1].deprecated->replaced_by);

  ASSERT_EQ(model.metrics.size(), 1u);
  const Metric& revenue = model.metrics[0];
  EXPECT_EQ(revenue.expr, "sum(amount)");
  EXPECT_EQ(revenue.context, "Excludes refunds.");
  EXPECT_EQ(revenue.example_queries, (std::vector<RecordText>{"What was revenue last month?"}));
  EXPECT_EQ(revenue.filters, (std::vector<std::string>{"status = 'paid'", "amount > 0"}));
  EXPECT_EQ(revenue.time_dimension, "created_at");
  EXPECT_EQ(revenue.valid_grains, (std::vector<TimeGrain>{TimeGrain::Day, TimeGrain::Day, TimeGrain::Month}));
  ASSERT_TRUE(revenue.deprecated);

  ASSERT_EQ(model.relationships.size(), 4u);
  EXPECT_EQ(model.relationships[0].type, Cardinality::ManyToOne);
  EXPECT_EQ(model.relationships[0].on, "customer_id");
  EXPECT_FALSE(model.relationships[0].columns);
  ASSERT_TRUE(model.relationships[1].columns);
  EXPECT_EQ(model.relationships[1].columns->local, "id");
  EXPECT_EQ(model.relationships[1].columns->remote, "order_id");
  EXPECT_TRUE(model.relationships[2].on && model.relationships[2].columns);
  EXPECT_FALSE(model.relationships[3].on || model.relationships[3].columns);

  ASSERT_EQ(model.views.size(), 1u);
  EXPECT_EQ(model.views[0].sql, "select *\nfrom orders\n");
  EXPECT_EQ(model.context, "Folded text.\n");
}

TEST(ModelReadTest, TextAndOptionalValueForms) {
  Model model =
      loaded(with_base("columns:\n"
                       "  - {name: , type: null}\n"
                       "  - {name: ~, type: '123', description: null}\n"
                       "  - {name: true, type: 1.5, description: \"null\"}\n"
                       "  - {name: a, type: b, description: ''}\n"
                       "  - {name: a, type: b, description: ~, deprecated: }\n"
                       "  - {name: a, type: b, description: !!null NULL, deprecated: ~}\n"
                       "  - {name: a, type: b, description: !!str }\n"));
  ASSERT_EQ(model.columns.size(), 7u);
  EXPECT_EQ(model.columns[0].name, "");
  EXPECT_EQ(model.columns[0].type, "null");
  EXPECT_EQ(model.columns[1].name, "~");
  EXPECT_EQ(model.columns[1].type, "123");
  EXPECT_FALSE(model.columns[1].description);
  EXPECT_EQ(model.columns[2].name, "true");
  EXPECT_EQ(model.columns[2].type, "1.5");
  EXPECT_EQ(model.columns[2].description, "null");
  EXPECT_EQ(model.columns[3].description, "");
  EXPECT_FALSE(model.columns[4].description);
  EXPECT_FALSE(model.columns[4].deprecated);
  EXPECT_FALSE(model.columns[5].description);
  EXPECT_FALSE(model.columns[5].deprecated);
  EXPECT_EQ(model.columns[6].description, "");  // an empty value with another tag is present
}

TEST(ModelReadTest, BooleanForms) {
  Model model =
      loaded(with_base("columns:\n"
                       "  - {name: a, type: b, primary_key: TRUE, time_dimension: False}\n"
                       "  - {name: a, type: b, primary_key: !!bool true, time_dimension: !local true}\n"
                       "  - name: a\n    type: b\n    primary_key: !!bool |-\n      true\n"));
  ASSERT_EQ(model.columns.size(), 3u);
  EXPECT_TRUE(model.columns[0].primary_key);
  EXPECT_FALSE(model.columns[0].time_dimension);
  EXPECT_TRUE(model.columns[1].primary_key);
  EXPECT_TRUE(model.columns[1].time_dimension);
  EXPECT_TRUE(model.columns[2].primary_key);
}

TEST(ModelReadTest, VersionForms) {
  EXPECT_EQ(loaded("version: 0x1F\nsource: {format: csv}\ntable: {name: t}\n").version, 31u);
  EXPECT_EQ(loaded("version: +7\nsource: {format: csv}\ntable: {name: t}\n").version, 7u);
  EXPECT_EQ(loaded("version: 0o17\nsource: {format: csv}\ntable: {name: t}\n").version, 15u);
  EXPECT_EQ(loaded("version: 0b101\nsource: {format: csv}\ntable: {name: t}\n").version, 5u);
  EXPECT_EQ(loaded("version: 0\nsource: {format: csv}\ntable: {name: t}\n").version, 0u);
  EXPECT_EQ(loaded("version: 4294967295\nsource: {format: csv}\ntable: {name: t}\n").version, 4294967295u);
  EXPECT_EQ(loaded("version: !!str 3\nsource: {format: csv}\ntable: {name: t}\n").version, 3u);
  EXPECT_EQ(loaded("version: !!int |-\n  9\nsource: {format: csv}\ntable: {name: t}\n").version, 9u);
}

TEST(ModelReadTest, EnumerationForms) {
  for (std::string_view status : {"certified", "\"certified\"", "'certified'", "!certified ", "!certified ~",
                                  "!certified null", "!!str certified"}) {
    Model model = loaded("version: 1\nsource: {format: csv}\ntable: {name: t, status: " + std::string(status) + "}\n");
    EXPECT_EQ(model.table.status, Status::Certified) << status;
  }
  Model model = loaded(with_base("metrics:\n  - {name: m, expr: x, valid_grains: [hour, !week , 'year']}\n"));
  EXPECT_EQ(model.metrics[0].valid_grains, (std::vector<TimeGrain>{TimeGrain::Hour, TimeGrain::Week, TimeGrain::Year}));
}

TEST(ModelReadTest, NoKeyIsReadAsAnythingButItsText) {
  Model model = loaded(
      with_base("columns:\n  - {name: d, type: date}\n"
                "metrics:\n  - {name: m, expr: x, time_dimension: true}\n"
                "relationships:\n  - {to: u, type: one_to_one, on: on}\n  - {to: u, type: one_to_one, on: off}\n"));
  EXPECT_EQ(model.metrics[0].time_dimension, "true");
  EXPECT_EQ(model.relationships[0].on, "on");
  EXPECT_EQ(model.relationships[1].on, "off");
}

TEST(ModelReadTest, AliasesReadLikeTheirAnchoredNodes) {
  Model model = loaded(
      "version: 1\n"
      "source: {format: csv}\n"
      "table: {name: &name orders, tags: &tags [a, b]}\n"
      "columns:\n"
      "  - &col {name: *name, type: int, synonyms: *tags}\n"
      "  - *col\n"
      "metrics:\n"
      "  - {name: m, expr: x, example_queries: *tags, filters: *tags}\n");
  ASSERT_EQ(model.columns.size(), 2u);
  EXPECT_EQ(model.columns[0].name, "orders");
  EXPECT_EQ(model.columns[1].name, "orders");
  EXPECT_EQ(model.columns[1].synonyms, (std::vector<RecordText>{"a", "b"}));
  EXPECT_EQ(model.metrics[0].filters, (std::vector<std::string>{"a", "b"}));
}

// Lists are sized from their events before they are read; what they read
// must not depend on it, past the sizing cap or where the parser stopped.
TEST(ModelReadTest, ListsReadEveryItemInOrder) {
  std::string text = with_base("columns:\n");
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    text += i % 2 == 0 ? "  - {name: c" + n + ", type: int}\n" : "  - name: c" + n + "\n    type: int\n";
  }
  Model model = loaded(text);
  ASSERT_EQ(model.columns.size(), 1500u);
  EXPECT_EQ(model.columns[0].name, "c0");
  EXPECT_EQ(model.columns[1499].name, "c1499");

  auto stopped = read_model(with_base("columns:\n  - {name: a, type: int}\n  - {name: b, type: int\n"));
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().kind, YamlErrorKind::Syntax) << stopped.error().message;
}

TEST(ModelReadTest, AnAliasNamesTheMostRecentAnchor) {
  Model model =
      loaded("version: 1\nsource: {format: csv}\ntable: {name: &n first, owner: &n second, description: *n}\n");
  EXPECT_EQ(model.table.description, "second");
}

TEST(ModelReadTest, AKeyMayBeAnAlias) {
  Model model = loaded("version: 1\nsource: {format: csv}\ntable: {&k name: t, description: *k}\n");
  EXPECT_EQ(model.table.name, "t");
  EXPECT_EQ(model.table.description, "name");
}

TEST(ModelReadTest, ByteOrderMarkIsSkipped) {
  EXPECT_EQ(error_of("\xEF\xBB\xBFversion: x\n"),
            "version: invalid type: string \"x\", expected u32 at line 1 column 10");
}

}  // namespace
}  // namespace tarvex

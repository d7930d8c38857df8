#include "core/outputs/bundle.hpp"

#include <gtest/gtest.h>

// Records are built with designated initializers that name only the fields
// a case cares about; the rest take their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json_value.hpp"
#include "core/records/model_json.hpp"
#include "tests/cpp/kept_text.hpp"

namespace tarvex {
namespace {

using testing::kept;

std::string text_of(const json::Value& value) {
  return json::to_string(value);
}

Model model_named(std::string table, std::vector<std::string> targets = {}) {
  Model model;
  model.version = 1;
  model.source.format = SourceFormat::Parquet;
  model.source.location = kept("s3://bucket/" + table);
  model.table.name = kept(table);
  for (std::string& target : targets) {
    model.relationships.push_back(Relationship{.to = kept(target), .type = Cardinality::ManyToOne, .on = "id"});
  }
  return model;
}

Project project_of(std::vector<Model> models) {
  Project project;
  project.root = "/p";
  project.manifest.tarvex = 1;
  project.manifest.project.name = "shop";
  project.manifest.models = {"models/*.yml"};
  for (Model& model : models) {
    std::string path = "models/" + std::string(model.table.name) + ".yml";
    project.models.push_back(ModelFile{.path = path, .path_text = path, .model = std::move(model)});
  }
  return project;
}

// Every object along the way must already hold its keys in byte order, since
// the printed text is what reaches Python.
void expect_sorted_keys(const json::Value& value) {
  if (const json::Object* object = value.as_object()) {
    const std::string* previous = nullptr;
    for (const auto& [key, inner] : *object) {
      if (previous) {
        EXPECT_LT(*previous, key);
      }
      previous = &key;
      expect_sorted_keys(inner);
    }
  } else if (const json::Array* array = value.as_array()) {
    for (const json::Value& inner : *array) expect_sorted_keys(inner);
  }
}

TEST(ModelJson, MinimalModelWritesEveryKeyWithNullsAndDefaults) {
  Model model = model_named("t");
  model.columns.push_back(Column{.name = "c", .type = "TEXT"});
  model.metrics.push_back(Metric{.name = "m", .expr = "COUNT(*)"});
  model.views.push_back(View{.name = "v", .sql = "SELECT 1"});
  model.relationships.push_back(Relationship{.to = "u", .type = Cardinality::OneToOne});
  const json::Value json = to_json(model);
  expect_sorted_keys(json);
  EXPECT_EQ(text_of(json),
            R"({"columns":[{"classification":"internal","deprecated":null,"description":null,"name":"c",)"
            R"("primary_key":false,"synonyms":[],"time_dimension":false,"type":"TEXT"}],"context":null,)"
            R"("metrics":[{"context":null,"deprecated":null,"description":null,"example_queries":[],)"
            R"j("expr":"COUNT(*)","filters":[],"name":"m","time_dimension":null,"valid_grains":[]}],)j"
            R"("relationships":[{"columns":null,"on":null,"to":"u","type":"one_to_one"}],)"
            R"("source":{"connection":null,"format":"parquet","location":"s3://bucket/t","relation":null,)"
            R"("schema":null},"table":{"deprecation":null,"description":null,"grain":null,"name":"t",)"
            R"("owner":null,"status":"experimental","tags":[]},"version":1,)"
            R"("views":[{"description":null,"name":"v","sql":"SELECT 1"}]})");
}

TEST(ModelJson, FullModelKeepsValuesListsAndOrder) {
  Model model;
  model.version = 4294967295u;
  model.source = Source{.format = SourceFormat::Sqlserver, .connection = "wh", .schema = "dbo", .relation = "rel"};
  model.table = Table{.name = "t",
                      .description = "desc",
                      .grain = "one row",
                      .owner = "me",
                      .status = Status::Deprecated,
                      .deprecation = Deprecation{.note = "gone", .replaced_by = "t2"},
                      .tags = {"x", "x", "a"}};
  model.columns.push_back(Column{.name = "id",
                                 .type = "BIGINT",
                                 .description = "",
                                 .classification = Classification::Pii,
                                 .synonyms = {"b", "a"},
                                 .primary_key = true,
                                 .time_dimension = true,
                                 .deprecated = Deprecation{.note = "n", .replaced_by = "r"}});
  model.metrics.push_back(Metric{.name = "m",
                                 .expr = "SUM(x)",
                                 .description = "d",
                                 .context = "c",
                                 .example_queries = {"q1", "q2"},
                                 .filters = {"x > 0"},
                                 .time_dimension = "ts",
                                 .valid_grains = {TimeGrain::Week, TimeGrain::Day, TimeGrain::Week},
                                 .deprecated = Deprecation{.note = "old"}});
  model.relationships.push_back(Relationship{
      .to = "c", .type = Cardinality::ManyToMany, .on = "k", .columns = JoinColumns{.local = "l", .remote = "r"}});
  model.views.push_back(View{.name = "v", .description = "vd", .sql = " SELECT 1\n"});
  model.context = "ctx";
  const json::Value json = to_json(model);
  expect_sorted_keys(json);
  EXPECT_EQ(text_of(json),
            R"({"columns":[{"classification":"pii","deprecated":{"note":"n","replaced_by":"r"},"description":"",)"
            R"("name":"id","primary_key":true,"synonyms":["b","a"],"time_dimension":true,"type":"BIGINT"}],)"
            R"("context":"ctx","metrics":[{"context":"c","deprecated":{"note":"old","replaced_by":null},)"
            R"j("description":"d","example_queries":["q1","q2"],"expr":"SUM(x)","filters":["x > 0"],"name":"m",)j"
            R"("time_dimension":"ts","valid_grains":["week","day","week"]}],)"
            R"("relationships":[{"columns":{"local":"l","remote":"r"},"on":"k","to":"c","type":"many_to_many"}],)"
            R"("source":{"connection":"wh","format":"sqlserver","location":null,"relation":"rel","schema":"dbo"},)"
            R"("table":{"deprecation":{"note":"gone","replaced_by":"t2"},"description":"desc","grain":"one row",)"
            R"("name":"t","owner":"me","status":"deprecated","tags":["x","x","a"]},"version":4294967295,)"
            R"("views":[{"description":"vd","name":"v","sql":" SELECT 1\n"}]})");
}

TEST(ModelJson, EnumerationsUseTheirFileNames) {
  for (std::size_t i = 0; i < kSourceFormatNames.size(); ++i) {
    const json::Value json = to_json(Source{.format = static_cast<SourceFormat>(i)});
    EXPECT_EQ(*json.as_object()->find("format")->as_string(), kSourceFormatNames[i]);
  }
  for (std::size_t i = 0; i < kCardinalityNames.size(); ++i) {
    const json::Value json = to_json(Relationship{.to = "x", .type = static_cast<Cardinality>(i)});
    EXPECT_EQ(*json.as_object()->find("type")->as_string(), kCardinalityNames[i]);
  }
  EXPECT_EQ(*to_json(Table{.status = Status::Certified}).as_object()->find("status")->as_string(), "certified");
  EXPECT_EQ(
      *to_json(Column{.classification = Classification::Restricted}).as_object()->find("classification")->as_string(),
      "restricted");
  EXPECT_EQ(*to_json(Column{.classification = Classification::Public}).as_object()->find("classification")->as_string(),
            "public");
}

TEST(ModelJson, ProjectInfoAndConnection) {
  EXPECT_EQ(text_of(to_json(ProjectInfo{.name = "p", .description = "", .owner = std::nullopt})),
            R"({"description":"","name":"p","owner":null})");
  EXPECT_EQ(text_of(to_json(Connection{.kind = ConnectionKind::Postgres})),
            R"({"database":null,"dsn_env":null,"host":null,"kind":"postgres","port":null})");
  EXPECT_EQ(text_of(to_json(Connection{.kind = ConnectionKind::Duckdb,
                                       .dsn_env = "DSN",
                                       .host = "h",
                                       .port = std::uint16_t{5432},
                                       .database = "db"})),
            R"({"database":"db","dsn_env":"DSN","host":"h","kind":"duckdb","port":5432})");
  EXPECT_EQ(text_of(to_json(Connection{.kind = ConnectionKind::Mysql, .port = std::uint16_t{0}})),
            R"({"database":null,"dsn_env":null,"host":null,"kind":"mysql","port":0})");
}

TEST(ModelJson, TimeGrainIntoJsonText) {
  std::string out = "[";
  write_time_grain_json(TimeGrain::Day, out);
  out += ',';
  write_time_grain_json(TimeGrain::Quarter, out);
  EXPECT_EQ(out, R"(["day","quarter")");
}

TEST(TimeGrainReading, FromName) {
  const std::vector<std::pair<std::string, TimeGrain>> names = {
      {"hour", TimeGrain::Hour},   {"day", TimeGrain::Day},         {"week", TimeGrain::Week},
      {"month", TimeGrain::Month}, {"quarter", TimeGrain::Quarter}, {"year", TimeGrain::Year}};
  for (const auto& [text, grain] : names) EXPECT_EQ(time_grain_from_name(text), grain);
  for (const std::string text : {"Day", "DAY", "days", " day", "", "ye\nar"}) {
    EXPECT_EQ(time_grain_from_name(text).error(),
              "unknown variant `" + text + "`, expected one of `hour`, `day`, `week`, `month`, `quarter`, `year`");
  }
}

json::Value object_of(std::vector<std::pair<std::string, json::Value>> entries) {
  json::Object object;
  for (auto& [key, value] : entries) object.insert(std::move(key), std::move(value));
  return object;
}

TEST(TimeGrainReading, FromJson) {
  EXPECT_EQ(time_grain_from_json(json::Value("day")), TimeGrain::Day);
  EXPECT_EQ(time_grain_from_json(object_of({{"quarter", nullptr}})), TimeGrain::Quarter);
  EXPECT_EQ(time_grain_from_json_key("year"), TimeGrain::Year);

  const std::vector<std::pair<json::Value, std::string>> failures = {
      {json::Value("Day"), "unknown variant `Day`, expected one of `hour`, `day`, `week`, `month`, `quarter`, `year`"},
      {object_of({{"quarter", 1}}), "invalid type: integer `1`, expected unit"},
      {object_of({{"day", "x"}}), "invalid type: string \"x\", expected unit"},
      {object_of({{"day", json::Array{}}}), "invalid type: sequence, expected unit"},
      // The key is read before the value.
      {object_of({{"days", 1}}),
       "unknown variant `days`, expected one of `hour`, `day`, `week`, `month`, `quarter`, `year`"},
      {object_of({}), "invalid value: map, expected map with a single key"},
      {object_of({{"day", nullptr}, {"week", nullptr}}), "invalid value: map, expected map with a single key"},
      {json::Value(5), "invalid type: integer `5`, expected string or map"},
      {json::Value(std::int64_t{-3}), "invalid type: integer `-3`, expected string or map"},
      {json::Value(std::numeric_limits<std::uint64_t>::max()),
       "invalid type: integer `18446744073709551615`, expected string or map"},
      {json::Value(json::Array{json::Value("day")}), "invalid type: sequence, expected string or map"},
      {json::Value(true), "invalid type: boolean `true`, expected string or map"},
      {json::Value(false), "invalid type: boolean `false`, expected string or map"},
      {json::Value(nullptr), "invalid type: unit value, expected string or map"},
      {json::Value(1.5), "invalid type: floating point `1.5`, expected string or map"},
  };
  for (const auto& [value, message] : failures) {
    const auto result = time_grain_from_json(value);
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_EQ(result.error(), message);
  }
}

TEST(TimeGrainReading, FoundTextsOfNumbersAndStrings) {
  const auto found_float = [](double d) { return describe_json_value(json::Value(d)); };
  EXPECT_EQ(found_float(1.0), "floating point `1.0`");
  EXPECT_EQ(found_float(100000.0), "floating point `100000.0`");
  EXPECT_EQ(found_float(-0.0), "floating point `-0.0`");
  EXPECT_EQ(found_float(0.1), "floating point `0.1`");
  EXPECT_EQ(found_float(-2.5), "floating point `-2.5`");
  EXPECT_EQ(found_float(1.5e-7), "floating point `0.00000015`");
  // Shortest digits, not the exact binary value (which is 99999999999999991611392).
  EXPECT_EQ(found_float(1e23), "floating point `100000000000000000000000.0`");

  EXPECT_EQ(describe_json_value(json::Value(std::string("a\"b\\c\td\re\nf\0g", 13))),
            R"(string "a\"b\\c\td\re\nf\0g")");
  EXPECT_EQ(describe_json_value(json::Value("\x01\x7f")), R"(string "\u{1}\u{7f}")");
  EXPECT_EQ(describe_json_value(json::Value("caf\xC3\xA9 \xE2\x80\xA8")), "string \"caf\xC3\xA9 \\u{2028}\"");
  EXPECT_EQ(describe_json_value(json::Value("\xFF"
                                            "a")),
            R"(string "\u{fffd}a")");
  EXPECT_EQ(describe_json_value(json::Value(json::Object{})), "map");
}

TEST(Bundle, EmptyProjectHoldsTheConstants) {
  const Bundle bundle = build_bundle(project_of({}));
  EXPECT_EQ(bundle.bundle_version, 1u);
  EXPECT_EQ(bundle.tool_version, "0.1.0");
  EXPECT_FALSE(bundle.generated_at_epoch.has_value());
  EXPECT_EQ(text_of(bundle.to_json()),
            R"({"bundle_version":1,"connections":{},"generated_at_epoch":null,"join_graph":{},)"
            R"("project":{"description":null,"name":"shop","owner":null},"spec_version":1,"tables":{},)"
            R"("tool_version":"0.1.0"})");
}

TEST(Bundle, WholeBundleAsJson) {
  Project project = project_of({model_named("orders", {"customers"}), model_named("customers")});
  project.manifest.tarvex = 1;
  project.manifest.project = ProjectInfo{.name = "shop", .description = "d", .owner = "o"};
  project.manifest.connections.emplace("wh", Connection{.kind = ConnectionKind::Snowflake, .port = std::uint16_t{1}});
  project.manifest.connections.emplace("Alpha", Connection{.kind = ConnectionKind::Postgres});
  const json::Value json = build_bundle(project).to_json();
  expect_sorted_keys(json);
  const std::string model_tail =
      R"("table":{"deprecation":null,"description":null,"grain":null,"name":"%","owner":null,)"
      R"("status":"experimental","tags":[]},"version":1,"views":[]})";
  const auto model_text = [&](const std::string& table, const std::string& relationships) {
    std::string tail = model_tail;
    tail.replace(tail.find('%'), 1, table);
    return R"({"columns":[],"context":null,"metrics":[],"relationships":[)" + relationships +
           R"(],"source":{"connection":null,"format":"parquet","location":"s3://bucket/)" + table +
           R"(","relation":null,"schema":null},)" + tail;
  };
  EXPECT_EQ(text_of(json),
            R"({"bundle_version":1,"connections":{"Alpha":{"database":null,"dsn_env":null,"host":null,)"
            R"("kind":"postgres","port":null},"wh":{"database":null,"dsn_env":null,"host":null,)"
            R"("kind":"snowflake","port":1}},"generated_at_epoch":null,)"
            R"("join_graph":{"customers":["orders"],"orders":["customers"]},)"
            R"("project":{"description":"d","name":"shop","owner":"o"},"spec_version":1,"tables":{"customers":)" +
                model_text("customers", "") + R"(,"orders":)" +
                model_text("orders", R"({"columns":null,"on":"id","to":"customers","type":"many_to_one"})") +
                R"(},"tool_version":"0.1.0"})");
}

TEST(Bundle, GeneratedAtEpochIsWrittenWhenSet) {
  Bundle bundle = build_bundle(project_of({}));
  bundle.generated_at_epoch = 1700000000;
  const json::Value json = bundle.to_json();
  EXPECT_EQ(text_of(*json.as_object()->find("generated_at_epoch")), "1700000000");
}

TEST(JoinGraph, RepeatedAndSelfRelationshipsCollapse) {
  // a: to b, to b again, to a; b: to a.
  const Bundle bundle = build_bundle(project_of({model_named("a", {"b", "b", "a"}), model_named("b", {"a"})}));
  EXPECT_EQ(bundle.join_graph, (JoinGraph{{"a", {"a", "b"}}, {"b", {"a"}}}));
}

TEST(JoinGraph, OneSidedRelationshipReachesBothEnds) {
  const Bundle bundle = build_bundle(project_of({model_named("customers"), model_named("orders", {"customers"})}));
  EXPECT_EQ(bundle.join_graph, (JoinGraph{{"customers", {"orders"}}, {"orders", {"customers"}}}));
}

TEST(JoinGraph, LoneTableHasAnEmptyEntry) {
  const Bundle bundle = build_bundle(project_of({model_named("lonely")}));
  EXPECT_EQ(bundle.join_graph, (JoinGraph{{"lonely", {}}}));
  const json::Value json = bundle.to_json();
  EXPECT_EQ(text_of(*json.as_object()->find("join_graph")), R"({"lonely":[]})");
}

TEST(JoinGraph, NamesSortByBytes) {
  // "\xC3\xA9" (e-acute) must sort after every ASCII name, as unsigned bytes do.
  const Bundle bundle = build_bundle(
      project_of({model_named("order_items", {"order"}),
                  model_named("hub", {"\xC3\xA9t\xC3\xA9", "order_items", "order", "Zeta", "alpha"}),
                  model_named("order"), model_named("Zeta"), model_named("alpha"), model_named("\xC3\xA9t\xC3\xA9")}));
  EXPECT_EQ(bundle.join_graph.at("hub"),
            (std::vector<std::string>{"Zeta", "alpha", "order", "order_items", "\xC3\xA9t\xC3\xA9"}));
  EXPECT_EQ(bundle.join_graph.at("order"), (std::vector<std::string>{"hub", "order_items"}));
  std::vector<std::string> keys;
  for (const auto& [key, _] : bundle.tables) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Zeta", "alpha", "hub", "order", "order_items", "\xC3\xA9t\xC3\xA9"}));
  const json::Value json = bundle.to_json();
  expect_sorted_keys(json);
  std::vector<std::string> json_keys;
  for (const auto& [key, _] : *json.as_object()->find("join_graph")->as_object()) json_keys.push_back(key);
  EXPECT_EQ(json_keys, keys);
}

TEST(JoinGraph, UnvalidatedProjectStillCompletes) {
  Model first = model_named("t", {"ghost"});
  Model second = model_named("t");
  second.version = 2;
  const Bundle bundle = build_bundle(project_of({std::move(first), std::move(second)}));
  EXPECT_EQ(bundle.join_graph, (JoinGraph{{"ghost", {"t"}}, {"t", {"ghost"}}}));
  ASSERT_EQ(bundle.tables.size(), 1u);
  EXPECT_EQ(bundle.tables.at("t").version, 2u);
}

TEST(Bundle, MovingAndCopyingBuildTheSameBundle) {
  Project project = project_of({model_named("a", {"b"}), model_named("b")});
  project.manifest.connections.emplace("c", Connection{.kind = ConnectionKind::Bigquery});
  const std::string copied = text_of(build_bundle(project).to_json());
  EXPECT_EQ(project.models.size(), 2u);
  EXPECT_EQ(project.models[0].model.table.name, "a");
  EXPECT_EQ(text_of(build_bundle(std::move(project)).to_json()), copied);
}

TEST(Bundle, RelationshipTargetsKeepDeclarationOrder) {
  EXPECT_EQ(relationship_targets(model_named("x", {"c", "a", "c"})), (std::vector<std::string>{"c", "a", "c"}));
  EXPECT_TRUE(relationship_targets(model_named("x")).empty());
}

}  // namespace
}  // namespace tarvex

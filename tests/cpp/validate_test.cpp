#include "core/checks/validate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpp/kept_text.hpp"

namespace tarvex {
namespace {

using testing::kept;

// Small builders: a valid parquet model unless a test says otherwise.
// "c7"; appended rather than added to a literal, which g++ 12 misreads as
// an overlapping copy (-Wrestrict).
std::string numbered_column_name(int i) {
  std::string name = "c";
  name += std::to_string(i);
  return name;
}

Column column(std::string name, std::string type = "int64") {
  Column c;
  c.name = kept(name);
  c.type = kept(type);
  return c;
}

Model model(std::string table, std::vector<Column> columns = {column("id")}) {
  Model m;
  m.version = 1;
  m.table.name = kept(table);
  m.source.format = SourceFormat::Parquet;
  m.source.location = "s3://bucket/data";
  m.columns = std::move(columns);
  return m;
}

Metric metric(std::string name, std::string expr = "sum(id)") {
  Metric m;
  m.name = kept(name);
  m.expr = kept(expr);
  return m;
}

Relationship on(std::string to, std::string column) {
  Relationship r;
  r.to = kept(to);
  r.type = Cardinality::ManyToOne;
  r.on = kept(column);
  return r;
}

Relationship by_columns(std::string to, std::string local, std::string remote) {
  Relationship r;
  r.to = kept(to);
  r.columns = JoinColumns{kept(local), kept(remote)};
  return r;
}

struct ProjectBuilder {
  Project project;
  ProjectBuilder& add(std::string path, Model m) {
    ModelFile file;
    file.path = path;
    file.path_text = std::move(path);
    file.model = std::move(m);
    project.models.push_back(std::move(file));
    return *this;
  }
  ProjectBuilder& connection(std::string name, ConnectionKind kind) {
    project.manifest.connections[std::move(name)] = Connection{kind, {}, {}, {}, {}};
    return *this;
  }
};

std::vector<std::string> texts(const Diagnostics& diagnostics) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics) out.push_back(d.text());
  return out;
}

using Texts = std::vector<std::string>;

TEST(Validate, EmptyAndCleanProjectsHaveNoDiagnostics) {
  EXPECT_TRUE(validate_project(Project{}).empty());

  Model orders = model("orders", {column("id"), column("customer_id"), column("at", "timestamp")});
  orders.columns[2].time_dimension = true;
  orders.metrics = {metric("revenue")};
  orders.metrics[0].time_dimension = "at";
  orders.relationships = {on("customers", "customer_id"), by_columns("orders", "id", "id")};
  orders.views = {View{"recent", {}, "select 1"}};
  orders.table.status = Status::Deprecated;
  orders.table.deprecation = Deprecation{"use orders_v2", {}};
  Model customers = model("customers", {column("customer_id")});
  customers.source = Source{SourceFormat::Postgres, {}, "warehouse", {}, {}};
  ProjectBuilder b;
  b.connection("warehouse", ConnectionKind::Postgres).add("customers.yml", customers).add("orders.yml", orders);
  EXPECT_EQ(texts(validate_project(b.project)), Texts{});
}

TEST(Validate, DuplicateTableNameReportsLaterFilesAndResolvesToTheFirst) {
  ProjectBuilder b;
  b.add("a.yml", model("t", {column("first_only")}))
      .add("b.yml", model("t", {column("second_only")}))
      .add("c.yml", model("t", {column("first_only")}));
  Model user = model("u", {column("first_only"), column("second_only")});
  user.relationships = {on("t", "first_only"), on("t", "second_only")};
  b.add("d.yml", user);
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{"b.yml: duplicate table name `t`", "c.yml: duplicate table name `t`",
                   "d.yml: relationship to `t` uses remote column `second_only` which `t` does not define"}));
}

TEST(Validate, DatabaseSourcesNeedAMatchingDeclaredConnection) {
  struct Case {
    Source source;
    Texts expected;
  };
  const std::vector<Case> cases = {
      {{SourceFormat::Duckdb, "file.duckdb", {}, {}, {}}, {"m.yml: source format `Duckdb` requires `connection`"}},
      {{SourceFormat::Postgres, {}, "mysql_conn", {}, {}},
       {"m.yml: source format `Postgres` does not match connection `mysql_conn` of kind `Mysql`"}},
      {{SourceFormat::Snowflake, {}, "nowhere", {}, {}},
       {"m.yml: connection `nowhere` is not defined in semantic.yml"}},
      // Connection names are exact: no case folding, no trimming.
      {{SourceFormat::Mysql, {}, "Mysql_conn", {}, {}},
       {"m.yml: connection `Mysql_conn` is not defined in semantic.yml"}},
      {{SourceFormat::Bigquery, {}, "", {}, {}}, {"m.yml: connection `` is not defined in semantic.yml"}},
      {{SourceFormat::Sqlserver, {}, "duck", {}, {}},
       {"m.yml: source format `Sqlserver` does not match connection `duck` of kind `Duckdb`"}},
      {{SourceFormat::Mysql, {}, "mysql_conn", {}, {}}, {}},
  };
  for (const Case& c : cases) {
    Model m = model("m");
    m.source = c.source;
    ProjectBuilder b;
    b.connection("mysql_conn", ConnectionKind::Mysql).connection("duck", ConnectionKind::Duckdb).add("m.yml", m);
    EXPECT_EQ(texts(validate_project(b.project)), c.expected) << name(c.source.format);
  }
}

TEST(Validate, EachDatabaseFormatMatchesOnlyItsOwnKind) {
  for (int f = static_cast<int>(SourceFormat::Postgres); f <= static_cast<int>(SourceFormat::Duckdb); ++f) {
    for (int k = 0; k <= static_cast<int>(ConnectionKind::Duckdb); ++k) {
      const auto format = static_cast<SourceFormat>(f);
      const auto kind = static_cast<ConnectionKind>(k);
      Model m = model("m");
      m.source = Source{format, {}, "c", {}, {}};
      ProjectBuilder b;
      b.connection("c", kind).add("m.yml", m);
      const bool same_engine = name(format) == name(kind);
      EXPECT_EQ(validate_project(b.project).empty(), same_engine) << name(format) << " " << name(kind);
    }
  }
}

TEST(Validate, ConnectionNotDefinedWhenManifestHasNone) {
  Model m = model("m");
  m.source = Source{SourceFormat::Databricks, "ignored", "lake", {}, {}};
  ProjectBuilder b;
  b.add("m.yml", m);
  EXPECT_EQ(texts(validate_project(b.project)), Texts{"m.yml: connection `lake` is not defined in semantic.yml"});
}

TEST(Validate, FileSourcesCheckLocationConnectionAndColumnsIndependently) {
  Model csv = model("c", {});
  csv.source = Source{SourceFormat::Csv, {}, "db", {}, {}};
  Model txt = model("t", {});
  txt.source = Source{SourceFormat::Txt, "", {}, {}, {}};  // empty location counts as present
  Model json = model("j", {});
  json.source = Source{SourceFormat::Json, "x.json", "", {}, {}};  // empty connection counts as present
  Model delta = model("d");
  delta.source = Source{SourceFormat::Delta, {}, {}, "schema", "relation"};
  ProjectBuilder b;
  b.connection("db", ConnectionKind::Duckdb).add("c.yml", csv).add("d.yml", delta).add("j.yml", json).add("t.yml", txt);
  EXPECT_EQ(texts(validate_project(b.project)), (Texts{
                                                    "c.yml: source format `Csv` requires `location`",
                                                    "c.yml: file-based sources must not set `connection`",
                                                    "c.yml: csv/txt sources must declare columns (no embedded schema)",
                                                    "d.yml: source format `Delta` requires `location`",
                                                    "j.yml: file-based sources must not set `connection`",
                                                    "t.yml: csv/txt sources must declare columns (no embedded schema)",
                                                }));
}

TEST(Validate, ColumnsReportDuplicatesThenTypes) {
  ProjectBuilder b;
  b.add("m.yml", model("m", {column("a"), column("a", "varchar"), column("b", " Int65 "), column("A"),
                             column("c", "decimal(10,2)")}));
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{
                "m.yml: duplicate column `a`",
                "m.yml: column `a`: unknown column type `varchar` (expected one of int8..int64, uint8..uint64, "
                "float32, float64, decimal(p,s), string, bool, date, timestamp, time, binary)",
                "m.yml: column `b`: unknown column type ` Int65 ` (expected one of int8..int64, uint8..uint64, "
                "float32, float64, decimal(p,s), string, bool, date, timestamp, time, binary)",
            }));
}

TEST(Validate, OneTimeAxisMessagePerModelListingEveryMarkedColumn) {
  auto marked = [](std::vector<std::string> names, std::vector<bool> flags) {
    std::vector<Column> columns;
    for (std::size_t i = 0; i < names.size(); ++i) {
      columns.push_back(column(names[i], "date"));
      columns.back().time_dimension = flags[i];
    }
    return columns;
  };
  ProjectBuilder b;
  b.add("one.yml", model("one", marked({"a", "b"}, {true, false})))
      .add("three.yml", model("three", marked({"x", "y", "n", "z"}, {true, true, false, true})))
      .add("two.yml", model("two", marked({"p", "q"}, {true, true})));
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{
                "three.yml: multiple columns marked time_dimension (x, y, z); only one default time axis allowed",
                "two.yml: multiple columns marked time_dimension (p, q); only one default time axis allowed",
            }));
  Model m = model("m", marked({"a", "b", "c"}, {false, true, true}));
  const auto columns = time_dimension_columns(m);
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0], &m.columns[1]);
  EXPECT_EQ(columns[1], &m.columns[2]);
}

TEST(Validate, MetricsAndViews) {
  Model m = model("m", {column("id"), column("created_at", "timestamp")});
  m.metrics = {metric("a"), metric("a", " \n\t\u00a0"), metric("b", ""), metric("c"), metric("d"), metric("e")};
  m.metrics[3].time_dimension = "Created_At";  // case counts
  m.metrics[4].time_dimension = "created_at";  // the flag is not needed
  m.metrics[5].time_dimension = "";
  m.views = {View{"v", {}, "select 1"}, View{"v", {}, "\r\n "}, View{"w", "described", ""}, View{"x", {}, "\u200b"}};
  ProjectBuilder b;
  b.add("m.yml", m);
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{
                "m.yml: duplicate metric `a`",
                "m.yml: metric `a` has an empty expr",
                "m.yml: metric `b` has an empty expr",
                "m.yml: metric `c` references time_dimension `Created_At` which is not a column",
                "m.yml: metric `e` references time_dimension `` which is not a column",
                "m.yml: duplicate view `v`",
                "m.yml: view `v` has an empty sql body",
                "m.yml: view `w` has an empty sql body",
            }));
}

TEST(Validate, NamesRepeatOnlyWithinTheirOwnList) {
  // A column, a metric and a view may share a name, and so may two models.
  Model m = model("m", {column("x")});
  m.metrics = {metric("x")};
  m.views = {View{"x", {}, "select 1"}};
  Model n = m;
  n.table.name = "n";
  ProjectBuilder b;
  b.add("m.yml", m).add("n.yml", n);
  EXPECT_TRUE(validate_project(b.project).empty());
}

TEST(Validate, DeprecatedTableNeedsANote) {
  Model bare = model("bare");
  bare.table.status = Status::Deprecated;
  Model noted = model("noted");
  noted.table.status = Status::Deprecated;
  noted.table.deprecation = Deprecation{"", {}};
  Model live = model("live");
  live.table.status = Status::Certified;
  live.table.deprecation = Deprecation{"stray", "x"};
  ProjectBuilder b;
  b.add("a.yml", bare).add("b.yml", noted).add("c.yml", live);
  EXPECT_EQ(texts(validate_project(b.project)),
            Texts{"a.yml: table `bare` is deprecated but has no `deprecation` note telling agents what to use "
                  "instead"});
}

TEST(Validate, FirstPassStepsRunInOrderForEachModel) {
  Model m = model("t", {column("a", "int"), column("a", "date"), column("b", "date")});
  m.columns[1].time_dimension = m.columns[2].time_dimension = true;
  m.source = Source{SourceFormat::Csv, {}, {}, {}, {}};
  m.metrics = {metric("k", "")};
  m.views = {View{"v", {}, ""}};
  m.table.status = Status::Deprecated;
  m.relationships = {on("missing", "a")};
  ProjectBuilder b;
  b.add("a.yml", model("t")).add("b.yml", m).add("c.yml", model("u", {}));
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{
                "b.yml: duplicate table name `t`",
                "b.yml: source format `Csv` requires `location`",
                "b.yml: column `a`: unknown column type `int` (expected one of int8..int64, uint8..uint64, "
                "float32, float64, decimal(p,s), string, bool, date, timestamp, time, binary)",
                "b.yml: duplicate column `a`",
                "b.yml: multiple columns marked time_dimension (a, b); only one default time axis allowed",
                "b.yml: metric `k` has an empty expr",
                "b.yml: view `v` has an empty sql body",
                "b.yml: table `t` is deprecated but has no `deprecation` note telling agents what to use instead",
                "b.yml: relationship target `missing` is not a table in this project",
            }));
}

TEST(Validate, RelationshipsComeAfterEveryModelsFirstPass) {
  Model a = model("a");
  a.relationships = {on("nowhere", "id")};
  ProjectBuilder b;
  b.add("a.yml", a).add("b.yml", model("a"));
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{"b.yml: duplicate table name `a`",
                   "a.yml: relationship target `nowhere` is not a table in this project"}));
}

TEST(Validate, RelationshipChecks) {
  Model orders = model("orders", {column("id"), column("customer_id"), column("")});
  orders.relationships = {
      on("nowhere", "x"),  // target only, whatever else it holds
      [] {
        Relationship r = on("nowhere", "x");
        r.columns = JoinColumns{"a", "b"};
        return r;
      }(),
      [] {
        Relationship r = on("customers", "id");
        r.columns = JoinColumns{"a", "b"};
        return r;
      }(),
      [] {
        Relationship r;
        r.to = "customers";
        return r;
      }(),
      on("customers", "customer_id"),  // fine
      on("customers", "cust_key"),     // only in the target: local message alone
      on("customers", "id"),           // only local: remote message alone
      on("customers", ""),             // local has an empty-named column, remote does not
      by_columns("customers", "missing", "also_missing"),
      by_columns("orders", "id", "customer_id"),  // a model may point at itself
      on("Customers", "id"),                      // table names are exact
  };
  Model customers = model("customers", {column("customer_id"), column("cust_key")});
  ProjectBuilder b;
  b.add("customers.yml", customers).add("orders.yml", orders);
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{
                "orders.yml: relationship target `nowhere` is not a table in this project",
                "orders.yml: relationship target `nowhere` is not a table in this project",
                "orders.yml: relationship to `customers` sets both `on` and `columns`; pick one",
                "orders.yml: relationship to `customers` needs `on` or `columns`",
                "orders.yml: relationship to `customers` uses local column `cust_key` which is not defined",
                "orders.yml: relationship to `customers` uses remote column `id` which `customers` does not define",
                "orders.yml: relationship to `customers` uses remote column `` which `customers` does not define",
                "orders.yml: relationship to `customers` uses local column `missing` which is not defined",
                "orders.yml: relationship to `customers` uses remote column `also_missing` which `customers` does "
                "not define",
                "orders.yml: relationship target `Customers` is not a table in this project",
            }));
}

TEST(Validate, RelationshipsAgainstWideTables) {
  std::vector<Column> many;
  for (int i = 0; i < 200; ++i) many.push_back(column(numbered_column_name(i)));
  Model wide = model("wide", many);
  for (int i = 0; i < 200; i += 7) wide.relationships.push_back(on("wide", numbered_column_name(i)));
  wide.relationships.push_back(by_columns("wide", "c199", "c200"));
  wide.relationships.push_back(by_columns("wide", "x", "c0"));
  ProjectBuilder b;
  b.add("w.yml", wide);
  EXPECT_EQ(texts(validate_project(b.project)),
            (Texts{"w.yml: relationship to `wide` uses remote column `c200` which `wide` does not define",
                   "w.yml: relationship to `wide` uses local column `x` which is not defined"}));
}

TEST(Validate, NameSetsStartAfreshForEachModel) {
  // A wide model first, so the next models reuse a grown set.
  std::vector<Column> wide;
  for (int i = 0; i < 300; ++i) wide.push_back(column(numbered_column_name(i % 150)));
  Model a = model("a", wide);
  Model b = model("b", {column("c1"), column("c2"), column("c1")});
  Model c = model("c", {column("c2")});
  c.metrics = {metric("c2"), metric("c2")};
  ProjectBuilder builder;
  builder.add("a.yml", a).add("b.yml", b).add("c.yml", c);
  const Diagnostics found = validate_project(builder.project);
  ASSERT_EQ(found.size(), 152u);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(found[i].text(), "a.yml: duplicate column `c" + std::to_string(i) + "`");
  EXPECT_EQ(found[150].text(), "b.yml: duplicate column `c1`");
  EXPECT_EQ(found[151].text(), "c.yml: duplicate metric `c2`");
}

TEST(Diagnostic, TextAndJsonForms) {
  const Diagnostic d{"models/sub/orders.yml", "table `orders` has no owner"};
  EXPECT_EQ(d.text(), "models/sub/orders.yml: table `orders` has no owner");

  const json::Value list = diagnostics_to_json({d, Diagnostic{"b.yml", "second"}});
  const json::Array* array = list.as_array();
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->size(), 2u);
  const json::Object* first = (*array)[0].as_object();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ(*first->find("file")->as_string(), "models/sub/orders.yml");
  EXPECT_EQ(*first->find("message")->as_string(), "table `orders` has no owner");
  EXPECT_EQ(*(*array)[1].as_object()->find("file")->as_string(), "b.yml");
  EXPECT_TRUE(diagnostics_to_json({}).as_array()->empty());
}

}  // namespace
}  // namespace tarvex

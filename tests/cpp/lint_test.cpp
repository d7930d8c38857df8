#include "core/checks/lint.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cpp/kept_text.hpp"

namespace tarvex {
namespace {

using testing::kept;

using Texts = std::vector<std::string>;

Model documented(std::string table) {
  Model m;
  m.table.name = kept(table);
  m.table.description = "one row per order";
  m.table.grain = "order";
  m.table.owner = "sales";
  Column id;
  id.name = "id";
  id.type = "int64";
  id.description = "key";
  id.primary_key = true;
  m.columns = {id};
  Metric revenue;
  revenue.name = "revenue";
  revenue.expr = "sum(amount)";
  revenue.description = "gross";
  revenue.context = "before refunds";
  revenue.example_queries = {"what was revenue last week?"};
  m.metrics = {revenue};
  return m;
}

Project project_of(std::vector<std::pair<std::string, Model>> models) {
  Project p;
  for (auto& [path, m] : models) p.models.push_back(ModelFile{path, path, std::move(m)});
  return p;
}

Texts texts(const Diagnostics& diagnostics) {
  Texts out;
  for (const Diagnostic& d : diagnostics) out.push_back(d.text());
  return out;
}

TEST(Lint, FullyDocumentedProjectIsQuiet) {
  EXPECT_TRUE(lint_project(Project{}).empty());
  Model m = documented("orders");
  m.columns.push_back(m.columns[0]);  // two key columns are fine
  m.columns[1].name = "line";
  // Present but empty or blank texts count as documentation; nothing is trimmed.
  m.table.description = "";
  m.table.grain = " ";
  m.table.owner = "\n";
  m.metrics[0].context = "";
  m.columns[0].description = "";
  // Never looked at: views, relationships, status, sources.
  m.table.status = Status::Deprecated;
  m.views = {View{"v", {}, ""}};
  m.relationships = {Relationship{"nowhere", Cardinality::OneToOne, {}, {}}};
  EXPECT_EQ(texts(lint_project(project_of({{"orders.yml", m}}))), Texts{});
}

TEST(Lint, BareTableDrawsFourWarnings) {
  Model m;
  m.table.name = "bare";
  EXPECT_EQ(texts(lint_project(project_of({{"sub/bare.yml", m}}))),
            (Texts{
                "sub/bare.yml: table `bare` has no description",
                "sub/bare.yml: table `bare` has no grain; agents cannot reason about row meaning",
                "sub/bare.yml: table `bare` has no owner",
                "sub/bare.yml: table `bare` declares no primary key column",
            }));
}

TEST(Lint, ColumnsAndMetricsInDeclarationOrder) {
  Model m = documented("t");
  m.columns[0].primary_key = false;
  m.columns[0].description.reset();
  Column second = m.columns[0];
  second.name = "second";
  second.deprecated = Deprecation{"gone", {}};  // deprecated columns are warned all the same
  m.columns.push_back(second);
  m.columns.push_back(m.columns[0]);  // a repeated name is warned twice
  Metric bare;
  bare.name = "bare";
  Metric partial = m.metrics[0];
  partial.name = "partial";
  partial.context.reset();
  m.metrics = {bare, m.metrics[0], partial};
  EXPECT_EQ(texts(lint_project(project_of({{"t.yml", m}}))),
            (Texts{
                "t.yml: table `t` declares no primary key column",
                "t.yml: column `id` has no description",
                "t.yml: column `second` has no description",
                "t.yml: column `id` has no description",
                "t.yml: metric `bare` has no description",
                "t.yml: metric `bare` has no `context`; agents will guess at caveats",
                "t.yml: metric `bare` has no example_queries; these anchor agent question-matching",
                "t.yml: metric `partial` has no `context`; agents will guess at caveats",
            }));
}

TEST(Lint, ModelsInProjectOrderUnderTheirOwnFiles) {
  Model a = documented("same");
  a.table.owner.reset();
  Model b = documented("same");
  b.table.grain.reset();
  EXPECT_EQ(texts(lint_project(project_of({{"a.yml", a}, {"b.yml", b}}))),
            (Texts{"a.yml: table `same` has no owner",
                   "b.yml: table `same` has no grain; agents cannot reason about row meaning"}));
}

}  // namespace
}  // namespace tarvex

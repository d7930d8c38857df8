#include "core/load/load.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/load/table_index.hpp"
#include "tests/cpp/temp_tree.hpp"

namespace tarvex {
namespace {

using testing::TempTree;
using testing::WorkingDirectory;

std::string manifest(const std::vector<std::string>& patterns, int version = 1) {
  std::string text = "tarvex: " + std::to_string(version) + "\nproject:\n  name: shop\nmodels:\n";
  for (const std::string& pattern : patterns) text += "  - '" + pattern + "'\n";
  return text;
}

std::string model(const std::string& table) {
  return "version: 1\nsource:\n  format: parquet\ntable:\n  name: " + table + "\n";
}

std::string load_error(const std::string& path) {
  auto project = load_project(path);
  if (project) return "(loaded " + std::to_string(project->models.size()) + " models)";
  return project.error().message();
}

std::vector<std::string> paths(const Project& project) {
  std::vector<std::string> out;
  for (const ModelFile& file : project.models) out.push_back(file.path_text);
  return out;
}

std::vector<std::string> tables(const Project& project) {
  std::vector<std::string> out;
  for (const ModelFile& file : project.models) out.push_back(file.model.table.name);
  return out;
}

using Texts = std::vector<std::string>;

// --- finding the manifest -------------------------------------------------

class ManifestDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.write("p/semantic.yml", manifest({"models/*.yml"}));
    tree_.write("p/other.yaml", manifest({"models/o*.yml"}));
    tree_.write("p/models/orders.yml", model("orders"));
    tree_.write("p/models/users.yml", model("users"));
  }
  TempTree tree_;
};

TEST_F(ManifestDiscovery, DirectoryOrManifestFile) {
  for (const std::string& path : {tree_.path("p"), tree_.path("p") + "/", tree_.path("p/semantic.yml")}) {
    auto project = load_project(path);
    ASSERT_TRUE(project.has_value()) << path << ": " << project.error().message();
    EXPECT_EQ(project->root, tree_.path("p")) << path;
    EXPECT_EQ(project->manifest.project.name, "shop");
    EXPECT_EQ(paths(*project), (Texts{"models/orders.yml", "models/users.yml"})) << path;
  }
}

TEST_F(ManifestDiscovery, AnyFileNamedIsTheManifest) {
  auto project = load_project(tree_.path("p/other.yaml"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  EXPECT_EQ(project->root, tree_.path("p"));
  EXPECT_EQ(paths(*project), (Texts{"models/orders.yml"}));
}

TEST_F(ManifestDiscovery, BareFileNameResolvesAgainstTheWorkingDirectory) {
  WorkingDirectory here(tree_.path("p"));
  auto project = load_project("semantic.yml");
  ASSERT_TRUE(project.has_value()) << project.error().message();
  EXPECT_EQ(project->root, "");
  EXPECT_EQ(paths(*project), (Texts{"models/orders.yml", "models/users.yml"}));
  auto relative = load_project(".");
  ASSERT_TRUE(relative.has_value()) << relative.error().message();
  EXPECT_EQ(relative->root, ".");
  EXPECT_EQ(paths(*relative), (Texts{"models/orders.yml", "models/users.yml"}));
}

TEST(LoadRoot, EmptyRootKeepsMatchedPathsUnchanged) {
  TempTree tree;
  tree.write("semantic.yml", manifest({"./m/*.yml"}));
  tree.write("m/a.yml", model("a"));
  WorkingDirectory here(tree.root());
  auto bare = load_project("semantic.yml");
  ASSERT_TRUE(bare.has_value()) << bare.error().message();
  EXPECT_EQ(paths(*bare), (Texts{"./m/a.yml"}));
  // A root of "." is one component, and it is stripped.
  auto dotted = load_project("./semantic.yml");
  ASSERT_TRUE(dotted.has_value()) << dotted.error().message();
  EXPECT_EQ(dotted->root, ".");
  EXPECT_EQ(paths(*dotted), (Texts{"m/a.yml"}));
}

TEST_F(ManifestDiscovery, NotFound) {
  tree_.mkdir("empty");
  tree_.mkdir("nested/semantic.yml");
  ASSERT_EQ(::mkfifo(tree_.path("pipe.yml").c_str(), 0600), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {tree_.path("empty"), tree_.path("empty") + "/semantic.yml"},
      {tree_.path("empty") + "/", tree_.path("empty") + "/semantic.yml"},
      {tree_.path("nope/x.yml"), tree_.path("nope/x.yml")},  // exactly as passed
      {tree_.path("nested"), tree_.path("nested") + "/semantic.yml"},
      {tree_.path("pipe.yml"), tree_.path("pipe.yml")},
      {"", ""},
      {tree_.path("p/semantic.yml") + "/", tree_.path("p/semantic.yml") + "/"},
      {tree_.path("p") + std::string(1, '\0') + "x", tree_.path("p") + std::string(1, '\0') + "x"},
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(load_error(path), "manifest not found at " + shown) << path;
}

// --- the manifest's own failures ---------------------------------------------

TEST(LoadManifest, SpecVersion) {
  TempTree tree;
  tree.write("v2/semantic.yml", manifest({}, 2));
  tree.write("v2-bad/semantic.yml", manifest({}, 2) + "extra: 1\n");
  EXPECT_EQ(load_error(tree.path("v2")), "unsupported spec version 2 (this build supports version 1)");
  // A broken record rule wins over the version.
  const std::string parse = load_error(tree.path("v2-bad"));
  EXPECT_EQ(parse.rfind("failed to parse " + tree.path("v2-bad") + "/semantic.yml: ", 0), 0u) << parse;
  EXPECT_NE(parse.find("unknown field `extra`"), std::string::npos) << parse;
}

TEST(LoadManifest, ReadFailure) {
  TempTree tree;
  tree.write("p/semantic.yml", "tarvex: 1\nproject:\n  name: caf\xE9\nmodels: []\n");
  EXPECT_EQ(load_error(tree.path("p")),
            "failed to read " + tree.path("p") + "/semantic.yml: stream did not contain valid UTF-8");
}

TEST(LoadManifest, EmptyOrUnmatchedModelsGiveNoModels) {
  TempTree tree;
  tree.write("none/semantic.yml", manifest({}));
  tree.write("nomatch/semantic.yml", manifest({"models/*.yml", "missing.yml", "**/*.nothing"}));
  for (const char* dir : {"none", "nomatch"}) {
    auto project = load_project(tree.path(dir));
    ASSERT_TRUE(project.has_value()) << project.error().message();
    EXPECT_TRUE(project->models.empty()) << dir;
    EXPECT_EQ(TableIndex(*project).find("orders"), nullptr);
  }
}

// --- patterns ----------------------------------------------------------------

TEST(LoadGlob, PatternErrorsCountInTheEntryAsWritten) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"models/***.yml", "x"}));
  tree.write("abs/semantic.yml", manifest({tree.path("abs") + "/[x"}));
  EXPECT_EQ(
      load_error(tree.path("p")),
      "bad model glob `models/***.yml`: Pattern syntax error near position 9: wildcards are either regular `*` or "
      "recursive `**`");
  // An absolute entry stands alone: it counts from its own first character.
  EXPECT_EQ(load_error(tree.path("abs")), "bad model glob `" + tree.path("abs") +
                                              "/[x`: Pattern syntax error near position " +
                                              std::to_string(tree.path("abs").size() + 1) + ": invalid range pattern");
}

// The project folder's own name is never pattern syntax, whatever it holds:
// only the manifest's entries are patterns.
TEST(LoadGlob, RootIsTakenLiterally) {
  TempTree tree;
  for (const char* dir : {"proj[1]", "proj1", "p?q", "pxq", "c[ab]", "ca", "a**b", "a*b", "a[b"}) {
    tree.write(std::string(dir) + "/semantic.yml", manifest({"models/*.yml"}));
    tree.write(std::string(dir) + "/models/m.yml", model(std::string("in ") + dir));
  }
  for (const char* dir : {"proj[1]", "p?q", "c[ab]", "a**b", "a*b", "a[b"}) {
    auto project = load_project(tree.path(dir));
    ASSERT_TRUE(project.has_value()) << dir << ": " << project.error().message();
    EXPECT_EQ(tables(*project), Texts{std::string("in ") + dir});
    EXPECT_EQ(paths(*project), Texts{"models/m.yml"});
  }
}

TEST(LoadGlob, PathsComeOutInComponentOrder) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"m/**/*.yml"}));
  tree.write("p/m/a-b/c.yml", model("abc"));
  tree.write("p/m/a/b.yml", model("ab"));
  tree.write("p/m/B.yml", model("upper"));
  tree.write("p/m/a/z/y.yml", model("azy"));
  auto project = load_project(tree.path("p"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  EXPECT_EQ(paths(*project), (Texts{"m/B.yml", "m/a/b.yml", "m/a/z/y.yml", "m/a-b/c.yml"}));
  EXPECT_EQ(tables(*project), (Texts{"upper", "ab", "azy", "abc"}));
  EXPECT_EQ(project->models[1].path, "m/a/b.yml");
}

TEST(LoadGlob, FileMatchedTwiceLoadsTwiceInLoadOrder) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"models/./a.yml", "models/*.yml", "models/a.yml"}));
  tree.write("p/models/a.yml", model("a"));
  tree.write("p/models/b.yml", model("b"));
  auto project = load_project(tree.path("p"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  // Equal paths keep the order in which their entries loaded them.
  EXPECT_EQ(paths(*project), (Texts{"models/./a.yml", "models/a.yml", "models/a.yml", "models/b.yml"}));
  EXPECT_EQ(tables(*project), (Texts{"a", "a", "a", "b"}));
}

TEST(LoadGlob, PathsOutsideTheRootStayAsMatched) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"../shared/*.yml", tree.path("elsewhere") + "/*.yml"}));
  tree.write("shared/s.yml", model("s"));
  tree.write("elsewhere/e.yml", model("e"));
  auto project = load_project(tree.path("p"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  // An absolute path sorts before a relative one.
  EXPECT_EQ(paths(*project), (Texts{tree.path("elsewhere") + "/e.yml", "../shared/s.yml"}));
}

TEST(LoadGlob, LinkLoopUnderRecursiveWildcardEnds) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"models/**/*.yml"}));
  tree.write("p/models/a.yml", model("a"));
  tree.write("p/models/sub/b.yml", model("b"));
  tree.link("p/models/sub/back", "..");
  tree.link("p/models/loop", "loop");
  auto project = load_project(tree.path("p"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  EXPECT_EQ(paths(*project), (Texts{"models/a.yml", "models/sub/b.yml"}));
}

TEST(LoadGlob, UnlistableDirectoryIsLeftOut) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"models/**/*.yml"}));
  tree.write("p/models/a.yml", model("a"));
  tree.write("p/models/locked/b.yml", model("b"));
  ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.path("p/models/locked").c_str(), 0), 0);
  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    auto project = load_project(tree.path("p"));
    return project && paths(*project) == Texts{"models/a.yml"};
  }));
}

// --- model files ---------------------------------------------------------------

TEST(LoadModels, ReadAndParseFailures) {
  TempTree tree;
  const std::string root = tree.path();
  struct Case {
    std::string dir;
    std::string message;
  };
  tree.write("dir/semantic.yml", manifest({"models/*"}));
  tree.write("dir/models/a.yml", model("a"));
  tree.mkdir("dir/models/sub");
  tree.write("utf8/semantic.yml", manifest({"*.yml"}));
  tree.write("utf8/bad.yml", "version: 1\n# caf\xE9\n");
  tree.write("fifo/semantic.yml", manifest({"m/*.yml"}));
  tree.write("fifo/m/a.yml", model("a"));
  ASSERT_EQ(::mkfifo(tree.path("fifo/m/pipe.yml").c_str(), 0600), 0);
  tree.write("dev/semantic.yml", manifest({"/dev/null"}));
  tree.write("name/semantic.yml", manifest({"m/*"}));
  tree.mkdir("name/m/\xFF\xFE");
  tree.write("dangling/semantic.yml", manifest({"m/*.yml"}));
  tree.link("dangling/m/gone.yml", "nowhere.yml");
  for (const Case& c : {
           Case{"dir", "failed to read " + root + "/dir/models/sub: Is a directory (os error 21)"},
           Case{"utf8", "failed to read " + root + "/utf8/bad.yml: stream did not contain valid UTF-8"},
           Case{"fifo", "failed to read " + root + "/fifo/m/pipe.yml: not a regular file"},
           Case{"dev", "failed to read /dev/null: not a regular file"},
           Case{"name", "failed to read " + root + "/name/m/\xEF\xBF\xBD\xEF\xBF\xBD: Is a directory (os error 21)"},
           Case{"dangling", "failed to read " + root + "/dangling/m/gone.yml: No such file or directory (os error 2)"},
       }) {
    EXPECT_EQ(load_error(tree.path(c.dir)), c.message) << c.dir;
  }
}

TEST(LoadModels, ParseFailureNamesTheMatchedPath) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"*.yml"}));
  tree.write("p/bad.yml", "version: 1\n");
  const std::string message = load_error(tree.path("p"));
  EXPECT_EQ(message.rfind("failed to parse " + tree.path("p") + "/bad.yml: ", 0), 0u) << message;
}

TEST(LoadModels, NamesThatAreNotUtf8) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"m/*.yml"}));
  tree.write("p/m/caf\xE9.yml", model("cafe"));
  auto project = load_project(tree.path("p"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  ASSERT_EQ(project->models.size(), 1u);
  EXPECT_EQ(project->models[0].path, "m/caf\xE9.yml");
  EXPECT_EQ(project->models[0].path_text, "m/caf\xEF\xBF\xBD.yml");
}

TEST(LoadModels, ManyFiles) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"models/**/*.yml"}));
  for (int i = 0; i < 1000; ++i) {
    std::string table = std::to_string(i);
    table.insert(table.begin(), 't');
    std::string path = "p/models/g";
    path += std::to_string(i % 10);
    path += '/';
    path += table;
    path += ".yml";
    tree.write(path, model(table));
  }
  auto project = load_project(tree.path("p"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  ASSERT_EQ(project->models.size(), 1000u);
  EXPECT_EQ(project->models.front().path_text, "models/g0/t0.yml");
  EXPECT_EQ(project->models.back().path_text, "models/g9/t999.yml");
}

// --- Project::table --------------------------------------------------------------

// --- stopping ------------------------------------------------------------------

int asked = 0;
bool stop_at_second_ask() {
  return ++asked >= 2;
}
bool never_stop() {
  ++asked;
  return false;
}

TEST(LoadStop, CallerIsAskedBetweenFilesAndCanEndTheLoad) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"models/*.yml"}));
  for (const char* name : {"a", "b", "c"}) tree.write(std::string("p/models/") + name + ".yml", model(name));

  asked = 0;
  auto stopped = load_project(tree.path("p"), stop_at_second_ask);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_TRUE(std::holds_alternative<LoadError::Stopped>(stopped.error().detail));
  EXPECT_EQ(asked, 2);

  // Asked once per small file, and otherwise the same load as without the check.
  asked = 0;
  auto loaded = load_project(tree.path("p"), never_stop);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(paths(*loaded), (Texts{"models/a.yml", "models/b.yml", "models/c.yml"}));
}

int stop_at = 0;
bool stop_at_chosen_ask() {
  return ++asked >= stop_at;
}

TEST(LoadStop, CallerIsAskedInsideOneLargeFile) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"models/*.yml"}));
  std::string big = model("big") + "columns:\n";
  for (int i = 0; i < 20000; ++i) big += "  - {name: c" + std::to_string(i) + ", type: int64}\n";
  tree.write("p/models/big.yml", big);

  // Every few thousand events while parsing, and every few thousand records
  // while reading them, besides once before the file.
  asked = 0;
  auto loaded = load_project(tree.path("p"), never_stop);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  const int asks = asked;
  EXPECT_GT(asks, 20);
  // A yes at any of those asks ends the load there, in parsing or in reading.
  for (int at : {2, asks / 2, asks}) {
    asked = 0;
    stop_at = at;
    auto stopped = load_project(tree.path("p"), stop_at_chosen_ask);
    ASSERT_FALSE(stopped.has_value()) << at;
    EXPECT_TRUE(std::holds_alternative<LoadError::Stopped>(stopped.error().detail)) << stopped.error().message();
    EXPECT_EQ(asked, at);
  }
}

TEST(TableLookup, FirstInPathOrderExactName) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"z/*.yml", "a/*.yml"}));
  tree.write("p/z/orders.yml", model("orders") + "context: from z\n");
  tree.write("p/a/orders.yml", model("orders") + "context: from a\n");
  tree.write("p/a/users.yml", model("users"));
  auto project = load_project(tree.path("p"));
  ASSERT_TRUE(project.has_value()) << project.error().message();
  const TableIndex tables(*project);
  const Model* orders = tables.find("orders");
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->context, "from a");
  EXPECT_EQ(&project->models[*tables.position("orders")].model, orders);
  ASSERT_EQ(tables.repeated().size(), 1u);
  EXPECT_EQ(project->models[tables.repeated()[0]].model.context, "from z");
  EXPECT_NE(tables.find("users"), nullptr);
  EXPECT_EQ(tables.find("Orders"), nullptr);
  EXPECT_EQ(tables.find("orders "), nullptr);
  EXPECT_EQ(tables.find(""), nullptr);
}

// A model's texts live in its load's arena; a copy that outlives the project
// must keep them (the sanitizer runs would see a view of freed memory).
TEST(LoadModels, CopyOutlivesItsProject) {
  TempTree tree;
  tree.write("p/semantic.yml", manifest({"m/*.yml"}));
  tree.write("p/m/a.yml", model("a_table_name_longer_than_a_short_string"));
  tree.write("p/m/b.yml", model("b"));
  Model copy;
  {
    auto project = load_project(tree.path("p"));
    ASSERT_TRUE(project.has_value()) << project.error().message();
    copy = project->models[0].model;
  }
  EXPECT_EQ(copy.table.name, "a_table_name_longer_than_a_short_string");
}
}  // namespace
}  // namespace tarvex

#include "core/load/glob.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/cpp/temp_tree.hpp"

namespace tarvex {
namespace {

using testing::TempTree;
using testing::WorkingDirectory;

struct BadPattern {
  std::string pattern;
  std::size_t position;
  std::string reason;
};

constexpr const char* kStars = "wildcards are either regular `*` or recursive `**`";
constexpr const char* kRecursive = "recursive wildcards must form a single path component";
constexpr const char* kRange = "invalid range pattern";

class PatternErrors : public ::testing::TestWithParam<BadPattern> {};

TEST_P(PatternErrors, ReportReasonAndCharacterPosition) {
  const BadPattern& bad = GetParam();
  const auto compiled = GlobPattern::compile(bad.pattern);
  ASSERT_FALSE(compiled.has_value()) << bad.pattern;
  EXPECT_EQ(compiled.error().position, bad.position) << bad.pattern;
  EXPECT_EQ(compiled.error().reason, bad.reason) << bad.pattern;
}

INSTANTIATE_TEST_SUITE_P(Glob, PatternErrors,
                         ::testing::Values(BadPattern{"p/models/***.yml", 11, kStars},  //
                                           BadPattern{"****", 2, kStars},               //
                                           BadPattern{"a**", 0, kRecursive},            // the character before
                                           BadPattern{"ab/c**/d", 3, kRecursive},       //
                                           BadPattern{"**a", 2, kRecursive},            // the character after
                                           BadPattern{"a/**b", 4, kRecursive},          //
                                           BadPattern{"[", 0, kRange},                  //
                                           BadPattern{"a[]", 1, kRange},                // no member before the `]`
                                           BadPattern{"x/[abc", 2, kRange},             //
                                           BadPattern{"[!]", 0, kRange},                //
                                           BadPattern{"[!a", 0, kRange},                //
                                           // Positions count characters, not bytes.
                                           BadPattern{"\xC3\xA9t\xC3\xA9/***", 6, kStars},
                                           // The first problem from the left wins.
                                           BadPattern{"a**/[", 0, kRecursive},  //
                                           BadPattern{"[/***", 0, kRange}));

TEST(GlobPattern, ErrorText) {
  const auto compiled = GlobPattern::compile("p/models/***.yml");
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error().text(),
            "Pattern syntax error near position 11: wildcards are either regular `*` or recursive `**`");
}

TEST(GlobPattern, AcceptsWellFormedPatterns) {
  for (const char* text :
       {"**", "a/**", "**/b", "a/**/**/b", "/**/x", "[]]", "[!]]", "[a-]", "[]-a]", "a*b?c", "", "/", "a//b", "a/"}) {
    EXPECT_TRUE(GlobPattern::compile(text).has_value()) << text;
  }
}

// A small project-like tree shared by the matching cases.
class GlobWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"a/b.yml", "a/c.yaml", "a/.hidden.yml", "a/sub/d.yml", "a/sub/deep/e.yml", "a-b/c.yml",
                             "A/x.yml", "q1.yml", "q2.yml", "qq.yml", "]x.yml", "q-.yml"}) {
      tree_.write(file, "x");
    }
  }

  // Matches of `pattern` under the tree, relative to it.
  std::vector<std::string> matches(const std::string& pattern) const {
    const auto compiled = GlobPattern::compile(tree_.path() + "/" + pattern);
    if (!compiled) {
      ADD_FAILURE() << pattern << ": " << compiled.error().text();
      return {};
    }
    std::vector<std::string> relative;
    const std::string prefix = tree_.path() + "/";
    for (const std::string& path : compiled->walk()) {
      EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
      relative.push_back(path.substr(prefix.size()));
    }
    return relative;
  }

  TempTree tree_;
};

using Paths = std::vector<std::string>;

TEST_F(GlobWalk, Wildcards) {
  const std::vector<std::pair<std::string, Paths>> cases = {
      // `*` takes a leading dot too.
      {"a/*.yml", {"a/.hidden.yml", "a/b.yml"}},
      {"a/?.yml", {"a/b.yml"}},
      {"q?.yml", {"q-.yml", "q1.yml", "q2.yml", "qq.yml"}},
      {"q[12].yml", {"q1.yml", "q2.yml"}},
      {"q[0-9].yml", {"q1.yml", "q2.yml"}},
      {"q[!1].yml", {"q-.yml", "q2.yml", "qq.yml"}},
      {"q[q-].yml", {"q-.yml", "qq.yml"}},
      {"[]]x.yml", {"]x.yml"}},
      // Files and directories alike.
      {"a/*", {"a/.hidden.yml", "a/b.yml", "a/c.yaml", "a/sub"}},
      // A trailing separator asks for directories only.
      {"a/*/", {"a/sub"}},
      {"*/*/*.yml", {"a/sub/d.yml"}},
      {"a/*.y*l", {"a/.hidden.yml", "a/b.yml", "a/c.yaml"}},
      {"a/*b*", {"a/b.yml", "a/sub"}},
      // Case-sensitive wherever pattern characters are.
      {"*.YML", {}},
      {"[a]/x.yml", {}},
      {"[A]/x.yml", {"A/x.yml"}},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(matches(pattern), expected) << pattern;
}

TEST_F(GlobWalk, RecursiveWildcard) {
  const std::vector<std::pair<std::string, Paths>> cases = {
      {"a/**/*.yml", {"a/.hidden.yml", "a/b.yml", "a/sub/d.yml", "a/sub/deep/e.yml"}},
      {"**/e.yml", {"a/sub/deep/e.yml"}},
      {"**/d.yml", {"a/sub/d.yml"}},
      {"a/**/deep/*", {"a/sub/deep/e.yml"}},
      // Consecutive `**` are one; overlapping ones give each path once.
      {"a/**/**/*.yml", {"a/.hidden.yml", "a/b.yml", "a/sub/d.yml", "a/sub/deep/e.yml"}},
      {"**/sub/**/*.yml", {"a/sub/d.yml", "a/sub/deep/e.yml"}},
      // A trailing `**` stands for the directories below.
      {"a/**", {"a/sub", "a/sub/deep"}},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(matches(pattern), expected) << pattern;
}

TEST_F(GlobWalk, LiteralComponents) {
  const std::vector<std::pair<std::string, Paths>> cases = {
      {"a/b.yml", {"a/b.yml"}},
      {"a/missing.yml", {}},
      {"missing/*.yml", {}},
      {"a//b.yml", {"a/b.yml"}},
      {"a/sub/../b.yml", {"a/sub/../b.yml"}},
      {"a/./*.yml", {"a/./.hidden.yml", "a/./b.yml"}},
      // A file in the middle of a path holds nothing.
      {"a/b.yml/*", {}},
  };
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(matches(pattern), expected) << pattern;
}

TEST_F(GlobWalk, OrdersByComponents) {
  // "a-b" < "a/" as text, but the component "a" sorts before "a-b".
  EXPECT_EQ(matches("*/*.yml"), (Paths{"A/x.yml", "a/.hidden.yml", "a/b.yml", "a-b/c.yml"}));
}

TEST(GlobWalkRelative, PathsStartWhereThePatternDoes) {
  TempTree tree;
  tree.write("m/x.yml", "x");
  tree.write("y.yml", "x");
  WorkingDirectory here(tree.root());
  auto walk = [](const char* text) { return GlobPattern::compile(text).value().walk(); };
  EXPECT_EQ(walk("m/*.yml"), (Paths{"m/x.yml"}));
  EXPECT_EQ(walk("*.yml"), (Paths{"y.yml"}));
  EXPECT_EQ(walk("./m/*.yml"), (Paths{"./m/x.yml"}));
  EXPECT_EQ(walk("**/*.yml"), (Paths{"m/x.yml", "y.yml"}));
  EXPECT_EQ(walk(""), (Paths{}));
}

TEST(GlobRoot, RootTextIsLiteralAndPositionsCountInThePattern) {
  TempTree tree;
  for (const char* file : {"r[1]/m/a.yml", "r1/m/b.yml", "r?/m/c.yml", "rx/m/d.yml", "r**/m/e.yml", "r*/m/f.yml"}) {
    tree.write(file, "x");
  }
  auto walk = [&](const std::string& root, const std::string& pattern) {
    const auto compiled = GlobPattern::compile(tree.path(root), pattern);
    EXPECT_TRUE(compiled.has_value()) << root << " " << pattern;
    return compiled ? compiled->walk() : Paths{};
  };
  EXPECT_EQ(walk("r[1]", "m/*.yml"), Paths{tree.path("r[1]/m/a.yml")});
  EXPECT_EQ(walk("r?", "m/*.yml"), Paths{tree.path("r?/m/c.yml")});
  EXPECT_EQ(walk("r**", "m/*.yml"), Paths{tree.path("r**/m/e.yml")});
  EXPECT_EQ(walk("r*", "*/*.yml"), Paths{tree.path("r*/m/f.yml")});
  // Joined, an empty pattern ends in a separator: the root itself, as a
  // directory.
  EXPECT_EQ(walk("r1", ""), Paths{tree.path("r1")});
  EXPECT_EQ(walk("r1", "m/b.yml/"), Paths{});
  // An absolute pattern leaves the root out.
  EXPECT_EQ(walk("r[1]", tree.path("r1") + "/m/*"), Paths{tree.path("r1/m/b.yml")});
  EXPECT_EQ(GlobPattern::compile("/some/[dir", "m/***").error().position, 4u);
  EXPECT_EQ(GlobPattern::compile("", "m/***").error().position, 4u);
}

std::vector<std::string> relative_walk(const TempTree& tree, const std::string& pattern_text) {
  const auto pattern = GlobPattern::compile(tree.path() + "/" + pattern_text);
  EXPECT_TRUE(pattern.has_value()) << pattern_text;
  std::vector<std::string> relative;
  if (!pattern) return relative;
  for (const std::string& path : pattern->walk()) relative.push_back(path.substr(tree.path().size() + 1));
  return relative;
}

TEST(GlobWalkLinks, EachDirectoryIsEnteredOnceByTheRouteThatSortsFirst) {
  TempTree tree;
  tree.write("a/b.yml", "x");
  tree.write("a/sub/c.yml", "x");
  tree.link("a/sub/up", "..");            // back to `a`
  tree.link("a/self", ".");               // to itself
  tree.link("other/to_sub", "../a/sub");  // a second way into a/sub
  tree.link("other/zz", "../elsewhere");  // the only way into `elsewhere`
  tree.write("elsewhere/e.yml", "x");
  tree.link("a/sub/dangling.yml", "nowhere");
  // Links are followed (the dangling one is a match, which reading reports);
  // a/sub is seen once, as a/sub, and `elsewhere` is walked only through the
  // link, so it matches there as well as by its own name.
  EXPECT_EQ(relative_walk(tree, "**/*.yml"),
            (Paths{"a/b.yml", "a/sub/c.yml", "a/sub/dangling.yml", "elsewhere/e.yml"}));
  EXPECT_EQ(relative_walk(tree, "other/**/*.yml"),
            (Paths{"other/to_sub/c.yml", "other/to_sub/dangling.yml", "other/to_sub/up/b.yml", "other/zz/e.yml"}));
  // Without `**` as well: two links to one directory give its files once.
  EXPECT_EQ(relative_walk(tree, "*/*/c.yml"), (Paths{"a/sub/c.yml"}));
  // A trailing `**` matches each directory once.
  EXPECT_EQ(relative_walk(tree, "a/**"), (Paths{"a/sub"}));
}

TEST(GlobWalkLinks, TwoLinkChainIsWalkedOncePerDirectory) {
  // Each level holds two links to the next: 2^40 routes, 41 directories.
  TempTree tree;
  constexpr int kDepth = 40;
  for (int i = 0; i < kDepth; ++i) {
    const std::string next = "../c" + std::to_string(i + 1);
    tree.link("chain/c" + std::to_string(i) + "/a", next);
    tree.link("chain/c" + std::to_string(i) + "/b", next);
  }
  tree.write("chain/c" + std::to_string(kDepth) + "/m.yml", "x");
  std::string route = "chain/c0";
  for (int i = 0; i < kDepth; ++i) route += "/a";
  EXPECT_EQ(relative_walk(tree, "chain/c0/**/*.yml"), (Paths{route + "/m.yml"}));
  // Several `**` components: each directory once per component.
  // Several `**` components: each directory once per component; the route
  // that sorts first takes the `b` as late as it can.
  EXPECT_EQ(relative_walk(tree, "chain/c0/**/b/**/m.yml"), (Paths{route.substr(0, route.size() - 2) + "/b/m.yml"}));
}

// Counts the checks and asks to stop at the `stop_at`th.
int checks = 0;
int stop_at = 0;
bool stop_when_counted() {
  return ++checks >= stop_at;
}

TEST(GlobWalkStop, StopRequestEndsTheWalkEveryFewThousandEntries) {
  TempTree tree;
  for (int i = 0; i < 3 * static_cast<int>(StopPoll::kInterval); ++i) tree.mkdir("d/" + std::to_string(i));
  const auto pattern = GlobPattern::compile(tree.path() + "/d/**/*.yml");
  ASSERT_TRUE(pattern.has_value());

  checks = 0;
  stop_at = 2;
  StopPoll poll(stop_when_counted);
  EXPECT_FALSE(pattern->walk(poll).has_value());
  EXPECT_EQ(checks, 2);

  // A caller that never asks to stop gets the whole walk, after a check per
  // few thousand entries.
  checks = 0;
  stop_at = 1 << 30;
  StopPoll patient(stop_when_counted);
  const auto walked = pattern->walk(patient);
  ASSERT_TRUE(walked.has_value());
  EXPECT_EQ(*walked, Paths{});
  EXPECT_GE(checks, 2);
}

TEST(GlobWalkPermissions, UnlistableDirectoryIsPassedOver) {
  TempTree tree;
  tree.write("m/a.yml", "x");
  tree.write("m/locked/b.yml", "x");
  ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.path("m/locked").c_str(), 0), 0);
  const bool passed_over = testing::as_unprivileged_user([&] {
    const auto pattern = GlobPattern::compile(tree.path() + "/m/**/*.yml");
    return pattern && pattern->walk() == Paths{tree.path("m/a.yml")};
  });
  EXPECT_TRUE(passed_over);
}

TEST(GlobWalkSpecialFiles, FifoIsMatchedLikeAnyEntry) {
  TempTree tree;
  tree.mkdir("m");
  ASSERT_EQ(::mkfifo(tree.path("m/pipe.yml").c_str(), 0600), 0);
  const auto pattern = GlobPattern::compile(tree.path() + "/m/*.yml");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->walk(), (Paths{tree.path("m/pipe.yml")}));
}

}  // namespace
}  // namespace tarvex

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/load/file_read.hpp"
#include "core/load/path_order.hpp"

namespace tarvex {
namespace {

TEST(ComparePaths, ComponentByComponent) {
  struct Case {
    const char* less;
    const char* greater;
  };
  for (const Case& c : {
           Case{"a/b.yml", "a-b/c.yml"},  // '/' < '-' as text, but "a" < "a-b" as components
           Case{"a/z.yml", "a.yml"},
           Case{"a", "a/b"},        // a proper prefix first
           Case{"B.yml", "a.yml"},  // bytes: upper case first
           Case{"/z", "a"},         // the root before a name
           Case{"./z", "../a"},     // "." before ".." before a name
           Case{"../z", "a"},
           Case{"m/x.yml", "m/\xC3\xA9.yml"},  // multi-byte names compare as bytes
           // Files of one directory, and the names there that are no file.
           Case{"m/ab", "m/abc"},
           Case{"m/.b", "m/a"},
           Case{"m/.", "m/a"},   // "m" itself
           Case{"m/..", "m/a"},  // ".." before a name
           Case{"m/", "m/a"},
       }) {
    EXPECT_LT(compare_paths(c.less, c.greater), 0) << c.less << " < " << c.greater;
    EXPECT_GT(compare_paths(c.greater, c.less), 0) << c.greater << " > " << c.less;
  }
  for (const auto& [a, b] : {std::pair{"a//b", "a/b"}, {"a/./b", "a/b"}, {"a/b/", "a/b"}, {"", ""}}) {
    EXPECT_EQ(compare_paths(a, b), 0) << a << " == " << b;
  }
}

TEST(StripPathPrefix, LeadingComponentsOnly) {
  struct Case {
    const char* path;
    const char* prefix;
    std::optional<std::string> rest;
  };
  for (const Case& c : {
           Case{"p/models/x.yml", "p", "models/x.yml"},
           Case{"/abs/p/models/x.yml", "/abs/p", "models/x.yml"},
           Case{"p/./models/./x.yml", "p", "models/./x.yml"},
           Case{"./p/m/x.yml", "./p", "m/x.yml"},
           // No components to strip: the path stays exactly as it is.
           Case{"./m/x.yml", "", "./m/x.yml"},
           Case{"./m/x.yml", ".", "m/x.yml"},
           Case{"././m/x.yml", ".", "m/x.yml"},
           Case{"m/x.yml", "", "m/x.yml"},
           Case{"../shared/x.yml", "..", "shared/x.yml"},
           Case{"p", "p", ""},
           Case{"pq/x.yml", "p", std::nullopt},  // a name is never split
           Case{"/other/x.yml", "p", std::nullopt},
           Case{"p/x.yml", "/p", std::nullopt},
           // A leading "." is a component like any other.
           Case{"./p/x.yml", "p", std::nullopt},
           Case{"p/x.yml", "./p", std::nullopt},
       }) {
    const std::optional<std::string_view> rest = strip_path_prefix(c.path, c.prefix);
    EXPECT_EQ(rest ? std::optional<std::string>(std::string(*rest)) : std::nullopt, c.rest)
        << c.path << " less " << c.prefix;
  }
}

TEST(ParentPath, LastComponentGoes) {
  for (const auto& [path, parent] : {std::pair{"p/semantic.yml", "p"},
                                     {"semantic.yml", ""},
                                     {"/semantic.yml", "/"},
                                     {"/abs/p/semantic.yml", "/abs/p"},
                                     {"p//semantic.yml", "p"},
                                     {"p/./semantic.yml", "p"},
                                     {"./semantic.yml", "."}}) {
    EXPECT_EQ(parent_path(path), parent) << path;
  }
}

TEST(DisplayPath, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(display_path(std::string_view("m/caf\xC3\xA9.yml")), "m/caf\xC3\xA9.yml");
  EXPECT_EQ(display_path(std::string_view("m/\xFF.yml")), "m/\xEF\xBF\xBD.yml");
  // A truncated sequence is one replacement; each stray byte is one.
  EXPECT_EQ(display_path(std::string_view("\xE2\x82-\x80\x80")), "\xEF\xBF\xBD-\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tarvex

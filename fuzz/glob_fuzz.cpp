// The glob pattern compiler, and the walk of compiled patterns over a small
// tree that holds a link loop.
//
// Properties: a pattern compiles or fails with "Pattern syntax error near
// position {n}: {reason}", one of three reasons, n within the pattern; a walk
// ends, returns each path once, and returns only paths that exist.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/load/glob.hpp"
#include "fuzz/fuzz_check.hpp"

using namespace tarvex;

namespace {

std::filesystem::path sandbox;

void remove_sandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(sandbox, ignored);
}

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/tmp/tarvex-glob-fuzz-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  sandbox = templ;
  namespace fs = std::filesystem;
  for (const char* dir : {"models", "models/a", "models/a/b", "models/a/b/c", "models/.hidden", "other", "[x]"})
    fs::create_directories(sandbox / dir);
  for (const char* file : {"semantic.yml", "models/orders.yml", "models/a/items.yml", "models/a/b/c/deep.yml",
                           "models/.hidden/h.yml", "models/a/b/x.yaml", "other/o.yml", "[x]/y.yml", "models/?.yml"})
    std::fclose(std::fopen((sandbox / file).c_str(), "w"));
  fs::create_directory_symlink("..", sandbox / "models/a/b/up");  // a loop under **
  fs::create_directory_symlink("../models", sandbox / "other/loop");
  fs::create_symlink("missing.yml", sandbox / "models/dangling.yml");
  std::atexit(remove_sandbox);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  auto pattern = GlobPattern::compile(text);
  if (!pattern) {
    const auto& error = pattern.error();
    fuzz::check(error.reason == "wildcards are either regular `*` or recursive `**`" ||
                    error.reason == "recursive wildcards must form a single path component" ||
                    error.reason == "invalid range pattern",
                "unknown pattern error reason", error.reason);
    // Patterns come from YAML, so they are UTF-8; positions count characters.
    fuzz::check(error.position < count_characters(text) || !fuzz::is_valid_utf8(text),
                "pattern error position lies outside the pattern", error.text());
    fuzz::check(
        error.text() == "Pattern syntax error near position " + std::to_string(error.position) + ": " + error.reason,
        "pattern error text", error.text());
    // Below a directory, whatever its name, the error is the pattern's own.
    if (!text.starts_with('/')) {
      auto under = GlobPattern::compile("/some/[root*", text);
      fuzz::check(!under && under.error().position == error.position && under.error().reason == error.reason,
                  "a root changes the pattern's error", text);
    }
    return 0;
  }
  // Only relative patterns that stay inside the sandbox are walked.
  if (text.empty() || text.front() == '/' || text.find("..") != std::string_view::npos ||
      text.find('\0') != std::string_view::npos)
    return 0;
  // Walked from the sandbox, as the loader puts patterns below the project
  // root.
  auto rooted = GlobPattern::compile(sandbox.native(), text);
  fuzz::check(rooted.has_value(), "a pattern compiles alone but not below a directory", text);
  auto matches = rooted->walk();
  // The sandbox's name holds no pattern characters, so the walk is the one
  // of the pattern joined to it as text.
  auto joined = GlobPattern::compile(sandbox.native() + "/" + std::string(text));
  fuzz::check(joined.has_value() && joined->walk() == matches, "a literal root walks otherwise than its text", text);
  std::set<std::string> seen;
  for (const auto& path : matches) {
    fuzz::check(seen.insert(path).second, "walk returned a path twice", path);
    struct stat st;
    fuzz::check(lstat(path.c_str(), &st) == 0, "walk returned a path that does not exist", path);
    fuzz::check(path.starts_with(sandbox.native() + "/"), "walk left the directory it was given", path);
  }
  return 0;
}

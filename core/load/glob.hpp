// Glob patterns over the file system: `?`, `*`, `**` as a whole component,
// `[...]` and `[!...]` sets, matched case-sensitively.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/stop_check.hpp"

namespace tarvex {

// Why a pattern does not compile: the reason and the 0-based position, in
// characters, of the offending character in the pattern text.
struct PatternError {
  std::size_t position = 0;
  std::string reason;

  // "Pattern syntax error near position {position}: {reason}"
  std::string text() const;
};

class GlobPattern {
 public:
  [[nodiscard]] static std::expected<GlobPattern, PatternError> compile(std::string_view text);
  // `pattern` under the directory `root`, whose own text is taken literally,
  // however it is spelt: only the pattern's characters are pattern syntax,
  // and error positions count in the pattern. An absolute pattern, or an
  // empty root, leaves the pattern alone.
  [[nodiscard]] static std::expected<GlobPattern, PatternError> compile(std::string_view root,
                                                                        std::string_view pattern);

  // Every path that the pattern matches, files and directories alike, each
  // built from the pattern's literal leading part and the names found, joined
  // with "/". Sorted in component order, without repeats. Directories that
  // cannot be listed are passed over. Links to directories are followed, but
  // each directory (by device and inode) is entered once per pattern
  // component, by the route that sorts first: link loops end, and a directory
  // with several routes is walked, and its files matched, once. `poll` is
  // asked every few thousand directory entries whether to give up.
  [[nodiscard]] std::expected<std::vector<std::string>, Interrupted> walk(StopPoll& poll) const;
  std::vector<std::string> walk() const;

  struct Token;
  struct Range;
  struct Component;

  GlobPattern(GlobPattern&&) noexcept;
  GlobPattern& operator=(GlobPattern&&) noexcept;
  ~GlobPattern();

 private:
  GlobPattern();

  static std::expected<GlobPattern, PatternError> build(std::string_view root, std::string_view pattern);

  bool absolute_ = false;
  bool require_directory_ = false;  // the text ends in a separator
  // The leading literal components but the last, joined: the walk starts in
  // this directory with one look-up, however deep it lies.
  std::string start_;
  std::vector<Component> components_;
};

}  // namespace tarvex

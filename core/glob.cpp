#include "core/glob.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/decimal.hpp"
#include "core/path_order.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"

namespace tarvex {

struct GlobPattern::Range {
  char32_t first;
  char32_t last;
};

struct GlobPattern::Token {
  enum class Kind : std::uint8_t { Char, AnyChar, AnySequence, Within, Except };
  Kind kind;
  char32_t c = 0;                  // Kind::Char
  std::uint32_t ranges_begin = 0;  // Within / Except: their ranges in Component::ranges
  std::uint32_t ranges_end = 0;
};

struct GlobPattern::Component {
  enum class Kind : std::uint8_t { Literal, Wild, Recursive };
  Kind kind;
  std::string literal{};  // Kind::Literal: the name exactly as written
  std::vector<Token> tokens{};
  std::vector<Range> ranges{};
};

GlobPattern::GlobPattern() = default;
GlobPattern::GlobPattern(GlobPattern&&) noexcept = default;
GlobPattern& GlobPattern::operator=(GlobPattern&&) noexcept = default;
GlobPattern::~GlobPattern() = default;

std::string PatternError::text() const {
  return concat({"Pattern syntax error near position ", decimal(position), ": ", reason});
}

namespace {

using Token = GlobPattern::Token;
using Range = GlobPattern::Range;
using Component = GlobPattern::Component;

constexpr std::string_view kTooManyStars = "wildcards are either regular `*` or recursive `**`";
constexpr std::string_view kRecursiveNotAlone = "recursive wildcards must form a single path component";
constexpr std::string_view kBadRange = "invalid range pattern";

bool is_separator(char32_t c) {
  return c == U'/';
}

// ---------------------------------------------------------------------------
// Compiling

struct Decoded {
  std::vector<char32_t> chars;
  std::vector<std::size_t> offsets;  // byte offset of each character, and the text's size last
};

Decoded decode(std::string_view text) {
  Decoded out;
  out.chars.reserve(text.size());
  out.offsets.reserve(text.size() + 1);
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Step step = decode_utf8(text.substr(i));
    out.chars.push_back(step.code_point);
    out.offsets.push_back(i);
    i += step.length;
  }
  out.offsets.push_back(text.size());
  return out;
}

// Set members: single characters, or ranges written as two characters joined
// by "-".
void add_set_members(const char32_t* chars, std::size_t count, Component& component) {
  std::size_t i = 0;
  while (i < count) {
    if (i + 3 <= count && chars[i + 1] == U'-') {
      component.ranges.push_back(Range{chars[i], chars[i + 2]});
      i += 3;
    } else {
      component.ranges.push_back(Range{chars[i], chars[i]});
      i += 1;
    }
  }
}

class Compiler {
 public:
  explicit Compiler(std::string_view text) : text_(text), decoded_(decode(text)) {}

  std::expected<void, PatternError> run(bool& absolute, bool& require_directory, std::vector<Component>& out) {
    const std::vector<char32_t>& cs = decoded_.chars;
    const std::size_t n = cs.size();
    absolute = n > 0 && is_separator(cs[0]);
    require_directory = n > 0 && is_separator(cs[n - 1]);

    std::size_t i = 0;
    while (i < n) {
      const char32_t c = cs[i];
      if (is_separator(c)) {
        finish(i, out);
        ++i;
        begin_ = i;
        continue;
      }
      if (c == U'?') {
        current_.tokens.push_back(Token{Token::Kind::AnyChar});
        ++i;
      } else if (c == U'*') {
        const std::size_t first = i;
        while (i < n && cs[i] == U'*') ++i;
        const std::size_t count = i - first;
        if (count > 2) return fail(first + 2, kTooManyStars);
        if (count == 1) {
          current_.tokens.push_back(Token{Token::Kind::AnySequence});
          continue;
        }
        if (first > 0 && !is_separator(cs[first - 1])) return fail(first - 1, kRecursiveNotAlone);
        if (i < n && !is_separator(cs[i])) return fail(i, kRecursiveNotAlone);
        recursive_ = true;
      } else if (c == U'[') {
        if (!parse_set(i)) return fail(i, kBadRange);
      } else {
        current_.tokens.push_back(Token{Token::Kind::Char, c});
        ++i;
      }
    }
    finish(n, out);
    return {};
  }

 private:
  std::unexpected<PatternError> fail(std::size_t position, std::string_view reason) const {
    return std::unexpected(PatternError{position, std::string(reason)});
  }

  // `[` at `i`: one set with at least one member before its closing `]`; the
  // first member may itself be `]`. Advances `i` past the set.
  bool parse_set(std::size_t& i) {
    const std::vector<char32_t>& cs = decoded_.chars;
    const std::size_t n = cs.size();
    const bool negated = i + 1 < n && cs[i + 1] == U'!';
    const std::size_t members = i + (negated ? 2 : 1);
    // The first member is taken whatever it is, so the search for `]` starts
    // after it.
    if (members + 2 > n) return false;
    const auto close = std::find(cs.begin() + static_cast<std::ptrdiff_t>(members + 1), cs.end(), U']');
    if (close == cs.end()) return false;
    const std::size_t end = static_cast<std::size_t>(close - cs.begin());

    Token token{negated ? Token::Kind::Except : Token::Kind::Within};
    token.ranges_begin = static_cast<std::uint32_t>(current_.ranges.size());
    add_set_members(cs.data() + members, end - members, current_);
    token.ranges_end = static_cast<std::uint32_t>(current_.ranges.size());
    current_.tokens.push_back(token);
    i = end + 1;
    return true;
  }

  // Ends the component that runs up to character `end`. Empty components
  // (repeated separators) vanish, and so does a `**` right after another.
  void finish(std::size_t end, std::vector<Component>& out) {
    Component component = std::move(current_);
    current_ = Component{};
    const bool recursive = recursive_;
    recursive_ = false;
    if (recursive) {
      if (out.empty() || out.back().kind != Component::Kind::Recursive) {
        out.push_back(Component{Component::Kind::Recursive});
      }
      return;
    }
    if (component.tokens.empty()) return;
    const bool literal = std::all_of(component.tokens.begin(), component.tokens.end(),
                                     [](const Token& t) { return t.kind == Token::Kind::Char; });
    if (literal) {
      // The name's own bytes, so that names which are not valid UTF-8 can
      // still be written literally.
      component.kind = Component::Kind::Literal;
      const std::size_t from = decoded_.offsets[begin_];
      component.literal = std::string(text_.substr(from, decoded_.offsets[end] - from));
      component.tokens.clear();
    } else {
      component.kind = Component::Kind::Wild;
    }
    out.push_back(std::move(component));
  }

  std::string_view text_;
  Decoded decoded_;
  Component current_{Component::Kind::Wild};
  bool recursive_ = false;
  std::size_t begin_ = 0;  // first character of the current component
};

// ---------------------------------------------------------------------------
// Matching one name

bool in_set(const Component& component, const Token& token, char32_t c) {
  for (std::uint32_t r = token.ranges_begin; r < token.ranges_end; ++r) {
    const Range& range = component.ranges[r];
    if (range.first <= c && c <= range.last) return true;
  }
  return false;
}

bool matches_one(const Component& component, const Token& token, char32_t c) {
  switch (token.kind) {
    case Token::Kind::Char: return token.c == c;
    case Token::Kind::AnyChar: return true;
    case Token::Kind::Within: return in_set(component, token, c);
    case Token::Kind::Except: return !in_set(component, token, c);
    case Token::Kind::AnySequence: break;
  }
  return false;
}

// Every token but `*` takes exactly one character, so on a mismatch it is
// enough to let the latest `*` take one more character: linear in practice,
// and never worse than the name's length times the pattern's.
bool matches_name(const Component& component, std::string_view name) {
  const std::vector<Token>& tokens = component.tokens;
  std::size_t t = 0;
  std::size_t s = 0;
  std::size_t star_token = std::string_view::npos;
  std::size_t star_end = 0;
  while (s < name.size()) {
    if (t < tokens.size()) {
      if (tokens[t].kind == Token::Kind::AnySequence) {
        star_token = t++;
        star_end = s;
        continue;
      }
      const Utf8Step step = decode_utf8(name.substr(s));
      if (matches_one(component, tokens[t], step.code_point)) {
        ++t;
        s += step.length;
        continue;
      }
    }
    if (star_token == std::string_view::npos) return false;
    star_end += decode_utf8(name.substr(star_end)).length;
    s = star_end;
    t = star_token + 1;
  }
  while (t < tokens.size() && tokens[t].kind == Token::Kind::AnySequence) ++t;
  return t == tokens.size();
}

// ---------------------------------------------------------------------------
// Walking

std::string join(std::string_view directory, std::string_view name) {
  std::string out;
  out.reserve(directory.size() + 1 + name.size());
  out += directory;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// A path with a NUL byte names no file; the system calls would cut it short.
bool nameable(const std::string& path) {
  return path.find('\0') == std::string::npos;
}

bool exists(const std::string& path) {
  struct stat status;
  return nameable(path) && ::lstat(path.c_str(), &status) == 0;
}

bool is_directory(const std::string& path) {
  struct stat status;
  return nameable(path) && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

struct Entry {
  std::string name;
  unsigned char type;  // d_type
};

// Links are followed: a link to a directory is a directory.
bool entry_is_directory(const std::string& path, const Entry& entry) {
  if (entry.type == DT_DIR) return true;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  return is_directory(path);
}

// A directory as the file system knows it, whatever the route to it, and the
// pattern component that is to be matched inside it.
struct Visit {
  dev_t device;
  ino_t inode;
  std::size_t index;

  bool operator==(const Visit&) const = default;
};

struct VisitHash {
  std::size_t operator()(const Visit& v) const {
    std::size_t h = std::hash<ino_t>{}(v.inode);
    h ^= std::hash<dev_t>{}(v.device) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::size_t>{}(v.index) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

// Every directory (by device and inode) is entered at most once per pattern
// component, so links, however they are arranged, cannot make the walk cost
// more than the directories that exist: a chain of directories each holding
// two links to the next is walked once, not once per route. Directories are
// entered in path order (depth first, names in byte order), so a directory
// with several routes is seen by the one that sorts first, and so are the
// files in it.
class Walker {
 public:
  Walker(const std::vector<Component>& components, bool require_directory, StopPoll& poll)
      : components_(components), require_directory_(require_directory), poll_(poll) {}

  std::expected<std::vector<std::string>, Interrupted> run(std::string scope) {
    tasks_.push_back(Task{std::move(scope), 0, false});
    while (!tasks_.empty()) {
      Task task = std::move(tasks_.back());
      tasks_.pop_back();
      step(task);
      if (stopped_) return std::unexpected(Interrupted{});
      // Children go on the stack last name first, so the first comes off first.
      std::sort(fresh_.begin(), fresh_.end(), [](const Task& a, const Task& b) {
        return a.directory != b.directory ? a.directory > b.directory : a.index > b.index;
      });
      for (Task& child : fresh_) tasks_.push_back(std::move(child));
      fresh_.clear();
    }
    std::sort(matches_.begin(), matches_.end(), [](const std::string& a, const std::string& b) {
      const int order = compare_paths(a, b);
      return order != 0 ? order < 0 : a < b;
    });
    matches_.erase(std::unique(matches_.begin(), matches_.end()), matches_.end());
    return std::move(matches_);
  }

 private:
  // `directory` was a directory when it was found; components from `index`
  // on remain to be matched beneath it.
  struct Task {
    std::string directory;
    std::size_t index;
    bool is_match;  // a trailing `**` matches the directory itself
  };

  // False when the directory is gone or was entered at this component before.
  bool enter(const Task& task) {
    struct stat status;
    const std::string& path = task.directory.empty() ? kHere : task.directory;
    if (!nameable(path) || ::stat(path.c_str(), &status) != 0) return false;
    return visited_.insert(Visit{status.st_dev, status.st_ino, task.index}).second;
  }

  void step(const Task& task) {
    if (poll_.tick()) {
      stopped_ = true;
      return;
    }
    if (!enter(task)) return;
    if (task.is_match) matches_.push_back(task.directory);
    const Component& component = components_[task.index];
    switch (component.kind) {
      case Component::Kind::Literal: match_literal(task.directory, task.index); break;
      case Component::Kind::Wild:
        if (std::optional<std::vector<Entry>> entries = list(task.directory)) {
          match_wild(task.directory, *entries, task.index);
        }
        break;
      case Component::Kind::Recursive: descend(task); break;
    }
  }

  // The names in a directory, but "." and "..". Nothing when the directory
  // cannot be opened or read to the end (such a directory is passed over), or
  // when the caller asks to stop meanwhile.
  std::optional<std::vector<Entry>> list(const std::string& directory) {
    if (!nameable(directory)) return std::nullopt;
    DIR* dir = ::opendir(directory.empty() ? kHere.c_str() : directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<Entry> entries;
    bool complete = true;
    for (;;) {
      if (poll_.tick()) {
        stopped_ = true;
        complete = false;
        break;
      }
      errno = 0;
      const struct dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        complete = errno == 0;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back(Entry{std::string(name), entry->d_type});
    }
    ::closedir(dir);
    if (!complete) return std::nullopt;
    return entries;
  }

  bool is_last(std::size_t index) const { return index + 1 == components_.size(); }

  void match_literal(const std::string& directory, std::size_t index) {
    const std::string& name = components_[index].literal;
    std::string path = join(directory, name);
    // "." and ".." are always there in a directory, even where a listing
    // would not show them.
    const bool special = name == "." || name == "..";
    if (!special && !exists(path)) return;
    if (is_last(index)) {
      if (!require_directory_ || special || is_directory(path)) matches_.push_back(std::move(path));
    } else if (special || is_directory(path)) {
      fresh_.push_back(Task{std::move(path), index + 1, false});
    }
  }

  void match_wild(const std::string& directory, const std::vector<Entry>& entries, std::size_t index) {
    const Component& component = components_[index];
    const bool last = is_last(index);
    for (const Entry& entry : entries) {
      if (!matches_name(component, entry.name)) continue;
      std::string path = join(directory, entry.name);
      if (last) {
        if (!require_directory_ || entry_is_directory(path, entry)) matches_.push_back(std::move(path));
      } else if (entry_is_directory(path, entry)) {
        fresh_.push_back(Task{std::move(path), index + 1, false});
      }
    }
  }

  // `**`: zero or more directory levels below `task.directory`. A trailing
  // `**` matches the directories below, at every depth.
  void descend(const Task& task) {
    std::optional<std::vector<Entry>> entries = list(task.directory);
    if (!entries) return;
    const std::size_t next = task.index + 1;
    if (next < components_.size()) {
      // Zero levels: the next component applies to this directory itself.
      if (components_[next].kind == Component::Kind::Wild) {
        match_wild(task.directory, *entries, next);
      } else {
        match_literal(task.directory, next);
      }
    }
    for (const Entry& entry : *entries) {
      std::string path = join(task.directory, entry.name);
      if (!entry_is_directory(path, entry)) continue;
      fresh_.push_back(Task{std::move(path), task.index, next == components_.size()});
    }
  }

  inline static const std::string kHere = ".";

  const std::vector<Component>& components_;
  bool require_directory_;
  StopPoll& poll_;
  bool stopped_ = false;
  std::vector<Task> tasks_;
  std::vector<Task> fresh_;  // the tasks that the current step found
  std::unordered_set<Visit, VisitHash> visited_;
  std::vector<std::string> matches_;
};

}  // namespace

std::expected<GlobPattern, PatternError> GlobPattern::compile(std::string_view text) {
  return build({}, text);
}

std::expected<GlobPattern, PatternError> GlobPattern::compile(std::string_view root, std::string_view pattern) {
  return build(root, pattern);
}

std::expected<GlobPattern, PatternError> GlobPattern::build(std::string_view root, std::string_view pattern) {
  if (pattern.starts_with('/')) root = {};
  GlobPattern out;
  std::vector<Component> own;
  Compiler compiler(pattern);
  if (auto compiled = compiler.run(out.absolute_, out.require_directory_, own); !compiled) {
    return std::unexpected(std::move(compiled.error()));
  }
  std::vector<Component>& components = out.components_;
  if (!root.empty()) {
    // The root's components, each a name to look up as it is spelt.
    out.absolute_ = root.starts_with('/');
    // Joined, the text would end in a separator when the pattern is empty.
    out.require_directory_ = pattern.empty() || out.require_directory_;
    std::size_t begin = 0;
    while (begin < root.size()) {
      std::size_t end = root.find('/', begin);
      if (end == std::string_view::npos) end = root.size();
      if (end > begin)
        components.push_back(Component{Component::Kind::Literal, std::string(root.substr(begin, end - begin))});
      begin = end + 1;
    }
  }
  components.insert(components.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));

  // The leading literal directories are one path to start from: the file
  // system checks each level as it resolves the path, as a walk down them
  // would.
  std::size_t literal = 0;
  while (literal + 1 < components.size() && components[literal].kind == Component::Kind::Literal) ++literal;
  if (literal > 0) {
    if (out.absolute_) out.start_.push_back('/');
    for (std::size_t i = 0; i < literal; ++i) {
      if (i > 0) out.start_ += '/';
      out.start_ += components[i].literal;
    }
    components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(literal));
  }
  return out;
}

std::expected<std::vector<std::string>, Interrupted> GlobPattern::walk(StopPoll& poll) const {
  if (components_.empty()) {
    // Only the root itself can match a pattern of separators alone.
    if (absolute_) return std::vector<std::string>{"/"};
    return std::vector<std::string>{};
  }
  if (!start_.empty()) return Walker(components_, require_directory_, poll).run(start_);
  return Walker(components_, require_directory_, poll).run(absolute_ ? "/" : "");
}

std::vector<std::string> GlobPattern::walk() const {
  StopPoll never(nullptr);
  return *walk(never);
}

}  // namespace tarvex

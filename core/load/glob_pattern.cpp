// Glob patterns: compiling the text into components and matching one file
// name against a wildcard component. The directory walk that applies them is
// in glob_walk.cpp.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/load/glob.hpp"
#include "core/load/glob_parts.hpp"
#include "core/text/decimal.hpp"
#include "core/text/text.hpp"
#include "core/text/utf8.hpp"

namespace tarvex {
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

}  // namespace

// Every token but `*` takes exactly one character, so on a mismatch it is
// enough to let the latest `*` take one more character: linear in practice,
// and never worse than the name's length times the pattern's.
bool matches_component(const Component& component, std::string_view name) {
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

}  // namespace tarvex

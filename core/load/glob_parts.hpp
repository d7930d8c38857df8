// What a compiled glob pattern is made of, shared by the compiler and
// matcher (glob_pattern.cpp) and the directory walk (glob_walk.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/load/glob.hpp"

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

// Whether one file name matches one wildcard component.
[[nodiscard]] bool matches_component(const GlobPattern::Component& component, std::string_view name);

}  // namespace tarvex

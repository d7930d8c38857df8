// Internal invariants. Ordinary input never breaks one; a broken one is a bug
// in this library, so it unwinds to the module boundary, which reports it and
// raises the interpreter-level internal failure.
#pragma once

#include <string>

namespace tarvex {

struct InternalFailure {
  std::string text;
};

[[noreturn]] inline void internal_failure(std::string text) { throw InternalFailure{std::move(text)}; }

inline void require(bool condition, const char* text) {
  if (!condition) internal_failure(text);
}

}  // namespace tarvex

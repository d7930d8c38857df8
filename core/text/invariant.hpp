// Internal invariants. Ordinary input never breaks one; a broken one is a bug
// in this library, so it unwinds to the module boundary, which reports it and
// raises the interpreter-level internal failure.
#pragma once

#include <source_location>
#include <string>

namespace tarvex {

struct InternalFailure {
  std::string text;
  // Where the invariant broke, for the standard-error report.
  std::source_location where = std::source_location::current();
};

[[noreturn]] inline void internal_failure(std::string text,
                                          std::source_location where = std::source_location::current()) {
  throw InternalFailure{std::move(text), where};
}

inline void require(bool condition, const char* text, std::source_location where = std::source_location::current()) {
  if (!condition) internal_failure(text, where);
}

}  // namespace tarvex

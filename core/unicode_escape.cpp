#include "core/unicode_escape.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace tarvex {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kEscaped[] = {
#include "core/escape_table.inc"
};

}  // namespace

bool is_escaped_in_quotes(char32_t c) {
  // The first range whose last code point is not below c is the only one
  // that can hold it.
  const Range* it = std::lower_bound(std::begin(kEscaped), std::end(kEscaped), c,
                                     [](const Range& range, char32_t code) { return range.last < code; });
  return it != std::end(kEscaped) && it->first <= c;
}

}  // namespace tarvex

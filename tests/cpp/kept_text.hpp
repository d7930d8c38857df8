// Record texts for models that a test builds by hand: a record holds views,
// so their bytes are kept here until the test program ends.
#pragma once

#include <optional>
#include <string_view>

#include "core/records/record_text.hpp"
#include "core/records/text_arena.hpp"

namespace tarvex::testing {

inline RecordText kept(std::string_view text) {
  static TextArena arena;
  return RecordText(arena.keep(text));
}

template <class Text>
std::optional<RecordText> kept(const std::optional<Text>& text) {
  if (!text) return std::nullopt;
  return kept(std::string_view(*text));
}

}  // namespace tarvex::testing

// A text of a model record: a view of its model's text arena (or of a string
// literal), read like a std::string_view and turned into a std::string
// wherever one is wanted. The model that holds it keeps its arena alive, and
// so does every copy of that model.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace tarvex {

class RecordText : public std::string_view {
 public:
  constexpr RecordText() = default;
  constexpr RecordText(const char* text) : std::string_view(text) {}
  constexpr RecordText(const char* text, std::size_t size) : std::string_view(text, size) {}
  // Explicit, so that no view of a passing std::string becomes a record text
  // unnoticed.
  constexpr explicit RecordText(std::string_view text) : std::string_view(text) {}

  operator std::string() const { return std::string(data(), size()); }
};

// A text value, however it is held: the writers and the schema treat both alike.
template <class T>
inline constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, RecordText>;

}  // namespace tarvex

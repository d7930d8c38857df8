// A record's fields as one compile-time table: per field its key, the member
// that holds it, whether it is required, optional or defaulted, and the
// description that the JSON Schema prints. The value form of a field follows
// from the member's type (a text, a flag, an unsigned number, an enumeration,
// another record, or an optional or list of those).
//
// Every reader and writer of a record walks this one table, so a new field is
// one row: the YAML reader, the JSON record reader, both JSON writers and the
// JSON Schema all pick it up from there.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <class T>
inline constexpr bool kIsList = false;
template <class T>
inline constexpr bool kIsList<std::vector<T>> = true;

// Required: absent is an error. Optional: a std::optional, absent when left
// out. Defaulted: left out, it keeps the value that the record's default
// constructor gives it.
enum class Presence : std::uint8_t { Required, Optional, Defaulted };

template <class Record, class T>
struct Field {
  using Value = T;
  std::string_view key;
  T Record::*member;
  Presence presence;
  std::string_view description;  // for the JSON Schema; none when empty
};

// The rows of a field table.
namespace field {

template <class Record, class T>
constexpr Field<Record, T> required(std::string_view key, T Record::*member, std::string_view description = {}) {
  static_assert(!kIsOptional<T>, "a std::optional field is optional, not required");
  return {key, member, Presence::Required, description};
}

template <class Record, class T>
constexpr Field<Record, T> optional(std::string_view key, T Record::*member, std::string_view description = {}) {
  static_assert(kIsOptional<T>, "an optional field is a std::optional");
  return {key, member, Presence::Optional, description};
}

template <class Record, class T>
constexpr Field<Record, T> defaulted(std::string_view key, T Record::*member, std::string_view description = {}) {
  static_assert(!kIsOptional<T>, "a std::optional field is optional, not defaulted");
  return {key, member, Presence::Defaulted, description};
}

}  // namespace field

// Specialised once per record, right after the record itself, with:
//   name         its type name, as messages and the schema spell it ("Column")
//   fields       a std::tuple of field:: rows, in declared order
//   description  for a record of the JSON Schema: its own description, none
//                when empty
template <class Record>
struct RecordFields;

template <class T>
concept TableRecord = requires {
  RecordFields<T>::fields;
};

template <class Record>
inline constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordFields<Record>::fields)>>;

// The keys in declared order: the order of "expected one of" lists, of the
// search for a missing key, and of a record's array form.
template <class Record>
inline constexpr std::array<std::string_view, kFieldCount<Record>> kFieldKeys =
    std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
               RecordFields<Record>::fields);

// Bit i set for each required field i.
template <class Record>
inline constexpr std::uint32_t kRequiredFields = std::apply(
    [](const auto&... f) {
      std::uint32_t mask = 0;
      std::uint32_t bit = 1;
      ((mask |= f.presence == Presence::Required ? bit : 0, bit <<= 1), ...);
      return mask;
    },
    RecordFields<Record>::fields);

// The field indices in ascending byte order of their keys, the order in
// which the JSON writers emit them (a JSON object keeps that order).
template <class Record>
inline constexpr std::array<std::size_t, kFieldCount<Record>> kFieldsByKey = [] {
  std::array<std::size_t, kFieldCount<Record>> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [](std::size_t a, std::size_t b) { return kFieldKeys<Record>[a] < kFieldKeys<Record>[b]; });
  return order;
}();

template <class Record>
constexpr bool keys_are_unique() {
  for (std::size_t i = 1; i < kFieldCount<Record>; ++i) {
    if (kFieldKeys<Record>[kFieldsByKey<Record>[i - 1]] == kFieldKeys<Record>[kFieldsByKey<Record>[i]]) return false;
  }
  return true;
}

// "struct Column": what a reader expected where it found no record.
template <class Record>
struct StructExpecting {
  static constexpr std::string_view kPrefix = "struct ";
  static constexpr std::size_t kSize = kPrefix.size() + RecordFields<Record>::name.size();
  static constexpr std::array<char, kSize> kText = [] {
    std::array<char, kSize> text{};
    std::copy(kPrefix.begin(), kPrefix.end(), text.begin());
    std::copy(RecordFields<Record>::name.begin(), RecordFields<Record>::name.end(), text.begin() + kPrefix.size());
    return text;
  }();
  static constexpr std::string_view kView{kText.data(), kText.size()};
};

template <class Record>
inline constexpr std::string_view kStructExpecting = StructExpecting<Record>::kView;

// Calls visit(row) for each row in declared order.
template <class Record, class Visit>
constexpr void for_each_field(Visit&& visit) {
  std::apply([&](const auto&... f) { (visit(f), ...); }, RecordFields<Record>::fields);
}

// Calls visit(row) for each row in ascending byte order of the keys.
template <class Record, class Visit>
constexpr void for_each_field_by_key(Visit&& visit) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit(std::get<kFieldsByKey<Record>[I]>(RecordFields<Record>::fields)), ...);
  }
  (std::make_index_sequence<kFieldCount<Record>>{});
}

// Calls read(row) for the row at `index` (declared order) and returns what it
// returns; `index` must be below the field count.
template <class Record, class Result, class Read>
Result with_field(std::size_t index, Read&& read) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    Result result{};
    (void)((index == I ? (result = read(std::get<I>(RecordFields<Record>::fields)), true) : false) || ...);
    return result;
  }
  (std::make_index_sequence<kFieldCount<Record>>{});
}

// Each enumeration: its type name ("Status") and value names, indexed by the
// value. Specialised beside each enumeration.
template <class E>
struct EnumNames;

template <class E>
inline constexpr std::span<const std::string_view> kEnumNames{EnumNames<E>::names};

}  // namespace tarvex

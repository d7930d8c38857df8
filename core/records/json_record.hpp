// Reading a record from a JSON value tree by its field table
// (core/records/record_fields.hpp): an object keyed by the field names, or an array
// of the fields in declared order. Failures are one line of text, in the
// words of the YAML readers (core/text/record_messages.hpp) and without a place.
//
// Value forms follow the member's type: a text is a string, a flag a
// boolean, an unsigned 64-bit number a non-negative integer, an enumeration
// its name (or an object with the name as its single key and null as its
// value), a list an array, an optional value null for absent, a record an
// object or array read by these same rules.
#pragma once

#include <bit>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json/json_value.hpp"
#include "core/records/record_fields.hpp"
#include "core/text/decimal.hpp"
#include "core/text/record_messages.hpp"

namespace tarvex {

// How an unexpected JSON value is named in a reading error: "unit value",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"",
// "sequence" or "map".
std::string describe_json_value(const json::Value& value);

namespace json_record {

namespace expecting = record_messages::expecting;
using Failure = std::unexpected<std::string>;
using Status = std::expected<void, std::string>;

[[nodiscard]] inline Failure invalid_type(const json::Value& value, std::string_view expected) {
  return Failure(record_messages::invalid_type(describe_json_value(value), expected));
}

// Exact, case-sensitive match against the value names.
[[nodiscard]] std::expected<std::size_t, std::string> enum_index_by_name(std::string_view text,
                                                                         std::span<const std::string_view> names);
// A string naming a value, or an object with the name as its single key and
// null as its value.
[[nodiscard]] std::expected<std::size_t, std::string> enum_index(const json::Value& value,
                                                                 std::span<const std::string_view> names);

template <class E>
[[nodiscard]] std::expected<E, std::string> enum_from_name(std::string_view text) {
  auto index = enum_index_by_name(text, kEnumNames<E>);
  if (!index) return Failure(std::move(index.error()));
  return static_cast<E>(*index);
}

template <class E>
[[nodiscard]] std::expected<E, std::string> enum_from_json(const json::Value& value) {
  auto index = enum_index(value, kEnumNames<E>);
  if (!index) return Failure(std::move(index.error()));
  return static_cast<E>(*index);
}

template <TableRecord Record>
[[nodiscard]] std::expected<Record, std::string> read(const json::Value& value);

template <class T>
Status read_value(const json::Value& value, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::string* text = value.as_string();
    if (text == nullptr) return invalid_type(value, expecting::kString);
    out = *text;
  } else if constexpr (std::is_same_v<T, bool>) {
    const bool* flag = value.as_bool();
    if (flag == nullptr) return invalid_type(value, expecting::kBoolean);
    out = *flag;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    if (const std::uint64_t* n = value.as_u64()) {
      out = *n;
    } else if (const std::int64_t* signed_n = value.as_i64()) {
      if (*signed_n < 0) return Failure(record_messages::invalid_value(describe_json_value(value), expecting::kU64));
      out = static_cast<std::uint64_t>(*signed_n);
    } else {
      return invalid_type(value, expecting::kU64);
    }
  } else if constexpr (std::is_enum_v<T>) {
    auto parsed = enum_from_json<T>(value);
    if (!parsed) return Failure(std::move(parsed.error()));
    out = *parsed;
  } else if constexpr (kIsOptional<T>) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    return read_value(value, out.emplace());
  } else if constexpr (kIsList<T>) {
    const json::Array* array = value.as_array();
    if (array == nullptr) return invalid_type(value, expecting::kSequence);
    out.clear();
    out.reserve(array->size());
    for (const json::Value& item : *array) {
      if (Status status = read_value(item, out.emplace_back()); !status) return status;
    }
  } else {
    auto record = read<T>(value);
    if (!record) return Failure(std::move(record.error()));
    out = std::move(*record);
  }
  return {};
}

template <class Record>
Status read_field(std::size_t index, const json::Value& value, Record& out) {
  return with_field<Record, Status>(index, [&](const auto& field) { return read_value(value, out.*field.member); });
}

// "struct Query with 6 elements"
template <class Record>
std::string expecting_elements() {
  std::string out(kStructExpecting<Record>);
  out += " with ";
  append_decimal(out, kFieldCount<Record>);
  out += kFieldCount<Record> == 1 ? " element" : " elements";
  return out;
}

template <TableRecord Record>
std::expected<Record, std::string> read(const json::Value& value) {
  static_assert(kFieldCount<Record> <= 32, "a record's fields fit the reader's bit set");
  constexpr auto& keys = kFieldKeys<Record>;
  Record record{};
  if (const json::Object* object = value.as_object()) {
    // The tree holds its keys once each, in byte order: the order they are
    // judged in.
    std::uint32_t seen = 0;
    for (const auto& [key, field_value] : *object) {
      std::size_t index = 0;
      while (index < keys.size() && keys[index] != key) ++index;
      if (index == keys.size()) return Failure(record_messages::unknown_field(key, keys));
      if (Status status = read_field(index, field_value, record); !status) return Failure(std::move(status.error()));
      seen |= std::uint32_t{1} << index;
    }
    if (const std::uint32_t absent = kRequiredFields<Record> & ~seen; absent != 0) {
      return Failure(record_messages::missing_field(keys[static_cast<std::size_t>(std::countr_zero(absent))]));
    }
    return record;
  }
  if (const json::Array* array = value.as_array()) {
    // Positions past the end keep their defaults; a required one cannot.
    constexpr std::uint32_t required = kRequiredFields<Record>;
    for (std::size_t index = 0; index < keys.size(); ++index) {
      if (index >= array->size()) {
        if ((required >> index) & 1) {
          return Failure(record_messages::invalid_length(array->size(), expecting_elements<Record>()));
        }
        continue;
      }
      if (Status status = read_field(index, (*array)[index], record); !status) {
        return Failure(std::move(status.error()));
      }
    }
    if (array->size() > keys.size()) {
      return Failure(record_messages::invalid_length(array->size(), expecting::kFewerElements));
    }
    return record;
  }
  return invalid_type(value, kStructExpecting<Record>);
}

}  // namespace json_record
}  // namespace tarvex

// The JSON value tree through which every structured result reaches Python.
//
// An object keeps its keys in ascending byte order and keeps the last value of
// a key it receives twice. Numbers are u64, i64 or finite f64. The printer
// (json_writer.cpp) writes compact text; the reader (json_reader.cpp) reads
// exactly one value with at most 127 nested levels.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex::json {

class Value;
using Array = std::vector<Value>;

class Object {
 public:
  using Entry = std::pair<std::string, Value>;

  Object() = default;

  // Insert or replace `key`, keeping byte order.
  void insert(std::string key, Value value);
  // Append without ordering; call finish() once all keys are in. Cheaper than
  // insert() when a builder writes many keys (a later duplicate wins). Keys
  // appended in ascending order cost no sort at all.
  void append(std::string key, Value value);
  void finish();
  // False between an append() out of order and the next finish(); iterating
  // such an object yields its keys as appended, and printing it is a bug.
  bool finished() const { return !pending_; }

  // The value under `key`, or nullptr. An unfinished object answers with the
  // last value appended under the key.
  const Value* find(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  void reserve(std::size_t n) { entries_.reserve(n); }

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Entry> entries_;
  bool pending_ = false;
};

class Value {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(bool b) : v_(b) {}
  Value(std::uint64_t n) : v_(n) {}
  Value(std::uint32_t n) : v_(std::uint64_t{n}) {}
  Value(std::uint16_t n) : v_(std::uint64_t{n}) {}
  Value(std::int64_t n) : v_(n) {}
  Value(int n) : v_(static_cast<std::int64_t>(n)) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  const Storage& storage() const { return v_; }
  Storage& storage() { return v_; }

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const std::uint64_t* as_u64() const { return std::get_if<std::uint64_t>(&v_); }
  const std::int64_t* as_i64() const { return std::get_if<std::int64_t>(&v_); }
  const double* as_double() const { return std::get_if<double>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }
  std::string* as_string() { return std::get_if<std::string>(&v_); }
  Array* as_array() { return std::get_if<Array>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }

  // Same kind and same content; 1 as unsigned and 1 as signed differ.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Storage v_;
};

// Compact text: no white space, shortest round-trip floats laid out as
// Python's repr lays them out (always a fraction or an exponent, zero as 0.0,
// a non-finite float as null), non-ASCII characters as their UTF-8 bytes.
std::string to_string(const Value& value);
// Appends the text of `value` to `out`.
void write(const Value& value, std::string& out);
// Appends `text` as a JSON string, quoted and escaped as write() does, for
// writers that print records straight to text without building a tree.
void write_string(std::string_view text, std::string& out);

// The deepest nesting of arrays and objects that parse() accepts.
inline constexpr int kMaxDepth = 127;

// Exactly one value surrounded by optional white space (space, tab, line
// feed, carriage return). Errors read "{reason} at line {l} column {c}",
// 1-based, counting characters, at the offending character (one past the
// last character when the text ends early). Integers that fit take the
// unsigned 64-bit form, or the signed one when written with a minus sign
// ("-0" included); wider ones and
// every number with a fraction or an exponent become floats, and a float
// beyond the finite range fails. A key given twice keeps its last value.
[[nodiscard]] std::expected<Value, std::string> parse(std::string_view text);

}  // namespace tarvex::json

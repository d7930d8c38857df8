// The column type grammar: the few Apache Arrow data types that a column's
// `type` may name. Only validation reads it; the model keeps the text as
// written.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarvex {

struct ColumnType {
  // Named after the Arrow data types they stand for.
  enum class Kind : std::uint8_t {
    Boolean,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Float32,
    Float64,
    Utf8,
    Binary,
    Date32,
    Time64,     // microseconds
    Timestamp,  // microseconds, no time zone
    Decimal128,
  };

  Kind kind = Kind::Boolean;
  // Decimal128 only: 1 <= precision <= 38, 0 <= scale <= precision.
  std::uint8_t precision = 0;
  std::int8_t scale = 0;

  friend bool operator==(const ColumnType&, const ColumnType&) = default;
};

// Trims White_Space, folds ASCII case and matches the accepted names or
// `decimal(p,s)`. A failure is the one-line message that names `text` exactly
// as given.
[[nodiscard]] std::expected<ColumnType, std::string> parse_column_type(std::string_view text);

}  // namespace tarvex

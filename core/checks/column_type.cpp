#include "core/checks/column_type.hpp"

#include <array>
#include <optional>
#include <utility>

#include "core/text/ascii.hpp"
#include "core/text/text.hpp"
#include "core/text/unicode_space.hpp"

namespace tarvex {
namespace {

using Kind = ColumnType::Kind;

constexpr std::array<std::pair<std::string_view, Kind>, 17> kNamedTypes{{
    {"bool", Kind::Boolean},
    {"boolean", Kind::Boolean},
    {"int8", Kind::Int8},
    {"int16", Kind::Int16},
    {"int32", Kind::Int32},
    {"int64", Kind::Int64},
    {"uint8", Kind::UInt8},
    {"uint16", Kind::UInt16},
    {"uint32", Kind::UInt32},
    {"uint64", Kind::UInt64},
    {"float32", Kind::Float32},
    {"float64", Kind::Float64},
    {"string", Kind::Utf8},
    {"binary", Kind::Binary},
    {"date", Kind::Date32},
    {"time", Kind::Time64},
    {"timestamp", Kind::Timestamp},
}};

// The longest accepted name ("timestamp"): a longer text is never a name.
constexpr std::size_t kLongestName = 9;

constexpr std::string_view kDecimalOpen = "decimal(";

// Optional sign, then one or more ASCII digits. The value saturates well above
// any range the callers accept, so a long run of digits cannot overflow.
std::optional<long> parse_signed_digits(std::string_view text, bool allow_minus) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value < 100000) value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// `inner` is what lies between "decimal(" and the final ")".
std::optional<ColumnType> parse_decimal(std::string_view inner) {
  const std::size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto precision = parse_signed_digits(trim_white_space(inner.substr(0, comma)), false);
  const auto scale = parse_signed_digits(trim_white_space(inner.substr(comma + 1)), true);
  if (!precision || !scale) return std::nullopt;
  // The parameters must first fit the widths Arrow stores them in (u8, i8).
  if (*precision > 255 || *scale < -128 || *scale > 127) return std::nullopt;
  if (*precision < 1 || *precision > 38 || *scale < 0 || *scale > *precision) return std::nullopt;
  return ColumnType{Kind::Decimal128, static_cast<std::uint8_t>(*precision), static_cast<std::int8_t>(*scale)};
}

std::optional<ColumnType> parse_folded(std::string_view folded) {
  if (folded.size() <= kLongestName) {
    for (const auto& [name, kind] : kNamedTypes)
      if (folded == name) return ColumnType{kind, 0, 0};
  }
  if (folded.size() >= kDecimalOpen.size() + 1 && folded.starts_with(kDecimalOpen) && folded.back() == ')')
    return parse_decimal(folded.substr(kDecimalOpen.size(), folded.size() - kDecimalOpen.size() - 1));
  return std::nullopt;
}

}  // namespace

std::expected<ColumnType, std::string> parse_column_type(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.empty()) {
    // Validation folds every column's type: a short one, as they all are in
    // practice, is folded on the stack.
    char buffer[64];
    std::string heap;
    char* folded = buffer;
    if (trimmed.size() > sizeof buffer) {
      heap.resize(trimmed.size());
      folded = heap.data();
    }
    for (std::size_t i = 0; i < trimmed.size(); ++i) folded[i] = ascii_lower(trimmed[i]);
    if (auto type = parse_folded(std::string_view(folded, trimmed.size()))) return *type;
  }
  return std::unexpected(concat({"unknown column type `", text,
                                 "` (expected one of int8..int64, uint8..uint64, float32, float64, decimal(p,s), "
                                 "string, bool, date, timestamp, time, binary)"}));
}

}  // namespace tarvex

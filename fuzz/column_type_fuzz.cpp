// The column type grammar, against a second, deliberately plain reading of
// the same grammar.
//
// Properties: both readings agree on acceptance and on the type; a failure
// is the one message, quoting the text exactly as given.
#include <cstdint>
#include <optional>
#include <string>

#include "core/checks/column_type.hpp"
#include "fuzz/fuzz_check.hpp"

using namespace tarvex;

namespace {

// The code point at `i` and its length, or length 0 for a broken sequence.
std::pair<std::uint32_t, std::size_t> decode(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return {0, 0};
  std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (cc & 0x3F);
  }
  return {cp, n};
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    auto [cp, n] = decode(s, 0);
    if (n == 0 || !is_white_space(cp)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // Step back to the start of the last character.
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4) --start;
    auto [cp, n] = decode(s, start);
    if (n == 0 || start + n != s.size() || !is_white_space(cp)) break;
    s.remove_suffix(n);
  }
  return s;
}

std::optional<long> number(std::string_view s, bool allow_minus) {
  s = trim(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 1000) value = 1000;  // beyond every range that matters
  }
  return negative ? -value : value;
}

std::optional<ColumnType> reference(std::string_view text) {
  std::string t(trim(text));
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  using K = ColumnType::Kind;
  static const std::pair<const char*, K> names[] = {
      {"bool", K::Boolean},       {"boolean", K::Boolean}, {"int8", K::Int8},       {"int16", K::Int16},
      {"int32", K::Int32},        {"int64", K::Int64},     {"uint8", K::UInt8},     {"uint16", K::UInt16},
      {"uint32", K::UInt32},      {"uint64", K::UInt64},   {"float32", K::Float32}, {"float64", K::Float64},
      {"string", K::Utf8},        {"binary", K::Binary},   {"date", K::Date32},     {"time", K::Time64},
      {"timestamp", K::Timestamp}};
  for (auto [name, kind] : names)
    if (t == name) return ColumnType{kind, 0, 0};
  if (t.size() < 9 || !t.starts_with("decimal(") || t.back() != ')') return std::nullopt;
  std::string_view inner(t);
  inner = inner.substr(8, inner.size() - 9);
  auto comma = inner.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto precision = number(inner.substr(0, comma), false);
  auto scale = number(inner.substr(comma + 1), true);
  if (!precision || !scale || *precision > 255 || *scale < -128 || *scale > 127) return std::nullopt;
  if (*precision < 1 || *precision > 38 || *scale < 0 || *scale > *precision) return std::nullopt;
  return ColumnType{K::Decimal128, static_cast<std::uint8_t>(*precision), static_cast<std::int8_t>(*scale)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  auto parsed = parse_column_type(text);
  // Type texts come from YAML, so they are UTF-8; other bytes only need to
  // leave the reader standing.
  if (!fuzz::is_valid_utf8(text)) return 0;
  auto expected = reference(text);
  if (parsed) {
    fuzz::check(expected.has_value(), "a type text that the grammar refuses was accepted", text);
    fuzz::check(*parsed == *expected, "a type text read as the wrong type", text);
    return 0;
  }
  fuzz::check(!expected.has_value(), "a type text that the grammar accepts was refused", text);
  fuzz::check(parsed.error() == "unknown column type `" + std::string(text) +
                                    "` (expected one of int8..int64, uint8..uint64, float32, float64, "
                                    "decimal(p,s), string, bool, date, timestamp, time, binary)",
              "column type message", parsed.error());
  return 0;
}

#include "core/yaml/yaml_scalar.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/text/ascii.hpp"
#include "core/text/unicode_escape.hpp"

namespace tarvex::yaml {
namespace {

constexpr u128 kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr u128 kI64MinMagnitude = u128{1} << 63;
constexpr u128 kI128MinMagnitude = u128{1} << 127;

bool is_sign(char c) {
  return c == '+' || c == '-';
}

// At least one digit of `radix` and nothing else; empty on 128-bit overflow.
std::optional<u128> parse_digits(std::string_view digits, unsigned radix) {
  if (digits.empty()) return std::nullopt;
  u128 value = 0;
  const u128 limit = ~u128{0};
  for (char c : digits) {
    // A non-digit's -1 turns into a value above every radix.
    auto d = static_cast<unsigned>(hex_digit_value(c));
    if (d >= radix) return std::nullopt;
    if (value > (limit - d) / radix) return std::nullopt;
    value = value * radix + d;
  }
  return value;
}

// "007", "+00", "-01": decimal digits with a leading zero, which are strings.
bool digits_with_leading_zero(std::string_view text) {
  if (!text.empty() && is_sign(text.front())) text.remove_prefix(1);
  if (text.size() < 2 || text.front() != '0') return false;
  for (char c : text.substr(1)) {
    if (!is_digit(c)) return false;
  }
  return true;
}

struct Prefix {
  std::string_view text;
  unsigned radix;
};
constexpr Prefix kPrefixes[] = {{"0x", 16}, {"0o", 8}, {"0b", 2}};

std::optional<u128> parse_non_negative(std::string_view text) {
  std::string_view unsigned_part = text;
  if (unsigned_part.starts_with('+')) unsigned_part.remove_prefix(1);
  for (const Prefix& prefix : kPrefixes) {
    if (!unsigned_part.starts_with(prefix.text)) continue;
    std::string_view digits = unsigned_part.substr(2);
    if (!digits.empty() && is_sign(digits.front())) return std::nullopt;
    return parse_digits(digits, prefix.radix);
  }
  if (!unsigned_part.empty() && is_sign(unsigned_part.front())) return std::nullopt;
  if (digits_with_leading_zero(text)) return std::nullopt;
  return parse_digits(unsigned_part, 10);
}

// The magnitude of a negative integer form.
std::optional<u128> parse_negative(std::string_view text) {
  if (!text.starts_with('-')) return std::nullopt;
  std::string_view rest = text.substr(1);
  for (const Prefix& prefix : kPrefixes) {
    if (rest.starts_with(prefix.text)) return parse_digits(rest.substr(2), prefix.radix);
  }
  if (digits_with_leading_zero(text)) return std::nullopt;
  return parse_digits(rest, 10);
}

// A decimal number with optional sign, fraction and exponent, in full.
bool is_decimal_number(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && is_sign(text[i])) ++i;
  std::size_t whole = 0;
  while (i < n && is_digit(text[i])) ++i, ++whole;
  std::size_t fraction = 0;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++fraction;
  }
  if (whole == 0 && fraction == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && is_sign(text[i])) ++i;
    std::size_t exponent = 0;
    while (i < n && is_digit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

// For a decimal number too large or too small for a double: whether it is
// too small, so that it reads as zero, which is what a correctly rounding
// reader gives for it.
bool underflows(std::string_view text) {
  if (!text.empty() && is_sign(text.front())) text.remove_prefix(1);
  long long position = 0;  // power of ten of the first significant digit, plus one
  bool seen_point = false;
  bool significant = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    char c = text[i];
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (!significant && c == '0') {
      if (seen_point) --position;
      continue;
    }
    if (!significant) significant = true;
    if (!seen_point) ++position;
  }
  long long exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && is_sign(text[i])) negative = text[i++] == '-';
    for (; i < text.size(); ++i) exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  return position + exponent <= 0;
}

}  // namespace

bool is_null_word(std::string_view text) {
  return text == "~" || text == "null" || text == "Null" || text == "NULL";
}

std::optional<bool> parse_bool(std::string_view text) {
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  return std::nullopt;
}

std::optional<Integer> parse_integer(std::string_view text) {
  if (auto value = parse_non_negative(text)) return Integer{*value, false, *value > kU64Max};
  if (auto magnitude = parse_negative(text); magnitude && *magnitude <= kI128MinMagnitude) {
    return Integer{*magnitude, true, *magnitude > kI64MinMagnitude};
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_unsigned64(std::string_view text) {
  auto value = parse_non_negative(text);
  if (!value || *value > kU64Max) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

std::optional<double> parse_float(std::string_view text) {
  std::string_view unsigned_part = text;
  if (text.starts_with('+')) {
    unsigned_part.remove_prefix(1);
    if (!unsigned_part.empty() && is_sign(unsigned_part.front())) return std::nullopt;
  }
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (unsigned_part == ".inf" || unsigned_part == ".Inf" || unsigned_part == ".INF") return kInfinity;
  if (text == "-.inf" || text == "-.Inf" || text == "-.INF") return -kInfinity;
  if (text == ".nan" || text == ".NaN" || text == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  if (!is_decimal_number(unsigned_part) || digits_with_leading_zero(text)) return std::nullopt;

  const std::string_view number = unsigned_part;  // the reader takes "-" only, so "+" is gone
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (!underflows(number)) return std::nullopt;
    return number.starts_with('-') ? -0.0 : 0.0;
  }
  if (ec != std::errc{} || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string write_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

  // The shortest digits that read back, as d.ddde±x, laid out again without
  // the exponent.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (scientific.starts_with('-')) {
    out += '-';
    scientific.remove_prefix(1);
  }
  std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  const long point = static_cast<long>(exponent) + 1;  // digits before the point
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

std::string write_integer(const Integer& value) {
  char buffer[48];
  char* p = buffer + sizeof buffer;
  u128 n = value.magnitude;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  if (value.negative && value.magnitude != 0) *--p = '-';
  return std::string(p, buffer + sizeof buffer);
}

std::string found_integer(const Integer& value) {
  std::string out = record_messages::found_integer(write_integer(value));
  if (value.wide) out += value.negative ? " as i128" : " as u128";
  return out;
}

Found describe(const Event& node) {
  switch (node.kind) {
    case EventKind::SequenceStart: return {std::string(found::kSequence), {}};
    case EventKind::MappingStart: return {std::string(found::kMap), {}};
    default: break;
  }
  const std::string_view text = node.text;
  auto boolean = [](bool value) -> Found { return {record_messages::found_boolean(value), {}}; };
  auto integer = [](const Integer& value) -> Found { return {found_integer(value), {}}; };
  auto real = [](double value) -> Found { return {record_messages::found_float(write_float(value)), {}}; };
  const Found unit{std::string(found::kUnit), {}};

  // A core tag decides alone, in any style.
  switch (node.tag) {
    case TagKind::Bool:
      if (auto value = parse_bool(text)) return boolean(*value);
      return {{}, expecting::kBoolean};
    case TagKind::Int:
      if (auto value = parse_integer(text)) return integer(*value);
      return {{}, expecting::kInteger};
    case TagKind::Float:
      if (auto value = parse_float(text)) return real(*value);
      return {{}, expecting::kFloat};
    case TagKind::Null:
      if (is_null_word(text)) return unit;
      return {{}, expecting::kNull};
    default: break;
  }
  const bool by_text = node.style == ScalarStyle::Plain && (node.tag == TagKind::None || node.tag == TagKind::Local);
  if (by_text) {
    if (text.empty() || is_null_word(text)) return unit;
    if (auto value = parse_bool(text)) return boolean(*value);
    if (auto value = parse_integer(text)) return integer(*value);
    if (auto value = parse_float(text)) return real(*value);
  }
  return {found_string(text), {}};
}

Failure wrong_type(const Event& node, std::string_view expected) {
  Found found = describe(node);
  if (!found.misfit.empty()) return invalid_value(found_string(node.text), found.misfit);
  return invalid_type(found.text, expected);
}

}  // namespace tarvex::yaml

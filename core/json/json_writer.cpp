// Compact JSON text of a value tree. The text goes to Python's json.loads, so
// floats keep a fraction or an exponent (a float stays a float over there)
// and are laid out as Python's own repr would lay them out.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/json/json_value.hpp"
#include "core/text/ascii.hpp"
#include "core/text/decimal.hpp"
#include "core/text/invariant.hpp"

namespace tarvex::json {

namespace {

// For each byte: 0 when it stands for itself inside a string, otherwise the
// letter that follows the backslash ('u' for the \u00XX form).
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

// Whether any of eight bytes needs an escape: a control byte, '"' or '\\'.
// Each test looks at a byte's low seven bits, so it cannot carry into the
// next byte; a byte from 0x80 up never needs an escape, whatever those say.
bool word_needs_escape(const char* bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const std::uint64_t low7 = word & ~kHigh;                                     // each byte below 0x80
  const std::uint64_t control = (low7 + kOnes * (0x80 - 0x20)) & kHigh;         // clear where the byte was < 0x20
  const std::uint64_t quote = ((low7 ^ (kOnes * '"')) + kOnes * 0x7F) & kHigh;  // clear where it was '"'
  const std::uint64_t backslash = ((low7 ^ (kOnes * '\\')) + kOnes * 0x7F) & kHigh;
  return ((control & quote & backslash) | (word & kHigh)) != kHigh;
}

}  // namespace

void write_string(std::string_view text, std::string& out) {
  out += '"';
  const char* run = text.data();
  const char* const end = run + text.size();
  const char* p = run;
  for (;;) {
    while (end - p >= 8 && !word_needs_escape(p)) p += 8;
    if (p == end) break;
    const char escape = kEscapes[static_cast<unsigned char>(*p)];
    if (escape == 0) {
      ++p;
      continue;
    }
    out.append(run, p);
    out += '\\';
    out += escape;
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(*p);
      out += "00";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    }
    run = ++p;
  }
  out.append(run, end);
  out += '"';
}

namespace {

// The shortest digits that read back as `d`, in fixed notation for decimal
// exponents -4 to 15 and in scientific notation otherwise, which is the
// layout Python prints.
void write_float(double d, std::string& out) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Shortest scientific form: "-d.ddde+XX" at most 24 characters.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e_at = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+'), sci.data() + sci.size(), exponent);
  if (exponent < -4 || exponent >= 16) {
    out.append(sci);
    return;
  }
  // Gather the significant digits without sign or point.
  const bool negative = sci.front() == '-';
  char digits[24];
  std::size_t count = 0;
  for (std::size_t i = negative ? 1 : 0; i < e_at; ++i) {
    if (sci[i] != '.') digits[count++] = sci[i];
  }
  if (negative) out += '-';
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, count);
    return;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  if (count <= whole) {
    out.append(digits, count);
    out.append(whole - count, '0');
    out += ".0";
  } else {
    out.append(digits, whole);
    out += '.';
    out.append(digits + whole, count - whole);
  }
}

struct Writer {
  std::string& out;

  void operator()(std::nullptr_t) const { out += "null"; }
  void operator()(bool b) const { out += b ? "true" : "false"; }
  void operator()(std::uint64_t n) const { append_decimal(out, n); }
  void operator()(std::int64_t n) const { append_decimal(out, n); }
  void operator()(double d) const { write_float(d, out); }
  void operator()(const std::string& s) const { write_string(s, out); }

  void operator()(const Array& array) const {
    out += '[';
    bool first = true;
    for (const Value& element : array) {
      if (!first) out += ',';
      first = false;
      std::visit(*this, element.storage());
    }
    out += ']';
  }

  void operator()(const Object& object) const {
    require(object.finished(), "json object finished before printing");
    out += '{';
    bool first = true;
    for (const auto& [key, value] : object) {
      if (!first) out += ',';
      first = false;
      write_string(key, out);
      out += ':';
      std::visit(*this, value.storage());
    }
    out += '}';
  }
};

}  // namespace

void write(const Value& value, std::string& out) {
  std::visit(Writer{out}, value.storage());
}

std::string to_string(const Value& value) {
  std::string out;
  out.reserve(128);
  write(value, out);
  return out;
}

}  // namespace tarvex::json

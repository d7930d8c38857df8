#include "core/text/unicode_escape.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace tarvex {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kEscaped[] = {
#include "core/text/escape_table.inc"
};

void append_hex_escape(std::string& out, char32_t c) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = kHexDigits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (count > 0) out += digits[--count];
  out += '}';
}

}  // namespace

bool is_escaped_in_quotes(char32_t c) {
  // The first range whose last code point is not below c is the only one
  // that can hold it.
  const Range* it = std::lower_bound(std::begin(kEscaped), std::end(kEscaped), c,
                                     [](const Range& range, char32_t code) { return range.last < code; });
  return it != std::end(kEscaped) && it->first <= c;
}

void append_quoted_for_message(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII is by far the common case and needs no decoding.
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
      ++i;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\0':
        out += "\\0";
        ++i;
        continue;
      default: break;
    }
    const Utf8Step step = decode_utf8(text.substr(i));
    if (step.valid && !is_escaped_in_quotes(step.code_point)) {
      out.append(text, i, step.length);
    } else {
      append_hex_escape(out, step.code_point);
    }
    i += step.length;
  }
  out += '"';
}

std::string quoted_for_message(std::string_view text) {
  std::string out;
  append_quoted_for_message(out, text);
  return out;
}

}  // namespace tarvex

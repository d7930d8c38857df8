// Reads one JSON text into a value tree: the text that Python's json.dumps
// made of a query, but any text at all may arrive here, so every refusal is
// an error value with its place and nesting is capped before the stack is.
#include <array>
#include <charconv>
#include <string>

#include "core/json/json_value.hpp"
#include "core/text/ascii.hpp"
#include "core/text/decimal.hpp"
#include "core/text/text.hpp"
#include "core/text/utf8.hpp"

namespace tarvex::json {

namespace {

constexpr const char* kExpectedValue = "expected value";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kRecursionLimit = "recursion limit exceeded";
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kExpectedListSeparator = "expected `,` or `]`";
constexpr const char* kExpectedObjectSeparator = "expected `,` or `}`";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kLoneLeadingSurrogate = "lone leading surrogate in hex escape";

// Bytes that end a run of plain string content.
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

// Whether a number token that the float conversion found out of range is too
// large (rather than too small to be anything but zero): the decimal place of
// its first significant digit plus its exponent is positive.
bool too_large(std::string_view token) {
  std::size_t i = token.front() == '-' ? 1 : 0;
  long long place = 0;
  if (token[i] != '0') {
    while (i < token.size() && is_digit(token[i])) {
      ++place;
      ++i;
    }
  } else {
    ++i;
    if (i < token.size() && token[i] == '.') {
      ++i;
      while (i < token.size() && token[i] == '0') {
        --place;
        ++i;
      }
    }
  }
  const std::size_t e_at = token.find_first_of("eE");
  if (e_at == std::string_view::npos) return place > 0;
  std::size_t j = e_at + 1;
  const bool negative_exponent = token[j] == '-';
  if (token[j] == '+' || token[j] == '-') ++j;
  long long exponent = 0;
  for (; j < token.size() && exponent < 1'000'000'000; ++j) exponent = exponent * 10 + (token[j] - '0');
  return place + (negative_exponent ? -exponent : exponent) > 0;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : begin_(text.data()), p_(begin_), end_(begin_ + text.size()) {}

  [[nodiscard]] std::expected<Value, std::string> run() {
    Value root;
    if (!value(root, 0)) return std::unexpected(error_text());
    skip_space();
    if (p_ != end_) {
      fail(kTrailingCharacters, p_);
      return std::unexpected(error_text());
    }
    return root;
  }

 private:
  const char* const begin_;
  const char* p_;
  const char* const end_;
  const char* reason_ = nullptr;
  const char* error_at_ = nullptr;

  bool fail(const char* reason, const char* at) {
    reason_ = reason;
    error_at_ = at;
    return false;
  }

  // Line and column are worked out only once something failed: 1-based, the
  // column counting characters (not bytes) from the start of the line.
  std::string error_text() const {
    std::size_t line = 1;
    std::size_t column = 1;
    for (const char* q = begin_; q != error_at_; ++q) {
      if (*q == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
        ++column;
      }
    }
    return concat({reason_, " at line ", decimal(line), " column ", decimal(column)});
  }

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // `depth` counts the arrays and objects that enclose this value.
  bool value(Value& out, int depth) {
    skip_space();
    if (p_ == end_) return fail(kEofValue, p_);
    switch (*p_) {
      case 'n': return literal("null", nullptr, out);
      case 't': return literal("true", true, out);
      case 'f': return literal("false", false, out);
      case '"': {
        out = std::string();
        return string(*out.as_string());
      }
      case '[':
        if (depth >= kMaxDepth) return fail(kRecursionLimit, p_);
        return array(out, depth + 1);
      case '{':
        if (depth >= kMaxDepth) return fail(kRecursionLimit, p_);
        return object(out, depth + 1);
      default:
        if (*p_ == '-' || is_digit(*p_)) return number(out);
        return fail(kExpectedValue, p_);
    }
  }

  // A word that is not exactly null, true or false is no value at all; one
  // cut short by the end of the text is a value left unfinished.
  bool literal(std::string_view word, Value value, Value& out) {
    const auto left = static_cast<std::size_t>(end_ - p_);
    const std::string_view here(p_, std::min(left, word.size()));
    if (here == word) {
      p_ += word.size();
      out = std::move(value);
      return true;
    }
    if (left < word.size() && word.starts_with(here)) return fail(kEofValue, end_);
    return fail(kExpectedValue, p_);
  }

  bool array(Value& out, int depth) {
    ++p_;  // [
    out = Array();
    Array& elements = *out.as_array();
    skip_space();
    if (p_ == end_) return fail(kEofList, p_);
    if (*p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      elements.emplace_back();
      if (!value(elements.back(), depth)) return false;
      skip_space();
      if (p_ == end_) return fail(kEofList, p_);
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return fail(kExpectedListSeparator, p_);
      ++p_;
    }
  }

  bool object(Value& out, int depth) {
    ++p_;  // {
    out = Object();
    Object& members = *out.as_object();
    skip_space();
    if (p_ == end_) return fail(kEofObject, p_);
    if (*p_ == '}') {
      ++p_;
      return true;
    }
    while (true) {
      if (*p_ != '"') return fail(kKeyMustBeString, p_);
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (p_ == end_) return fail(kEofObject, p_);
      if (*p_ != ':') return fail(kExpectedColon, p_);
      ++p_;
      Value member;
      if (!value(member, depth)) return false;
      members.append(std::move(key), std::move(member));
      skip_space();
      if (p_ == end_) return fail(kEofObject, p_);
      if (*p_ == '}') {
        ++p_;
        members.finish();
        return true;
      }
      if (*p_ != ',') return fail(kExpectedObjectSeparator, p_);
      ++p_;
      skip_space();
      if (p_ == end_) return fail(kEofObject, p_);
    }
  }

  bool string(std::string& out) {
    ++p_;  // opening quote
    while (true) {
      const char* run = p_;
      while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
      out.append(run, p_);
      if (p_ == end_) return fail(kEofString, p_);
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\') return fail(kControlCharacter, p_);
      if (!escape(out)) return false;
    }
  }

  bool escape(std::string& out) {
    const char* const backslash = p_++;
    if (p_ == end_) return fail(kEofString, p_);
    char plain = 0;
    switch (*p_) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: return fail(kInvalidEscape, p_);
    }
    ++p_;
    if (plain != 0) {
      out += plain;
      return true;
    }
    std::uint32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return fail(kLoneLeadingSurrogate, backslash);
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A leading surrogate counts only as the first half of a pair.
      if (p_ == end_) return fail(kEofString, p_);
      if (*p_ != '\\') return fail(kUnexpectedEndOfHexEscape, p_);
      ++p_;
      if (p_ == end_) return fail(kEofString, p_);
      if (*p_ != 'u') return fail(kUnexpectedEndOfHexEscape, p_);
      ++p_;
      std::uint32_t low = 0;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail(kLoneLeadingSurrogate, backslash);
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
  }

  bool hex4(std::uint32_t& code) {
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) return fail(kEofString, p_);
      const int digit = hex_digit_value(*p_);
      if (digit < 0) return fail(kInvalidEscape, p_);
      code = code * 16 + static_cast<std::uint32_t>(digit);
      ++p_;
    }
    return true;
  }

  // Consumes one or more digits; a missing digit is the caller's error.
  bool digits_follow() {
    if (p_ == end_) return fail(kEofValue, p_);
    if (!is_digit(*p_)) return fail(kInvalidNumber, p_);
    while (p_ != end_ && is_digit(*p_)) ++p_;
    return true;
  }

  bool number(Value& out) {
    const char* const start = p_;
    const bool negative = *p_ == '-';
    if (negative) {
      ++p_;
      if (p_ == end_) return fail(kEofValue, p_);
      if (!is_digit(*p_)) return fail(kInvalidNumber, p_);
    }
    std::uint64_t magnitude = 0;
    bool wide = false;  // more than 64 bits
    if (*p_ == '0') {
      ++p_;
      if (p_ != end_ && is_digit(*p_)) return fail(kInvalidNumber, p_);
    } else {
      for (; p_ != end_ && is_digit(*p_); ++p_) {
        const auto digit = static_cast<std::uint64_t>(*p_ - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) wide = true;
        magnitude = magnitude * 10 + digit;
      }
    }
    bool fraction_or_exponent = false;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits_follow()) return false;
      fraction_or_exponent = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits_follow()) return false;
      fraction_or_exponent = true;
    }
    if (!fraction_or_exponent && !wide) {
      if (!negative) {
        out = magnitude;
        return true;
      }
      constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
      if (magnitude <= kMostNegative) {
        out = magnitude == kMostNegative ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
        return true;
      }
    }
    // The grammar is checked above, and from_chars reads the same grammar
    // (leading minus included), correctly rounded.
    double d = 0.0;
    const auto result = std::from_chars(start, p_, d);
    if (result.ec == std::errc::result_out_of_range) {
      if (too_large(std::string_view(start, static_cast<std::size_t>(p_ - start)))) {
        return fail(kNumberOutOfRange, start);
      }
      d = negative ? -0.0 : 0.0;
    }
    out = d;
    return true;
  }
};

}  // namespace

std::expected<Value, std::string> parse(std::string_view text) {
  return Reader(text).run();
}

}  // namespace tarvex::json

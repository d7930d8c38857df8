// Literals and types: string tokens decoded into their values, typed literals
// (DATE '..'), INTERVAL values with their units, and type names as CAST, ::
// and lambda parameters write them.
#include "sql/parser_internal.hpp"

namespace tarvex::sql::detail {

namespace {

constexpr std::array<std::string_view, 24> kIntervalUnits{
    "YEAR",        "YEARS",        "QUARTER",     "QUARTERS",     "MONTH",      "MONTHS",      "WEEK",   "WEEKS",
    "DAY",         "DAYS",         "HOUR",        "HOURS",        "MINUTE",     "MINUTES",     "SECOND", "SECONDS",
    "MILLISECOND", "MILLISECONDS", "MICROSECOND", "MICROSECONDS", "NANOSECOND", "NANOSECONDS", "DECADE", "CENTURY"};

// Type names that prefix a string to make a typed literal: DATE '2024-01-01'.
constexpr std::array<std::string_view, 8> kLiteralTypes{"DATE",     "TIME",          "TIMESTAMP",     "TIMESTAMPTZ",
                                                        "DATETIME", "TIMESTAMP_NTZ", "TIMESTAMP_LTZ", "TIMESTAMP_TZ"};

}  // namespace

using namespace power;

StringLit Parser::string_of(const Token& t) const {
  StringLit s;
  s.prefix = t.prefix;
  if (t.prefix == '$') {
    std::size_t open = t.text.find('$', 1) + 1;
    s.quote = '$';
    s.tag = std::string(t.text.substr(1, open - 2));
    s.verbatim = true;
    s.value = std::string(t.text.substr(open, t.text.size() - 2 * open));
    return s;
  }
  std::string_view raw = t.text.substr(t.prefix == 'U' ? 2 : t.prefix ? 1 : 0);
  s.quote = raw.front();
  s.verbatim = (t.prefix != 0 && t.prefix != 'N') || d_.backslash_escapes;
  std::string_view body = raw.substr(1, raw.size() - 2);
  if (s.verbatim) {
    s.value = body;
    return s;
  }
  s.value.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    s.value.push_back(body[i]);
    if (body[i] == s.quote) ++i;  // a doubled quote stands for one
  }
  return s;
}

std::size_t Parser::literal_type_length() const {
  if (!word_in(kLiteralTypes, peek().text)) return 0;
  std::size_t n = 1;
  if ((peek(1).is_keyword("WITH") || peek(1).is_keyword("WITHOUT")) && peek(2).is_keyword("TIME") &&
      peek(3).is_keyword("ZONE")) {
    n = 4;
  }
  return peek(n).kind == TokenKind::String ? n : 0;
}

ExprPtr Parser::parse_interval() {
  advance();
  Interval iv;
  iv.value = parse_expr(kUnary);
  if (!iv.value) return nullptr;
  if (peek().kind == TokenKind::Word && word_in(kIntervalUnits, peek().text)) {
    iv.unit = upper(advance().text);
    if (accept_keyword("TO")) {
      if (peek().kind != TokenKind::Word || !word_in(kIntervalUnits, peek().text)) return fail_expr("interval unit");
      iv.unit += " TO ";
      iv.unit += upper(advance().text);
    }
  }
  return make(std::move(iv));
}

bool Parser::parse_data_type(std::string& text) {
  Level level(*this);
  if (!level.ok) return false;
  ++type_depth_;
  bool ok = parse_type_parts(text);
  --type_depth_;
  // A >> whose first half closed the outermost type arguments leaves the
  // second half over.
  if (ok && type_depth_ == 0 && pending_angle_) {
    pending_angle_ = false;
    return fail("end of the type");
  }
  return ok;
}

bool Parser::parse_type_parts(std::string& text) {
  const Token& first = peek();
  if (!is_word_or_quoted(first)) return fail("data type");
  append_type_word(text, advance());
  while (peek().is_symbol(".") && is_word_or_quoted(peek(1))) {
    advance();
    text += '.';
    append_type_word(text, advance());
  }
  if ((equals_keyword(first.text, "DOUBLE") && peek().is_keyword("PRECISION")) ||
      ((equals_keyword(first.text, "CHARACTER") || equals_keyword(first.text, "CHAR")) &&
       peek().is_keyword("VARYING"))) {
    text += ' ';
    append_type_word(text, advance());
  }
  if (accept_symbol("(")) {
    text += '(';
    bool any = false;
    do {
      if (any) text += ", ";
      any = true;
      const Token& p = peek();
      if (p.kind == TokenKind::Number || p.kind == TokenKind::String) {
        text += advance().text;
        continue;
      }
      if (!is_word_or_quoted(p)) return fail("type parameter");
      if (is_word_or_quoted(peek(1)) && !peek(1).is_keyword("VARYING") && !peek(1).is_keyword("PRECISION")) {
        text += advance().text;  // a field name, as written
        text += ' ';
      }
      if (!parse_data_type(text)) return false;
    } while (accept_symbol(","));
    if (pending_angle_ || !expect_symbol(")")) return fail(")");
    text += ')';
  }
  if (d_.angle_types && peek().is_symbol("<") && !pending_angle_ &&
      (equals_keyword(first.text, "ARRAY") || equals_keyword(first.text, "MAP") ||
       equals_keyword(first.text, "STRUCT"))) {
    advance();
    text += '<';
    bool any = false;
    do {
      if (any) text += ", ";
      any = true;
      if (!is_word_or_quoted(peek())) return fail("data type");
      if (peek(1).is_symbol(":")) {
        text += advance().text;
        advance();
        text += ": ";
      } else if (is_word_or_quoted(peek(1))) {
        text += advance().text;
        text += ' ';
      }
      if (!parse_data_type(text)) return false;
    } while (accept_symbol(","));
    if (!accept_close_angle()) return fail(">");
    text += '>';
  }
  if ((peek().is_keyword("WITH") || peek().is_keyword("WITHOUT")) && peek(1).is_keyword("TIME") &&
      peek(2).is_keyword("ZONE")) {
    for (int i = 0; i < 3; ++i) {
      text += ' ';
      append_type_word(text, advance());
    }
  }
  while (d_.subscripts && !pending_angle_ && peek().is_symbol("[") &&
         (peek(1).is_symbol("]") || (peek(1).kind == TokenKind::Number && peek(2).is_symbol("]")))) {
    advance();
    text += '[';
    if (peek().kind == TokenKind::Number) text += advance().text;
    advance();
    text += ']';
  }
  return true;
}

bool Parser::accept_close_angle() {
  if (pending_angle_) {
    pending_angle_ = false;
    advance();
    return true;
  }
  if (accept_symbol(">")) return true;
  if (peek().is_symbol(">>")) {
    pending_angle_ = true;
    return true;
  }
  return false;
}

void Parser::append_type_word(std::string& text, const Token& t) {
  if (t.kind == TokenKind::Word) {
    text += upper(t.text);
  } else {
    text += t.text;
  }
}

}  // namespace tarvex::sql::detail

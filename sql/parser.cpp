#include "sql/parser.hpp"

#include <algorithm>
#include <array>

#include "core/ascii.hpp"
#include "sql/joins.hpp"
#include "sql/operators.hpp"
#include "sql/token.hpp"

namespace tarvex::sql {

namespace {

using namespace power;

constexpr std::uint8_t kNone = 0;

// Words that can never start an expression, nor serve as a bare name or an
// implicit alias. XOR is not among them: xor(a, b) is a function in places.
constexpr std::array<std::string_view, 34> kReserved{
    "ALL",  "AND",   "AS",     "ASC",   "BETWEEN", "BY",        "DESC", "DISTINCT", "ELSE", "END",   "ESCAPE", "EXCEPT",
    "FROM", "GROUP", "HAVING", "ILIKE", "IN",      "INTERSECT", "IS",   "JOIN",     "LIKE", "LIMIT", "OFFSET", "ON",
    "OR",   "ORDER", "SELECT", "THEN",  "UNION",   "USING",     "WHEN", "WHERE",    "WITH", "VALUES"};

// Words that end a select item or a table reference instead of naming its alias.
constexpr std::array<std::string_view, 14> kClauseWords{"CROSS", "FULL",    "INNER",  "LEFT",    "RIGHT",
                                                        "OUTER", "NATURAL", "WINDOW", "QUALIFY", "FETCH",
                                                        "TOP",   "LATERAL", "PIVOT",  "MINUS"};

template <std::size_t N>
bool word_in(const std::array<std::string_view, N>& words, std::string_view w) {
  for (std::string_view k : words) {
    if (equals_keyword(w, k)) return true;
  }
  return false;
}

// A word of some join, in any dialect: such a word after a table is never
// its alias, so that a join the dialect lacks is refused rather than misread.
bool is_join_word(std::string_view w) {
  for (const JoinForm& form : kJoinForms) {
    for (std::string_view k : form.words) {
      if (!k.empty() && equals_keyword(w, k)) return true;
    }
  }
  return false;
}

// The date/time keywords that name a value without parentheses (all but
// CURRENT_TIMESTAMP only where the dialect has them). They are calls with no
// argument list, never column names: a table's own column of that name must
// be quoted.
constexpr std::array<std::string_view, 4> kDateKeywords{"CURRENT_DATE", "CURRENT_TIME", "LOCALTIME", "LOCALTIMESTAMP"};

constexpr std::array<std::string_view, 24> kIntervalUnits{
    "YEAR",        "YEARS",        "QUARTER",     "QUARTERS",     "MONTH",      "MONTHS",      "WEEK",   "WEEKS",
    "DAY",         "DAYS",         "HOUR",        "HOURS",        "MINUTE",     "MINUTES",     "SECOND", "SECONDS",
    "MILLISECOND", "MILLISECONDS", "MICROSECOND", "MICROSECONDS", "NANOSECOND", "NANOSECONDS", "DECADE", "CENTURY"};

// Type names that prefix a string to make a typed literal: DATE '2024-01-01'.
constexpr std::array<std::string_view, 8> kLiteralTypes{"DATE",     "TIME",          "TIMESTAMP",     "TIMESTAMPTZ",
                                                        "DATETIME", "TIMESTAMP_NTZ", "TIMESTAMP_LTZ", "TIMESTAMP_TZ"};

// The calls whose arguments are separated by keywords, and where each is read.
struct SpecialForm {
  std::string_view name;
  SpecialKind kind;
  Dialects dialects;
};
constexpr SpecialForm kSpecialForms[] = {
    {"TRIM", SpecialKind::Trim, kDuck | kPg | kDbx | kTsql},
    {"SUBSTRING", SpecialKind::Substring, kDuck | kPg | kDbx},
    {"POSITION", SpecialKind::Position, kDuck | kPg | kDbx | kSnow},
    {"OVERLAY", SpecialKind::Overlay, kDuck | kPg | kDbx},
};

// The pattern predicates and where each is read (LIKE everywhere).
struct MatchWord {
  std::string_view word;
  MatchKind kind;
  bool DialectInfo::*flag;  // null: every dialect
};
constexpr MatchWord kMatchWords[] = {
    {"LIKE", MatchKind::Like, nullptr},
    {"ILIKE", MatchKind::ILike, &DialectInfo::ilike},
    {"SIMILAR", MatchKind::SimilarTo, &DialectInfo::similar_to},
    {"RLIKE", MatchKind::RLike, &DialectInfo::rlike},
    {"REGEXP", MatchKind::Regexp, &DialectInfo::rlike},
    {"GLOB", MatchKind::Glob, &DialectInfo::glob},
};

std::string upper(std::string_view w) {
  std::string out(w);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool is_comparison(BinaryOp op) {
  switch (op) {
    case BinaryOp::Eq:
    case BinaryOp::DoubleEq:
    case BinaryOp::NotEq:
    case BinaryOp::BangEq:
    case BinaryOp::Lt:
    case BinaryOp::LtEq:
    case BinaryOp::Gt:
    case BinaryOp::GtEq: return true;
    default: return false;
  }
}

// What the token after an operand makes of it.
enum class InfixKind : std::uint8_t {
  None,
  Binary,
  Is,
  PostfixNull,
  Predicate,
  AtTimeZone,
  Collate,
  Cast,
  Subscript,
  Field,
  Path,
};
struct Infix {
  InfixKind kind = InfixKind::None;
  std::uint8_t power = kNone;
  const InfixOperator* op = nullptr;
};

class Parser {
 public:
  Parser(std::string_view text, Dialect dialect, std::vector<Token> tokens)
      : text_(text), dialect_(dialect), d_(dialect_info(dialect)), toks_(std::move(tokens)) {}

  std::expected<ExprPtr, std::string> run() {
    ExprPtr e = parse_expr(kNone);
    if (!e) return std::unexpected("sql parser error: " + error_);
    if (peek().kind != TokenKind::Eof) {
      std::string message = "unexpected trailing input starting at `";
      message += token_display(peek());
      message += "`; expected a single expression";
      return std::unexpected(std::move(message));
    }
    return e;
  }

 private:
  // ---- token access ----

  const Token& peek(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  const Token& advance() {
    const Token& t = toks_[pos_];
    if (pos_ + 1 < toks_.size()) ++pos_;
    return t;
  }
  bool accept_symbol(std::string_view s) {
    if (!peek().is_symbol(s)) return false;
    advance();
    return true;
  }
  bool accept_keyword(std::string_view kw) {
    if (!peek().is_keyword(kw)) return false;
    advance();
    return true;
  }
  bool expect_symbol(std::string_view s) { return accept_symbol(s) || fail(s); }
  bool expect_keyword(std::string_view kw) { return accept_keyword(kw) || fail(kw); }

  // Records "Expected: {what}, found: {token}" for the next token; the first
  // failure wins. Always returns false, so callers can `return fail(...)`.
  bool fail(std::string_view what) {
    if (!failed_) {
      failed_ = true;
      const Token& t = peek();
      error_ = "Expected: ";
      error_ += what;
      error_ += ", found: ";
      error_ += token_display(t);
      if (t.kind != TokenKind::Eof) {
        Position p = position_of(text_, t.offset);
        error_ += " at Line: ";
        error_ += std::to_string(p.line);
        error_ += ", Column: ";
        error_ += std::to_string(p.column);
      }
    }
    return false;
  }
  ExprPtr fail_expr(std::string_view what) {
    fail(what);
    return nullptr;
  }

  // Every recursive entry into expression, query or type parsing holds one
  // level.
  struct Level {
    Parser& p;
    bool ok;
    explicit Level(Parser& parser) : p(parser), ok(++parser.depth_ <= kMaxNesting) {
      if (!ok && !p.failed_) {
        p.failed_ = true;
        p.error_ = "recursion limit exceeded";
      }
    }
    ~Level() { --p.depth_; }
  };

  static bool is_word_or_quoted(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }
  bool is_name_token(const Token& t) const {
    return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !word_in(kReserved, t.text));
  }
  bool is_alias_token(const Token& t) const {
    return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !word_in(kReserved, t.text) &&
                                               !word_in(kClauseWords, t.text) && !is_join_word(t.text));
  }
  bool starts_query(std::size_t ahead) const {
    const Token& t = peek(ahead);
    return t.is_keyword("SELECT") || t.is_keyword("WITH") ||
           (d_.values_lists == ValuesList::Query && t.is_keyword("VALUES"));
  }

  Ident ident_of(const Token& t) const {
    Ident id;
    if (t.kind == TokenKind::String) {
      // A string standing for a name (a struct key, an EXTRACT field): the
      // whole token as written, prefix and quotes included, so that it prints
      // back as the one string token it was (E'..', X'..', $$..$$ and the
      // dialect's escapes are the dialect's to resolve).
      id.quote = Quote::Single;
      id.value = std::string(t.text);
      return id;
    }
    if (t.kind != TokenKind::QuotedName) {
      id.value = std::string(t.text);
      return id;
    }
    char open = t.text.front();
    char close = open == '[' ? ']' : open;
    id.quote = static_cast<Quote>(open);
    std::string_view body = t.text.substr(1, t.text.size() - 2);
    id.value.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
      id.value.push_back(body[i]);
      if (body[i] == close) ++i;  // a doubled closing quote stands for one
    }
    return id;
  }

  StringLit string_of(const Token& t) const {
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

  // ---- expressions ----

  ExprPtr parse_expr(std::uint8_t min_power) {
    Level level(*this);
    if (!level.ok) return nullptr;
    return continue_expr(parse_prefix(), min_power);
  }

  // The infix loop over an operand already read.
  ExprPtr continue_expr(ExprPtr left, std::uint8_t min_power) {
    while (left) {
      Infix infix = infix_at(*left);
      if (infix.power <= min_power) break;
      left = parse_infix(std::move(left), infix);
    }
    return left;
  }

  bool is_match_word(const Token& t, MatchKind* kind = nullptr) const {
    if (t.kind != TokenKind::Word) return false;
    for (const MatchWord& m : kMatchWords) {
      if ((m.flag == nullptr || d_.*m.flag) && equals_keyword(t.text, m.word)) {
        if (kind) *kind = m.kind;
        return true;
      }
    }
    return false;
  }
  bool is_predicate_word(const Token& t) const {
    return is_match_word(t) || t.is_keyword("IN") || t.is_keyword("BETWEEN");
  }

  // Values that have fields to select with .name (a name takes its dots as
  // part of itself, and a type takes them as part of the type's name).
  static bool has_fields(const Expr& e) {
    const Cast* cast = e.as<Cast>();
    return e.is<Nested>() || e.is<Function>() || e.is<Subscript>() || e.is<FieldAccess>() || e.is<StructLit>() ||
           e.is<Subquery>() || e.is<Array>() || (cast != nullptr && cast->kind != CastKind::DoubleColon);
  }

  Infix infix_at(const Expr& left) const {
    const Token& t = peek();
    if (t.kind == TokenKind::Symbol) {
      std::string_view s = t.text;
      auto postfix = [](bool available, InfixKind kind) { return available ? Infix{kind, kPostfix} : Infix{}; };
      if (s == "::") return postfix(d_.double_colon_cast, InfixKind::Cast);
      if (s == "[") return postfix(d_.subscripts, InfixKind::Subscript);
      if (s == ".") return postfix(has_fields(left) && is_word_or_quoted(peek(1)), InfixKind::Field);
      if (s == ":") return postfix(d_.colon_paths, InfixKind::Path);
      if (const InfixOperator* op = find_infix(s, false, dialect_)) return {InfixKind::Binary, op->power, op};
      return {};
    }
    if (t.kind != TokenKind::Word) return {};
    if (const InfixOperator* op = find_infix(t.text, true, dialect_)) {
      if (op->op == BinaryOp::Xor && !d_.xor_operator) return {};
      if (op->op == BinaryOp::PeriodOverlaps && !is_period(left)) return {};
      return {InfixKind::Binary, op->power, op};
    }
    if (t.is_keyword("IS")) return {InfixKind::Is, d_.is_power};
    if (d_.postfix_null && (t.is_keyword("ISNULL") || t.is_keyword("NOTNULL"))) {
      return {InfixKind::PostfixNull, d_.is_power};
    }
    if (is_predicate_word(t) || (t.is_keyword("NOT") && is_predicate_word(peek(1)))) {
      return {InfixKind::Predicate, d_.predicate_power};
    }
    if (t.is_keyword("AT") && peek(1).is_keyword("TIME")) return {InfixKind::AtTimeZone, kAtTimeZone};
    if (t.is_keyword("COLLATE")) return {InfixKind::Collate, kCollate};
    return {};
  }

  ExprPtr parse_infix(ExprPtr left, const Infix& infix) {
    switch (infix.kind) {
      case InfixKind::Binary: return parse_binary(std::move(left), *infix.op);
      case InfixKind::Is: return parse_is(std::move(left));
      case InfixKind::PostfixNull: return make(IsCheck{std::move(left), IsWhat::Null, advance().is_keyword("NOTNULL")});
      case InfixKind::Predicate: return parse_predicate(std::move(left));
      case InfixKind::AtTimeZone: {
        advance();
        advance();  // TIME, checked by infix_at
        if (!expect_keyword("ZONE")) return nullptr;
        ExprPtr zone = parse_expr(kAtTimeZone);
        if (!zone) return nullptr;
        return make(AtTimeZone{std::move(left), std::move(zone)});
      }
      case InfixKind::Collate: {
        advance();
        const Token& c = peek();
        if (!(c.kind == TokenKind::QuotedName || c.kind == TokenKind::String ||
              (c.kind == TokenKind::Word && !word_in(kReserved, c.text)))) {
          return fail_expr("collation name");
        }
        return make(Collate{std::move(left), std::string(advance().text)});
      }
      case InfixKind::Cast: {
        advance();
        Cast c{CastKind::DoubleColon, std::move(left), {}};
        if (!parse_data_type(c.type.text)) return nullptr;
        return make(std::move(c));
      }
      case InfixKind::Subscript: return parse_subscript(std::move(left));
      case InfixKind::Field: {
        advance();
        return make(FieldAccess{std::move(left), ident_of(advance())});
      }
      case InfixKind::Path: return parse_path(std::move(left));
      case InfixKind::None: break;
    }
    return nullptr;
  }

  // A (start, end) pair, the operand of OVERLAPS.
  static bool is_period(const Expr& e) {
    const Tuple* pair = e.as<Tuple>();
    return pair != nullptr && pair->items.size() == 2;
  }

  ExprPtr parse_binary(ExprPtr left, const InfixOperator& row) {
    advance();
    if (row.op == BinaryOp::PeriodOverlaps) {
      if (!peek().is_symbol("(")) return fail_expr("(");
      ExprPtr right = parse_parenthesised();
      if (!right) return nullptr;
      if (!is_period(*right)) return fail_expr("a (start, end) pair after OVERLAPS");
      return make(Binary{row.op, std::move(left), std::move(right)});
    }
    if (d_.quantified_compare && is_comparison(row.op) &&
        (peek().is_keyword("ANY") || peek().is_keyword("SOME") || peek().is_keyword("ALL")) && peek(1).is_symbol("(")) {
      Quantified q{std::move(left), row.op, Quantifier::Any, nullptr};
      const Token& word = advance();
      q.quantifier = word.is_keyword("ALL")    ? Quantifier::All
                     : word.is_keyword("SOME") ? Quantifier::Some
                                               : Quantifier::Any;
      q.right = parse_parenthesised();
      if (!q.right) return nullptr;
      return make(std::move(q));
    }
    ExprPtr right = parse_expr(row.power);
    if (!right) return nullptr;
    return make(Binary{row.op, std::move(left), std::move(right)});
  }

  ExprPtr parse_is(ExprPtr left) {
    advance();
    bool negated = accept_keyword("NOT");
    if (accept_keyword("NULL")) return make(IsCheck{std::move(left), IsWhat::Null, negated});
    if (accept_keyword("TRUE")) return make(IsCheck{std::move(left), IsWhat::True, negated});
    if (accept_keyword("FALSE")) return make(IsCheck{std::move(left), IsWhat::False, negated});
    if (accept_keyword("UNKNOWN")) return make(IsCheck{std::move(left), IsWhat::Unknown, negated});
    if (accept_keyword("DISTINCT")) {
      if (!expect_keyword("FROM")) return nullptr;
      ExprPtr right = parse_expr(d_.is_power);
      if (!right) return nullptr;
      return make(IsDistinctFrom{std::move(left), std::move(right), negated});
    }
    return fail_expr("NULL, TRUE, FALSE, UNKNOWN or DISTINCT FROM");
  }

  ExprPtr parse_predicate(ExprPtr left) {
    const std::uint8_t power = d_.predicate_power;
    bool negated = accept_keyword("NOT");
    const Token& op = advance();
    if (op.is_keyword("BETWEEN")) {
      Between b{std::move(left), nullptr, nullptr, negated};
      if (d_.between_symmetric) b.symmetric = accept_keyword("SYMMETRIC");
      b.low = parse_expr(power);
      if (!b.low || !expect_keyword("AND")) return nullptr;
      b.high = parse_expr(power);
      if (!b.high) return nullptr;
      return make(std::move(b));
    }
    if (op.is_keyword("IN")) {
      if (!expect_symbol("(")) return nullptr;
      if (starts_query(0)) {
        InSubquery in{std::move(left), parse_query(), negated};
        if (!in.query || !expect_symbol(")")) return nullptr;
        return make(std::move(in));
      }
      InList in{std::move(left), {}, negated};
      if (!parse_expr_list(in.items) || !expect_symbol(")")) return nullptr;
      return make(std::move(in));
    }
    Like like{std::move(left), nullptr, nullptr, negated};
    is_match_word(op, &like.kind);
    if (like.kind == MatchKind::SimilarTo && !expect_keyword("TO")) return nullptr;
    if (d_.like_any && (like.kind == MatchKind::Like || like.kind == MatchKind::ILike) &&
        (peek().is_keyword("ANY") || peek().is_keyword("ALL")) && peek(1).is_symbol("(")) {
      like.quantifier = advance().is_keyword("ANY") ? Quantifier::Any : Quantifier::All;
      like.pattern = parse_parenthesised();
    } else {
      like.pattern = parse_expr(power);
    }
    if (!like.pattern) return nullptr;
    if (like.kind != MatchKind::Glob && like.kind != MatchKind::RLike && like.kind != MatchKind::Regexp &&
        accept_keyword("ESCAPE")) {
      like.escape = parse_expr(power);
      if (!like.escape) return nullptr;
    }
    return make(std::move(like));
  }

  ExprPtr parse_subscript(ExprPtr left) {
    advance();
    Subscript s;
    s.operand = std::move(left);
    if (!(d_.slices && peek().is_symbol(":"))) {
      s.index = parse_expr(kNone);
      if (!s.index) return nullptr;
    }
    if (d_.slices && accept_symbol(":")) {
      s.slice = true;
      if (!peek().is_symbol("]")) {
        s.upper = parse_expr(kNone);
        if (!s.upper) return nullptr;
      }
    }
    if (!expect_symbol("]")) return nullptr;
    return make(std::move(s));
  }

  // x:key.key[0]["k"]: the steps after the colon, as long as they go on.
  ExprPtr parse_path(ExprPtr left) {
    advance();
    JsonPath path{std::move(left), {}};
    bool first = true;
    while (true) {
      PathStep step;
      if (peek().is_symbol("[")) {
        advance();
        step.index = parse_expr(kNone);
        if (!step.index || !expect_symbol("]")) return nullptr;
      } else if (first || peek().is_symbol(".")) {
        if (!first) advance();
        if (!is_word_or_quoted(peek())) return fail_expr("path key");
        step.key = ident_of(advance());
      } else {
        break;
      }
      first = false;
      path.steps.push_back(std::move(step));
    }
    return make(std::move(path));
  }

  bool parse_expr_list(std::vector<ExprPtr>& out) {
    do {
      ExprPtr e = parse_expr(kNone);
      if (!e) return false;
      out.push_back(std::move(e));
    } while (accept_symbol(","));
    return true;
  }

  ExprPtr parse_prefix() {
    const Token& t = peek();
    switch (t.kind) {
      case TokenKind::Number: advance(); return make(NumberLit{std::string(t.text)});
      case TokenKind::String: {
        advance();
        StringLit s = string_of(t);
        // Databricks joins adjacent literals; with the same prefix and quote
        // their bodies join as written.
        while (d_.adjacent_strings && peek().kind == TokenKind::String && peek().prefix == t.prefix &&
               string_of(peek()).quote == s.quote) {
          s.value += string_of(advance()).value;
        }
        return make(std::move(s));
      }
      case TokenKind::QuotedName: return parse_name();
      case TokenKind::Word: return parse_word();
      case TokenKind::Symbol:
        if (t.is_symbol("(")) return parse_parenthesised();
        if (t.is_symbol("[") && d_.bracket_lists) {
          advance();
          return parse_array(false);
        }
        if (t.is_symbol("{") && d_.brace_structs) return parse_struct();
        if (const PrefixOperator* op = find_prefix(t.text, false, dialect_)) {
          advance();
          ExprPtr operand = parse_expr(op->power);
          if (!operand) return nullptr;
          return make(Unary{op->op, std::move(operand)});
        }
        break;
      case TokenKind::Eof: break;
    }
    return fail_expr("an expression");
  }

  // After the opening bracket.
  ExprPtr parse_array(bool keyword) {
    Array a;
    a.keyword = keyword;
    if (!accept_symbol("]")) {
      if (!parse_expr_list(a.items) || !expect_symbol("]")) return nullptr;
    }
    return make(std::move(a));
  }

  ExprPtr parse_struct() {
    advance();
    StructLit s;
    if (!accept_symbol("}")) {
      do {
        const Token& key = peek();
        if (!is_word_or_quoted(key) && key.kind != TokenKind::String) return fail_expr("field name");
        StructField field{ident_of(advance()), nullptr};
        if (!expect_symbol(":")) return nullptr;
        field.value = parse_expr(kNone);
        if (!field.value) return nullptr;
        s.fields.push_back(std::move(field));
      } while (accept_symbol(","));
      if (!expect_symbol("}")) return nullptr;
    }
    return make(std::move(s));
  }

  // A typed literal's type: one of kLiteralTypes, with WITH|WITHOUT TIME ZONE
  // where written; the number of tokens it spans, or 0 when no string follows.
  std::size_t literal_type_length() const {
    if (!word_in(kLiteralTypes, peek().text)) return 0;
    std::size_t n = 1;
    if ((peek(1).is_keyword("WITH") || peek(1).is_keyword("WITHOUT")) && peek(2).is_keyword("TIME") &&
        peek(3).is_keyword("ZONE")) {
      n = 4;
    }
    return peek(n).kind == TokenKind::String ? n : 0;
  }

  ExprPtr parse_word() {
    const Token& t = peek();
    const Token& next = peek(1);
    if (t.is_keyword("NULL")) {
      advance();
      return make(NullLit{});
    }
    if (t.is_keyword("TRUE") || t.is_keyword("FALSE")) {
      advance();
      return make(BoolLit{t.is_keyword("TRUE")});
    }
    if (const PrefixOperator* op = find_prefix(t.text, true, dialect_)) {
      advance();
      ExprPtr operand = parse_expr(op->power);
      if (!operand) return nullptr;
      return make(Unary{op->op, std::move(operand)});
    }
    if (t.is_keyword("CASE")) return parse_case();
    if ((t.is_keyword("CAST") || t.is_keyword("TRY_CAST") ||
         (d_.parse_calls && (t.is_keyword("PARSE") || t.is_keyword("TRY_PARSE")))) &&
        next.is_symbol("(")) {
      return parse_cast();
    }
    if (t.is_keyword("EXTRACT") && next.is_symbol("(")) return parse_extract();
    if (t.is_keyword("EXISTS") && next.is_symbol("(") && !(d_.exists_function && !starts_query(2))) {
      advance();
      advance();
      Exists e{parse_query()};
      if (!e.query || !expect_symbol(")")) return nullptr;
      return make(std::move(e));
    }
    if (t.is_keyword("ARRAY") && d_.array_keyword && next.is_symbol("[")) {
      advance();
      advance();
      return parse_array(true);
    }
    if (t.is_keyword("INTERVAL") && (next.kind == TokenKind::String || next.kind == TokenKind::Number)) {
      return parse_interval();
    }
    if (std::size_t n = literal_type_length()) {
      TypedString typed;
      for (std::size_t i = 0; i < n; ++i) {
        if (i) typed.type += ' ';
        typed.type += upper(advance().text);
      }
      typed.value = string_of(advance());
      return make(std::move(typed));
    }
    if (word_in(kReserved, t.text)) return fail_expr("an expression");
    if (!next.is_symbol("(") && !next.is_symbol(".") &&
        (t.is_keyword("CURRENT_TIMESTAMP") || (d_.date_keywords && word_in(kDateKeywords, t.text)))) {
      Function f;
      f.name.push_back(ident_of(advance()));
      f.args_kind = ArgsKind::None;
      return make(std::move(f));
    }
    return parse_name();
  }

  // A name, a compound name or a function call.
  ExprPtr parse_name() {
    std::vector<Ident> parts;
    parts.push_back(ident_of(advance()));
    while (peek().is_symbol(".")) {
      const Token& part = peek(1);
      if (!is_word_or_quoted(part)) {
        advance();
        return fail_expr("identifier");
      }
      advance();
      parts.push_back(ident_of(advance()));
    }
    if (peek().is_symbol("(")) return parse_function(std::move(parts));
    if (parts.size() == 1) return make(Identifier{std::move(parts.front())});
    return make(CompoundIdentifier{std::move(parts)});
  }

  ExprPtr parse_parenthesised() {
    if (!expect_symbol("(")) return nullptr;
    if (starts_query(0)) {
      Subquery q{parse_query()};
      if (!q.query || !expect_symbol(")")) return nullptr;
      return make(std::move(q));
    }
    ExprPtr first = parse_expr(kNone);
    if (!first) return nullptr;
    if (accept_symbol(",")) {
      Tuple tuple;
      tuple.items.push_back(std::move(first));
      if (!parse_expr_list(tuple.items) || !expect_symbol(")")) return nullptr;
      return make(std::move(tuple));
    }
    if (!expect_symbol(")")) return nullptr;
    return make(Nested{std::move(first)});
  }

  ExprPtr parse_case() {
    advance();
    Case c;
    if (!peek().is_keyword("WHEN")) {
      c.operand = parse_expr(kNone);
      if (!c.operand) return nullptr;
    }
    if (!peek().is_keyword("WHEN")) return fail_expr("WHEN");
    while (accept_keyword("WHEN")) {
      WhenThen branch;
      branch.when = parse_expr(kNone);
      if (!branch.when || !expect_keyword("THEN")) return nullptr;
      branch.then = parse_expr(kNone);
      if (!branch.then) return nullptr;
      c.branches.push_back(std::move(branch));
    }
    if (accept_keyword("ELSE")) {
      c.otherwise = parse_expr(kNone);
      if (!c.otherwise) return nullptr;
    }
    if (!expect_keyword("END")) return nullptr;
    return make(std::move(c));
  }

  ExprPtr parse_cast() {
    Cast c;
    const Token& word = advance();
    c.kind = word.is_keyword("CAST")       ? CastKind::Cast
             : word.is_keyword("TRY_CAST") ? CastKind::TryCast
             : word.is_keyword("PARSE")    ? CastKind::Parse
                                           : CastKind::TryParse;
    advance();
    c.operand = parse_expr(kNone);
    if (!c.operand || !expect_keyword("AS") || !parse_data_type(c.type.text)) return nullptr;
    if ((c.kind == CastKind::Parse || c.kind == CastKind::TryParse) && accept_keyword("USING")) {
      c.culture = parse_expr(kNone);
      if (!c.culture) return nullptr;
    }
    if (!expect_symbol(")")) return nullptr;
    return make(std::move(c));
  }

  ExprPtr parse_extract() {
    advance();
    advance();
    const Token& field = peek();
    if (!is_word_or_quoted(field) && !(d_.extract_string && field.kind == TokenKind::String && field.prefix == 0)) {
      return fail_expr("date/time field");
    }
    Extract e;
    e.field = ident_of(advance());
    if (e.field.quote == Quote::None) e.field.value = upper(e.field.value);
    if (d_.extract_comma && accept_symbol(",")) {
      e.comma = true;
    } else if (!expect_keyword("FROM")) {
      return nullptr;
    }
    e.operand = parse_expr(kNone);
    if (!e.operand || !expect_symbol(")")) return nullptr;
    return make(std::move(e));
  }

  ExprPtr parse_interval() {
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

  // ---- types ----

  // A type name: words (DOUBLE PRECISION, CHARACTER VARYING), dotted names,
  // parameters (12, 2) or (a INT, b VARCHAR), type arguments <STRING, INT> or
  // <a: INT>, WITH|WITHOUT TIME ZONE and [] or [n] suffixes. Nested types
  // count against the nesting limit.
  bool parse_data_type(std::string& text) {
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

  bool parse_type_parts(std::string& text) {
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

  // The closing > of type arguments; >> closes two (the second one on the
  // next call).
  bool accept_close_angle() {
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

  // Unquoted type words are case-insensitive in every dialect: they print in
  // upper case. Quoted ones keep their text and quotes.
  static void append_type_word(std::string& text, const Token& t) {
    if (t.kind == TokenKind::Word) {
      text += upper(t.text);
    } else {
      text += t.text;
    }
  }

  // ---- calls ----

  // `*` or `name.*` followed by one of the tokens that may end the item.
  bool at_wildcard(std::size_t& length, bool in_select) const {
    std::size_t k = 0;
    while (is_word_or_quoted(peek(k)) && peek(k + 1).is_symbol(".")) k += 2;
    if (!peek(k).is_symbol("*")) return false;
    const Token& after = peek(k + 1);
    bool ends = after.is_symbol(")") || after.is_symbol(",") ||
                (in_select && (after.kind == TokenKind::Eof || after.is_keyword("FROM")));
    if (!ends) return false;
    length = k + 1;
    return true;
  }

  ExprPtr parse_wildcard(std::size_t length) {
    Wildcard w;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
      w.qualifier.push_back(ident_of(advance()));
      advance();
    }
    advance();
    return make(std::move(w));
  }

  const SpecialForm* special_form(const std::vector<Ident>& name) const {
    if (name.size() != 1 || name.front().quote != Quote::None) return nullptr;
    for (const SpecialForm& form : kSpecialForms) {
      if (has(form.dialects, dialect_) && equals_keyword(name.front().value, form.name)) return &form;
    }
    return nullptr;
  }

  ExprPtr parse_function(std::vector<Ident> name) {
    advance();  // (
    Function f;
    f.name = std::move(name);
    if (starts_query(0)) {
      f.args_kind = ArgsKind::Subquery;
      f.subquery = parse_query();
      if (!f.subquery || !expect_symbol(")")) return nullptr;
      return finish_call(std::move(f));
    }
    if (accept_symbol(")")) return finish_call(std::move(f));
    if (const SpecialForm* form = special_form(f.name)) {
      // The first argument decides between the keyword form and a plain call;
      // POSITION's first argument stops before IN.
      SpecialCall special{form->kind, TrimWhere::None, {}};
      if (form->kind == SpecialKind::Trim) {
        if (accept_keyword("BOTH")) {
          special.where = TrimWhere::Both;
        } else if (accept_keyword("LEADING")) {
          special.where = TrimWhere::Leading;
        } else if (accept_keyword("TRAILING")) {
          special.where = TrimWhere::Trailing;
        }
        if (special.where != TrimWhere::None && accept_keyword("FROM")) return finish_trim(std::move(special), nullptr);
      }
      bool position = form->kind == SpecialKind::Position;
      ExprPtr first = parse_expr(position ? d_.predicate_power : kNone);
      if (!first) return nullptr;
      if (special.where != TrimWhere::None) {
        if (!expect_keyword("FROM")) return nullptr;
        return finish_trim(std::move(special), std::move(first));
      }
      switch (form->kind) {
        case SpecialKind::Trim:
          if (accept_keyword("FROM")) return finish_trim(std::move(special), std::move(first));
          break;
        case SpecialKind::Substring:
          if (peek().is_keyword("FROM") || peek().is_keyword("FOR"))
            return finish_substring(std::move(special), std::move(first));
          break;
        case SpecialKind::Position:
          if (accept_keyword("IN")) {
            special.args.push_back(std::move(first));
            ExprPtr in = parse_expr(kNone);
            if (!in || !expect_symbol(")")) return nullptr;
            special.args.push_back(std::move(in));
            return make(std::move(special));
          }
          first = continue_expr(std::move(first), kNone);
          if (!first) return nullptr;
          break;
        case SpecialKind::Overlay:
          if (peek().is_keyword("PLACING")) return finish_overlay(std::move(special), std::move(first));
          break;
      }
      FunctionArg arg;
      arg.value = std::move(first);
      f.args.push_back(std::move(arg));
      if (accept_symbol(",") && !parse_arguments(f)) return nullptr;
      f.args_null_treatment = parse_null_treatment();
      if (!expect_symbol(")")) return nullptr;
      return finish_call(std::move(f));
    }
    if (const JsonConstructor json = json_constructor(f.name); json != JsonConstructor::None) {
      return finish_json_constructor(std::move(f), json);
    }
    if (accept_keyword("DISTINCT")) {
      f.quantifier = Quantifier::Distinct;
    } else if (accept_keyword("ALL")) {
      f.quantifier = Quantifier::All;
    }
    if (!parse_arguments(f)) return nullptr;
    if (peek().is_keyword("ORDER") && !parse_order_by(f.order_by)) return nullptr;
    f.args_null_treatment = parse_null_treatment();
    if (!expect_symbol(")")) return nullptr;
    return finish_call(std::move(f));
  }

  enum class JsonConstructor : std::uint8_t { None, Object, Array };
  JsonConstructor json_constructor(const std::vector<Ident>& name) const {
    if (!d_.json_constructors || name.size() != 1 || name.front().quote != Quote::None) return JsonConstructor::None;
    if (equals_keyword(name.front().value, "JSON_OBJECT")) return JsonConstructor::Object;
    if (equals_keyword(name.front().value, "JSON_ARRAY")) return JsonConstructor::Array;
    return JsonConstructor::None;
  }

  // NULL ON NULL or ABSENT ON NULL, when it follows.
  JsonNull parse_json_null() {
    if (!(peek().is_keyword("NULL") || peek().is_keyword("ABSENT")) || !peek(1).is_keyword("ON") ||
        !peek(2).is_keyword("NULL")) {
      return JsonNull::None;
    }
    JsonNull n = advance().is_keyword("NULL") ? JsonNull::NullOnNull : JsonNull::AbsentOnNull;
    advance();
    advance();
    return n;
  }

  // The members (key: value) or values after "(" and the closing NULL clause.
  ExprPtr finish_json_constructor(Function f, JsonConstructor kind) {
    f.json_null = parse_json_null();
    if (f.json_null == JsonNull::None) {
      do {
        FunctionArg arg;
        arg.value = parse_expr(kNone);
        if (!arg.value) return nullptr;
        if (kind == JsonConstructor::Object) {
          if (!expect_symbol(":")) return nullptr;
          arg.key = std::move(arg.value);
          arg.value = parse_expr(kNone);
          if (!arg.value) return nullptr;
        }
        f.args.push_back(std::move(arg));
      } while (accept_symbol(","));
      f.json_null = parse_json_null();
    }
    if (!expect_symbol(")")) return nullptr;
    return finish_call(std::move(f));
  }

  ExprPtr finish_trim(SpecialCall special, ExprPtr chars) {
    special.args.push_back(std::move(chars));
    ExprPtr operand = parse_expr(kNone);
    if (!operand || !expect_symbol(")")) return nullptr;
    special.args.push_back(std::move(operand));
    return make(std::move(special));
  }

  ExprPtr finish_substring(SpecialCall special, ExprPtr operand) {
    special.args.push_back(std::move(operand));
    ExprPtr from;
    ExprPtr length;
    if (accept_keyword("FROM")) {
      from = parse_expr(kNone);
      if (!from) return nullptr;
    }
    if (accept_keyword("FOR")) {
      length = parse_expr(kNone);
      if (!length) return nullptr;
    }
    if (!expect_symbol(")")) return nullptr;
    special.args.push_back(std::move(from));
    special.args.push_back(std::move(length));
    return make(std::move(special));
  }

  ExprPtr finish_overlay(SpecialCall special, ExprPtr operand) {
    advance();  // PLACING
    special.args.push_back(std::move(operand));
    ExprPtr placing = parse_expr(kNone);
    if (!placing || !expect_keyword("FROM")) return nullptr;
    ExprPtr from = parse_expr(kNone);
    if (!from) return nullptr;
    ExprPtr length;
    if (accept_keyword("FOR")) {
      length = parse_expr(kNone);
      if (!length) return nullptr;
    }
    if (!expect_symbol(")")) return nullptr;
    special.args.push_back(std::move(placing));
    special.args.push_back(std::move(from));
    special.args.push_back(std::move(length));
    return make(std::move(special));
  }

  // The argument list after "(" (and DISTINCT|ALL), up to what follows the
  // last argument.
  bool parse_arguments(Function& f) {
    do {
      FunctionArg arg;
      std::size_t length = 0;
      if (at_wildcard(length, false)) {
        arg.value = parse_wildcard(length);
      } else if (ExprPtr lambda = parse_lambda_if_any(); lambda || failed_) {
        if (!lambda) return false;
        arg.value = std::move(lambda);
      } else {
        if (is_word_or_quoted(peek()) &&
            ((d_.named_arrow && peek(1).is_symbol("=>")) || (d_.named_colon_equals && peek(1).is_symbol(":=")))) {
          arg.name = ident_of(advance());
          arg.arrow = advance().is_symbol("=>") ? ArgArrow::FatArrow : ArgArrow::ColonEquals;
        }
        arg.value = parse_expr(kNone);
        if (!arg.value) return false;
      }
      f.args.push_back(std::move(arg));
    } while (accept_symbol(","));
    return true;
  }

  // ---- lambdas (call arguments only) ----

  // The index of the `->` that follows a lambda's parameters starting here,
  // or 0. Parameters: a name, or a parenthesised list of names; with
  // Snowflake's types, a name and a type or a list of those. The scan is
  // bounded, as parameter lists are short.
  std::size_t lambda_arrow_at() const {
    // Where -> is also JSON access (DuckDB), `name -> 'key'` is that.
    auto arrow_at = [this](std::size_t k) -> std::size_t {
      if (!peek(k).is_symbol("->")) return 0;
      bool json_key = peek(k + 1).kind == TokenKind::String || peek(k + 1).kind == TokenKind::Number;
      return json_key && find_infix("->", false, dialect_) ? 0 : k;
    };
    if (is_word_or_quoted(peek())) {
      if (peek(1).is_symbol("->")) return arrow_at(1);
      if (!d_.typed_lambdas || peek(1).kind != TokenKind::Word) return 0;
    } else if (!peek().is_symbol("(")) {
      return 0;
    } else if (!d_.typed_lambdas) {
      // (a, b) -> ...: names and commas only.
      std::size_t k = 1;
      while (is_word_or_quoted(peek(k))) {
        if (peek(k + 1).is_symbol(")")) return arrow_at(k + 2);
        if (!peek(k + 1).is_symbol(",")) return 0;
        k += 2;
      }
      return 0;
    }
    constexpr std::size_t kScan = 64;
    std::size_t depth = 0;
    for (std::size_t k = 0; k < kScan; ++k) {
      const Token& t = peek(k);
      if (t.kind == TokenKind::Eof) return 0;
      if (t.is_symbol("(")) {
        ++depth;
      } else if (t.is_symbol(")")) {
        if (depth == 0) return 0;
        --depth;
      } else if (depth == 0 && t.is_symbol("->")) {
        return arrow_at(k);
      } else if (depth == 0 && (t.is_symbol(",") || !is_word_or_quoted(t))) {
        return 0;
      } else if (depth > 0 && !is_word_or_quoted(t) && t.kind != TokenKind::Number && !t.is_symbol(",")) {
        return 0;
      }
    }
    return 0;
  }

  ExprPtr parse_lambda_if_any() {
    if (d_.keyword_lambdas && peek().is_keyword("LAMBDA") && is_word_or_quoted(peek(1)) &&
        (peek(2).is_symbol(",") || peek(2).is_symbol(":"))) {
      advance();
      Lambda lambda;
      lambda.form = LambdaForm::Keyword;
      do {
        if (!is_word_or_quoted(peek())) return fail_expr("parameter name");
        lambda.params.push_back(LambdaParam{ident_of(advance()), {}});
      } while (accept_symbol(","));
      if (!expect_symbol(":")) return nullptr;
      return finish_lambda(std::move(lambda));
    }
    if (!d_.arrow_lambdas) return nullptr;
    std::size_t arrow = lambda_arrow_at();
    if (arrow == 0) return nullptr;
    Lambda lambda;
    bool parenthesised = accept_symbol("(");
    lambda.form = parenthesised ? LambdaForm::ParenArrow : LambdaForm::Arrow;
    if (!parenthesised || !peek().is_symbol(")")) {
      do {
        if (!is_word_or_quoted(peek())) return fail_expr("parameter name");
        LambdaParam param{ident_of(advance()), {}};
        if (d_.typed_lambdas && !peek().is_symbol("->") && !peek().is_symbol(",") && !peek().is_symbol(")")) {
          if (!parse_data_type(param.type)) return nullptr;
        }
        lambda.params.push_back(std::move(param));
      } while (parenthesised && accept_symbol(","));
    }
    if (parenthesised && !expect_symbol(")")) return nullptr;
    if (!expect_symbol("->")) return nullptr;
    return finish_lambda(std::move(lambda));
  }

  ExprPtr finish_lambda(Lambda lambda) {
    lambda.body = parse_expr(kNone);
    if (!lambda.body) return nullptr;
    return make(std::move(lambda));
  }

  ExprPtr finish_call(Function f) {
    if (peek().is_keyword("WITHIN") && peek(1).is_keyword("GROUP")) {
      advance();
      advance();
      f.within_group.emplace();
      if (!expect_symbol("(") || !parse_order_by(*f.within_group) || !expect_symbol(")")) return nullptr;
    }
    if (peek().is_keyword("FILTER") && peek(1).is_symbol("(")) {
      advance();
      advance();
      if (!expect_keyword("WHERE")) return nullptr;
      f.filter = parse_expr(kNone);
      if (!f.filter || !expect_symbol(")")) return nullptr;
    }
    f.null_treatment = parse_null_treatment();
    if (accept_keyword("OVER")) {
      Over over;
      if (accept_symbol("(")) {
        over.spec.emplace();
        if (!parse_window_spec(*over.spec) || !expect_symbol(")")) return nullptr;
      } else if (is_name_token(peek())) {
        over.name = ident_of(advance());
      } else {
        return fail_expr("(");
      }
      f.over = std::move(over);
    }
    return make(std::move(f));
  }

  NullTreatment parse_null_treatment() {
    if ((peek().is_keyword("IGNORE") || peek().is_keyword("RESPECT")) && peek(1).is_keyword("NULLS")) {
      NullTreatment n = peek().is_keyword("IGNORE") ? NullTreatment::Ignore : NullTreatment::Respect;
      advance();
      advance();
      return n;
    }
    return NullTreatment::None;
  }

  // ORDER BY item, ... (the ORDER keyword is next).
  bool parse_order_by(std::vector<OrderItem>& out) {
    if (!expect_keyword("ORDER") || !expect_keyword("BY")) return false;
    do {
      OrderItem item;
      item.expr = parse_expr(kNone);
      if (!item.expr) return false;
      if (accept_keyword("ASC")) {
        item.ascending = true;
      } else if (accept_keyword("DESC")) {
        item.ascending = false;
      }
      if (peek().is_keyword("NULLS") && (peek(1).is_keyword("FIRST") || peek(1).is_keyword("LAST"))) {
        advance();
        item.nulls_first = advance().is_keyword("FIRST");
      }
      out.push_back(std::move(item));
    } while (accept_symbol(","));
    return true;
  }

  bool parse_window_spec(WindowSpec& spec) {
    if (peek().is_keyword("PARTITION")) {
      advance();
      if (!expect_keyword("BY") || !parse_expr_list(spec.partition_by)) return false;
    }
    if (peek().is_keyword("ORDER") && !parse_order_by(spec.order_by)) return false;
    const Token& t = peek();
    if (t.is_keyword("ROWS") || t.is_keyword("RANGE") || t.is_keyword("GROUPS")) {
      WindowFrame frame;
      frame.units = t.is_keyword("ROWS")    ? FrameUnits::Rows
                    : t.is_keyword("RANGE") ? FrameUnits::Range
                                            : FrameUnits::Groups;
      advance();
      if (accept_keyword("BETWEEN")) {
        if (!parse_frame_bound(frame.start) || !expect_keyword("AND")) return false;
        frame.end.emplace();
        if (!parse_frame_bound(*frame.end)) return false;
      } else if (!parse_frame_bound(frame.start)) {
        return false;
      }
      spec.frame = std::move(frame);
    }
    return true;
  }

  bool parse_frame_bound(FrameBound& bound) {
    if (accept_keyword("UNBOUNDED")) {
      if (accept_keyword("PRECEDING")) {
        bound.kind = BoundKind::UnboundedPreceding;
        return true;
      }
      if (accept_keyword("FOLLOWING")) {
        bound.kind = BoundKind::UnboundedFollowing;
        return true;
      }
      return fail("PRECEDING or FOLLOWING");
    }
    if (accept_keyword("CURRENT")) {
      bound.kind = BoundKind::CurrentRow;
      return expect_keyword("ROW");
    }
    bound.offset = parse_expr(d_.predicate_power);
    if (!bound.offset) return false;
    if (accept_keyword("PRECEDING")) {
      bound.kind = BoundKind::Preceding;
      return true;
    }
    if (accept_keyword("FOLLOWING")) {
      bound.kind = BoundKind::Following;
      return true;
    }
    return fail("PRECEDING or FOLLOWING");
  }

  // ---- nested queries ----

  // [WITH ctes] term {set-op term} [ORDER BY] [LIMIT] [OFFSET]
  SelectPtr parse_query() {
    Level level(*this);
    if (!level.ok) return {};
    auto q = std::make_unique<Select>();
    if (accept_keyword("WITH")) {
      accept_keyword("RECURSIVE");
      do {
        Cte cte;
        if (!is_name_token(peek())) {
          fail("identifier");
          return {};
        }
        cte.name = ident_of(advance());
        if (accept_symbol("(")) {
          do {
            if (!is_name_token(peek())) {
              fail("identifier");
              return {};
            }
            cte.columns.push_back(ident_of(advance()));
          } while (accept_symbol(","));
          if (!expect_symbol(")")) return {};
        }
        if (!expect_keyword("AS") || !expect_symbol("(")) return {};
        cte.query = parse_query();
        if (!cte.query || !expect_symbol(")")) return {};
        q->with.push_back(std::move(cte));
      } while (accept_symbol(","));
    }
    if (!parse_query_term(*q)) return {};
    while (true) {
      SetArm arm;
      if (accept_keyword("UNION")) {
        arm.op = SetOp::Union;
      } else if (accept_keyword("INTERSECT")) {
        arm.op = SetOp::Intersect;
      } else if (accept_keyword("EXCEPT")) {
        arm.op = SetOp::Except;
      } else if (d_.set_minus && accept_keyword("MINUS")) {
        arm.op = SetOp::Minus;
      } else {
        break;
      }
      if (accept_keyword("ALL")) {
        arm.quantifier = Quantifier::All;
      } else if (accept_keyword("DISTINCT")) {
        arm.quantifier = Quantifier::Distinct;
      }
      if (peek().is_symbol("(")) {
        advance();
        arm.parenthesised = true;
        arm.query = parse_query();
        if (!arm.query || !expect_symbol(")")) return {};
      } else {
        arm.query = std::make_unique<Select>();
        if (!parse_query_term(*arm.query)) return {};
      }
      q->set_ops.push_back(std::move(arm));
    }
    if (peek().is_keyword("ORDER") && !parse_order_by(q->order_by)) return {};
    if (d_.row_limit == RowLimit::Limit && accept_keyword("LIMIT")) {
      q->limit = parse_expr(kNone);
      if (!q->limit) return {};
    }
    if (accept_keyword("OFFSET")) {
      q->offset = parse_expr(kNone);
      if (!q->offset) return {};
    }
    return q;
  }

  // One SELECT without ORDER BY and what follows it, or a VALUES list.
  bool parse_query_term(Select& q) {
    if (d_.values_lists == ValuesList::Query && peek().is_keyword("VALUES")) return parse_values(q);
    if (!expect_keyword("SELECT")) return false;
    if (accept_keyword("DISTINCT")) {
      q.quantifier = Quantifier::Distinct;
    } else if (accept_keyword("ALL")) {
      q.quantifier = Quantifier::All;
    }
    if (d_.row_limit == RowLimit::Top && accept_keyword("TOP")) {
      if (accept_symbol("(")) {
        q.top = parse_expr(kNone);
        if (!q.top || !expect_symbol(")")) return false;
      } else if (peek().kind == TokenKind::Number) {
        q.top = make(NumberLit{std::string(advance().text)});
      } else {
        return fail("(");
      }
    }
    do {
      SelectItem item;
      std::size_t length = 0;
      if (at_wildcard(length, true)) {
        item.expr = parse_wildcard(length);
      } else {
        item.expr = parse_expr(kNone);
        if (!item.expr) return false;
        if (!parse_alias(item.alias)) return false;
      }
      q.items.push_back(std::move(item));
    } while (accept_symbol(","));
    if (accept_keyword("FROM")) {
      do {
        FromItem from;
        if (!parse_table_factor(from.table)) return false;
        while (true) {
          Join join;
          if (!parse_join_kind(join)) {
            if (failed_) return false;
            break;
          }
          if (!parse_table_factor(join.table)) return false;
          if (join_form(join.kind).condition && !join.natural) {
            if (accept_keyword("ON")) {
              join.on = parse_expr(kNone);
              if (!join.on) return false;
            } else if (accept_keyword("USING")) {
              if (!expect_symbol("(") || !parse_name_list(join.using_columns)) return false;
            } else {
              return fail("ON");
            }
          }
          from.joins.push_back(std::move(join));
        }
        q.from.push_back(std::move(from));
      } while (accept_symbol(","));
    }
    if (accept_keyword("WHERE")) {
      q.where = parse_expr(kNone);
      if (!q.where) return false;
    }
    if (peek().is_keyword("GROUP")) {
      advance();
      if (!expect_keyword("BY") || !parse_expr_list(q.group_by)) return false;
    }
    if (accept_keyword("HAVING")) {
      q.having = parse_expr(kNone);
      if (!q.having) return false;
    }
    return true;
  }

  // VALUES (..), (..) (the VALUES keyword is next).
  bool parse_values(Select& q) {
    advance();
    do {
      std::vector<ExprPtr> row;
      if (!expect_symbol("(") || !parse_expr_list(row) || !expect_symbol(")")) return false;
      q.values.push_back(std::move(row));
    } while (accept_symbol(","));
    return true;
  }

  // name, ... ) after the opening parenthesis.
  bool parse_name_list(std::vector<Ident>& out) {
    do {
      if (!is_name_token(peek())) return fail("identifier");
      out.push_back(ident_of(advance()));
    } while (accept_symbol(","));
    return expect_symbol(")");
  }

  // [AS] name; absent when the next token cannot be an alias.
  bool parse_alias(std::optional<Ident>& alias) {
    if (accept_keyword("AS")) {
      if (!is_word_or_quoted(peek())) return fail("identifier");
      alias = ident_of(advance());
    } else if (is_alias_token(peek())) {
      alias = ident_of(advance());
    }
    return true;
  }

  // A table, (query) or (VALUES ..), or a table function, each with its
  // alias and, where the source takes them, the alias's column names.
  bool parse_table_factor(TableFactor& table) {
    bool derived = false;
    if (peek().is_symbol("(") && (starts_query(1) || peek(1).is_keyword("VALUES"))) {
      advance();
      Subquery q;
      // Where VALUES is no query of its own, the list stands alone here.
      if (d_.values_lists != ValuesList::Query && peek().is_keyword("VALUES")) {
        q.query = std::make_unique<Select>();
        if (!parse_values(*q.query)) return false;
      } else {
        q.query = parse_query();
        if (!q.query) return false;
      }
      if (!expect_symbol(")")) return false;
      table.source = make(std::move(q));
      derived = true;
    } else {
      const Token& first = peek();
      if (!is_name_token(first) || (first.kind == TokenKind::Word && word_in(kClauseWords, first.text))) {
        return fail("table name");
      }
      std::vector<Ident> name;
      name.push_back(ident_of(advance()));
      while (peek().is_symbol(".")) {
        advance();
        if (!is_word_or_quoted(peek())) return fail("identifier");
        name.push_back(ident_of(advance()));
      }
      if (peek().is_symbol("(")) {
        // Snowflake takes a table function only inside TABLE(..).
        if (!d_.bare_table_functions &&
            !(name.size() == 1 && name.front().quote == Quote::None && equals_keyword(name.front().value, "TABLE"))) {
          return fail("a table name or TABLE(..)");
        }
        table.source = parse_function(std::move(name));
        if (!table.source) return false;
      } else {
        table.name = std::move(name);
      }
    }
    if (derived && d_.derived_alias_required && !peek().is_keyword("AS") && !is_alias_token(peek())) {
      return fail("AS and an alias");
    }
    if (!parse_alias(table.alias)) return false;
    const bool columns_here = derived || (table.source && d_.function_column_aliases);
    if (table.alias && columns_here && accept_symbol("(") && !parse_name_list(table.columns)) return false;
    // SQL Server has no names of its own for the columns of a VALUES list.
    if (derived && d_.derived_alias_required && table.columns.empty() &&
        !table.source->as<Subquery>()->query->values.empty()) {
      return fail("(column names)");
    }
    return true;
  }

  // Consumes the words of a join up to JOIN and records its kind; false when
  // no join follows (or, with the failure recorded, when a join of another
  // dialect does).
  bool parse_join_kind(Join& join) {
    std::size_t k = 0;
    if (peek().is_keyword("NATURAL")) {
      if (!has(kNaturalJoins, dialect_)) return fail("a join of this dialect");
      join.natural = true;
      k = 1;
    }
    std::size_t partial = 0;  // the words of a join of the dialect without their JOIN
    for (const JoinForm& form : kJoinForms) {
      std::size_t n = k;
      bool words = true;
      for (std::string_view w : form.words) {
        if (w.empty()) break;
        words = words && peek(n).is_keyword(w);
        ++n;
      }
      if (!words) continue;
      if (form.outer && peek(n).is_keyword("OUTER")) ++n;
      const bool ours = has(form.dialects, dialect_) && (!join.natural || form.natural);
      if (!peek(n).is_keyword("JOIN")) {
        if (ours && n > 0) partial = std::max(partial, n);
        continue;
      }
      if (!ours) break;
      join.kind = form.kind;
      for (std::size_t i = 0; i <= n; ++i) advance();
      return true;
    }
    if (partial != 0) {
      for (std::size_t i = 0; i < partial; ++i) advance();
      return fail("JOIN");
    }
    if (k == 1 || (peek().kind == TokenKind::Word && is_join_word(peek().text))) return fail("a join of this dialect");
    return false;
  }

  std::string_view text_;
  Dialect dialect_;
  const DialectInfo& d_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  bool failed_ = false;
  bool pending_angle_ = false;  // half of a >> token closed one type argument list
  std::size_t type_depth_ = 0;
  std::string error_;
};

}  // namespace

std::expected<ExprPtr, std::string> parse_expression(std::string_view text, Dialect dialect) {
  auto tokens = tokenize(text, dialect);
  if (!tokens) return std::unexpected("sql parser error: " + tokens.error());
  return Parser(text, dialect, std::move(*tokens)).run();
}

}  // namespace tarvex::sql

#include "sql/parser.hpp"

#include <array>

#include "sql/token.hpp"

namespace tarvex::sql {

namespace {

// Binding strength of the infix and postfix operators; higher binds tighter.
enum Prec : int {
  kNone = 0,
  kOr = 5,
  kXor = 6,
  kAnd = 10,
  kNot = 15,
  kIs = 17,
  kCompare = 20,
  kLike = 22,  // LIKE, ILIKE, BETWEEN, IN
  kConcat = 28,
  kAdd = 30,
  kMultiply = 40,
  kAtTimeZone = 45,
  kUnary = 50,
  kPostfix = 60,  // ::, [i]
};

// Words that can never start an expression, nor serve as a bare name or an
// implicit alias. XOR is not among them: xor(a, b) is a function in places.
constexpr std::array<std::string_view, 32> kReserved{
    "ALL",    "AND",    "AS",        "ASC",  "BETWEEN", "BY",    "DESC",  "DISTINCT",
    "ELSE",   "END",    "ESCAPE",    "EXCEPT", "FROM",  "GROUP", "HAVING", "ILIKE",
    "IN",     "INTERSECT", "IS",     "JOIN", "LIKE",    "LIMIT", "OFFSET", "ON",
    "OR",     "ORDER",  "SELECT",    "THEN", "UNION",   "USING", "WHEN",  "WHERE"};

// Words that end a select item or a table reference instead of naming its alias.
constexpr std::array<std::string_view, 13> kClauseWords{"CROSS",   "FULL",   "INNER",  "LEFT",   "RIGHT",
                                                        "OUTER",   "NATURAL", "WINDOW", "QUALIFY", "FETCH",
                                                        "TOP",     "LATERAL", "PIVOT"};

template <std::size_t N>
bool word_in(const std::array<std::string_view, N>& words, std::string_view w) {
  for (std::string_view k : words) {
    if (equals_keyword(w, k)) return true;
  }
  return false;
}

// The date/time keywords that name a value without parentheses (all but
// CURRENT_TIMESTAMP only where the dialect has them). They are calls with no
// argument list, never column names: a table's own column of that name must
// be quoted.
constexpr std::array<std::string_view, 4> kDateKeywords{"CURRENT_DATE", "CURRENT_TIME", "LOCALTIME", "LOCALTIMESTAMP"};

constexpr std::array<std::string_view, 24> kIntervalUnits{
    "YEAR",   "YEARS",   "QUARTER", "QUARTERS", "MONTH",       "MONTHS",       "WEEK",        "WEEKS",
    "DAY",    "DAYS",    "HOUR",    "HOURS",    "MINUTE",      "MINUTES",      "SECOND",      "SECONDS",
    "MILLISECOND", "MILLISECONDS", "MICROSECOND", "MICROSECONDS", "NANOSECOND", "NANOSECONDS", "DECADE",
    "CENTURY"};

std::string upper(std::string_view w) {
  std::string out(w);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

class Parser {
 public:
  Parser(std::string_view text, const DialectInfo& dialect, std::vector<Token> tokens)
      : text_(text), d_(dialect), toks_(std::move(tokens)) {}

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

  // Every recursive entry into expression or query parsing holds one level.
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

  bool is_name_token(const Token& t) const {
    return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !word_in(kReserved, t.text));
  }
  bool is_alias_token(const Token& t) const {
    return t.kind == TokenKind::QuotedName ||
           (t.kind == TokenKind::Word && !word_in(kReserved, t.text) && !word_in(kClauseWords, t.text));
  }

  Ident ident_of(const Token& t) const {
    Ident id;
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
    std::string_view raw = t.prefix ? t.text.substr(1) : t.text;
    s.quote = raw.front();
    s.escapes = t.prefix == 'E' || (t.prefix == 0 && d_.backslash_escapes);
    std::string_view body = raw.substr(1, raw.size() - 2);
    if (s.escapes) {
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

  ExprPtr parse_expr(int min_prec) {
    Level level(*this);
    if (!level.ok) return nullptr;
    ExprPtr left = parse_prefix();
    while (left) {
      int prec = infix_precedence();
      if (prec <= min_prec) break;
      left = parse_infix(std::move(left), prec);
    }
    return left;
  }

  int infix_precedence() const {
    const Token& t = peek();
    if (t.kind == TokenKind::Symbol) {
      std::string_view s = t.text;
      if (s == "=" || s == "<>" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">=") return kCompare;
      if (s == "||") return d_.concat_pipes ? kConcat : kNone;
      if (s == "+" || s == "-") return kAdd;
      if (s == "*" || s == "/" || s == "%") return kMultiply;
      if (s == "::") return d_.double_colon_cast ? kPostfix : kNone;
      if (s == "[") return d_.subscripts ? kPostfix : kNone;
      return kNone;
    }
    if (t.kind != TokenKind::Word) return kNone;
    if (t.is_keyword("OR")) return kOr;
    if (t.is_keyword("XOR")) return d_.xor_operator ? kXor : kNone;
    if (t.is_keyword("AND")) return kAnd;
    if (t.is_keyword("IS")) return kIs;
    if (is_like_word(t)) return kLike;
    if (t.is_keyword("NOT") && is_like_word(peek(1))) return kLike;
    if (t.is_keyword("AT") && peek(1).is_keyword("TIME")) return kAtTimeZone;
    return kNone;
  }

  bool is_like_word(const Token& t) const {
    return t.is_keyword("LIKE") || (d_.ilike && t.is_keyword("ILIKE")) || t.is_keyword("IN") ||
           t.is_keyword("BETWEEN");
  }

  static BinaryOp binary_op(const Token& t) {
    std::string_view s = t.text;
    if (t.kind == TokenKind::Word) {
      if (t.is_keyword("OR")) return BinaryOp::Or;
      if (t.is_keyword("XOR")) return BinaryOp::Xor;
      return BinaryOp::And;
    }
    if (s == "=") return BinaryOp::Eq;
    if (s == "<>") return BinaryOp::NotEq;
    if (s == "!=") return BinaryOp::BangEq;
    if (s == "<") return BinaryOp::Lt;
    if (s == "<=") return BinaryOp::LtEq;
    if (s == ">") return BinaryOp::Gt;
    if (s == ">=") return BinaryOp::GtEq;
    if (s == "||") return BinaryOp::Concat;
    if (s == "+") return BinaryOp::Plus;
    if (s == "-") return BinaryOp::Minus;
    if (s == "*") return BinaryOp::Multiply;
    if (s == "/") return BinaryOp::Divide;
    return BinaryOp::Modulo;
  }

  ExprPtr parse_infix(ExprPtr left, int prec) {
    const Token& t = peek();
    if (t.is_symbol("::")) {
      advance();
      Cast c{CastKind::DoubleColon, std::move(left), {}};
      if (!parse_data_type(c.type)) return nullptr;
      return make(std::move(c));
    }
    if (t.is_symbol("[")) {
      advance();
      Subscript s{std::move(left), parse_expr(kNone)};
      if (!s.index || !expect_symbol("]")) return nullptr;
      return make(std::move(s));
    }
    if (t.is_keyword("IS")) {
      advance();
      bool negated = accept_keyword("NOT");
      if (accept_keyword("NULL")) return make(IsCheck{std::move(left), IsWhat::Null, negated});
      if (accept_keyword("TRUE")) return make(IsCheck{std::move(left), IsWhat::True, negated});
      if (accept_keyword("FALSE")) return make(IsCheck{std::move(left), IsWhat::False, negated});
      if (accept_keyword("UNKNOWN")) return make(IsCheck{std::move(left), IsWhat::Unknown, negated});
      if (accept_keyword("DISTINCT")) {
        if (!expect_keyword("FROM")) return nullptr;
        ExprPtr right = parse_expr(kCompare);
        if (!right) return nullptr;
        return make(IsDistinctFrom{std::move(left), std::move(right), negated});
      }
      fail("NULL, TRUE, FALSE, UNKNOWN or DISTINCT FROM");
      return nullptr;
    }
    if (t.is_keyword("AT")) {
      advance();
      advance();  // TIME, checked by infix_precedence
      if (!expect_keyword("ZONE")) return nullptr;
      ExprPtr zone = parse_expr(prec);
      if (!zone) return nullptr;
      return make(AtTimeZone{std::move(left), std::move(zone)});
    }
    if (t.kind == TokenKind::Word && !t.is_keyword("OR") && !t.is_keyword("XOR") && !t.is_keyword("AND")) {
      bool negated = accept_keyword("NOT");
      const Token& op = advance();
      if (op.is_keyword("BETWEEN")) {
        Between b{std::move(left), parse_expr(prec), nullptr, negated};
        if (!b.low || !expect_keyword("AND")) return nullptr;
        b.high = parse_expr(prec);
        if (!b.high) return nullptr;
        return make(std::move(b));
      }
      if (op.is_keyword("IN")) {
        if (!expect_symbol("(")) return nullptr;
        if (peek().is_keyword("SELECT")) {
          InSubquery in{std::move(left), parse_select(), negated};
          if (!in.query || !expect_symbol(")")) return nullptr;
          return make(std::move(in));
        }
        InList in{std::move(left), {}, negated};
        if (!parse_expr_list(in.items) || !expect_symbol(")")) return nullptr;
        return make(std::move(in));
      }
      // LIKE or ILIKE
      Like like{std::move(left), parse_expr(prec), nullptr, negated, op.is_keyword("ILIKE")};
      if (!like.pattern) return nullptr;
      if (accept_keyword("ESCAPE")) {
        like.escape = parse_expr(prec);
        if (!like.escape) return nullptr;
      }
      return make(std::move(like));
    }
    BinaryOp op = binary_op(advance());
    ExprPtr right = parse_expr(prec);
    if (!right) return nullptr;
    return make(Binary{op, std::move(left), std::move(right)});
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
      case TokenKind::Number:
        advance();
        return make(NumberLit{std::string(t.text)});
      case TokenKind::String:
        advance();
        return make(string_of(t));
      case TokenKind::QuotedName:
        return parse_name();
      case TokenKind::Word:
        return parse_word();
      case TokenKind::Symbol:
        if (t.is_symbol("(")) return parse_parenthesised();
        if (t.is_symbol("-") || t.is_symbol("+")) {
          UnaryOp op = t.is_symbol("-") ? UnaryOp::Minus : UnaryOp::Plus;
          advance();
          ExprPtr operand = parse_expr(kUnary);
          if (!operand) return nullptr;
          return make(Unary{op, std::move(operand)});
        }
        break;
      case TokenKind::Eof:
        break;
    }
    fail("an expression");
    return nullptr;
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
    if (t.is_keyword("NOT")) {
      advance();
      ExprPtr operand = parse_expr(kNot);
      if (!operand) return nullptr;
      return make(Unary{UnaryOp::Not, std::move(operand)});
    }
    if (t.is_keyword("CASE")) return parse_case();
    if ((t.is_keyword("CAST") || t.is_keyword("TRY_CAST")) && next.is_symbol("(")) return parse_cast();
    if (t.is_keyword("EXTRACT") && next.is_symbol("(")) return parse_extract();
    if (t.is_keyword("EXISTS") && next.is_symbol("(")) {
      advance();
      advance();
      Exists e{parse_select()};
      if (!e.query || !expect_symbol(")")) return nullptr;
      return make(std::move(e));
    }
    if (t.is_keyword("INTERVAL") && (next.kind == TokenKind::String || next.kind == TokenKind::Number)) {
      return parse_interval();
    }
    if ((t.is_keyword("DATE") || t.is_keyword("TIME") || t.is_keyword("TIMESTAMP") || t.is_keyword("TIMESTAMPTZ") ||
         t.is_keyword("DATETIME")) &&
        next.kind == TokenKind::String) {
      advance();
      advance();
      return make(TypedString{upper(t.text), string_of(next)});
    }
    if (word_in(kReserved, t.text)) {
      fail("an expression");
      return nullptr;
    }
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
      if (part.kind != TokenKind::Word && part.kind != TokenKind::QuotedName) {
        advance();
        fail("identifier");
        return nullptr;
      }
      advance();
      parts.push_back(ident_of(advance()));
    }
    if (peek().is_symbol("(")) return parse_function(std::move(parts));
    if (parts.size() == 1) return make(Identifier{std::move(parts.front())});
    return make(CompoundIdentifier{std::move(parts)});
  }

  ExprPtr parse_parenthesised() {
    advance();
    if (peek().is_keyword("SELECT")) {
      Subquery q{parse_select()};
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
    if (!peek().is_keyword("WHEN")) {
      fail("WHEN");
      return nullptr;
    }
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
    c.kind = advance().is_keyword("CAST") ? CastKind::Cast : CastKind::TryCast;
    advance();
    c.operand = parse_expr(kNone);
    if (!c.operand || !expect_keyword("AS") || !parse_data_type(c.type) || !expect_symbol(")")) return nullptr;
    return make(std::move(c));
  }

  ExprPtr parse_extract() {
    advance();
    advance();
    const Token& field = peek();
    if (field.kind != TokenKind::Word && field.kind != TokenKind::QuotedName) {
      fail("date/time field");
      return nullptr;
    }
    Extract e;
    e.field = ident_of(advance());
    if (e.field.quote == Quote::None) e.field.value = upper(e.field.value);
    if (!expect_keyword("FROM")) return nullptr;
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
        if (peek().kind != TokenKind::Word || !word_in(kIntervalUnits, peek().text)) {
          fail("interval unit");
          return nullptr;
        }
        iv.unit += " TO ";
        iv.unit += upper(advance().text);
      }
    }
    return make(std::move(iv));
  }

  // A type name: words, DOUBLE PRECISION, CHARACTER VARYING,
  // WITH/WITHOUT TIME ZONE, parameters and [] suffixes. Non-recursive.
  bool parse_data_type(DataType& type) {
    const Token& first = peek();
    if (first.kind != TokenKind::Word && first.kind != TokenKind::QuotedName) return fail("data type");
    std::string& text = type.text;
    append_type_word(text, advance());
    while (peek().is_symbol(".") &&
           (peek(1).kind == TokenKind::Word || peek(1).kind == TokenKind::QuotedName)) {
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
      bool more = true;
      bool any = false;
      while (more) {
        const Token& p = peek();
        if (p.kind != TokenKind::Number && p.kind != TokenKind::Word) return fail("type parameter");
        if (any) text += ", ";
        append_type_word(text, advance());
        any = true;
        more = accept_symbol(",");
      }
      if (!expect_symbol(")")) return false;
      text += ')';
    }
    if ((peek().is_keyword("WITH") || peek().is_keyword("WITHOUT")) && peek(1).is_keyword("TIME") &&
        peek(2).is_keyword("ZONE")) {
      for (int i = 0; i < 3; ++i) {
        text += ' ';
        append_type_word(text, advance());
      }
    }
    while (d_.subscripts && peek().is_symbol("[") && peek(1).is_symbol("]")) {
      advance();
      advance();
      text += "[]";
    }
    return true;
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
    while ((peek(k).kind == TokenKind::Word || peek(k).kind == TokenKind::QuotedName) && peek(k + 1).is_symbol(".")) {
      k += 2;
    }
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

  ExprPtr parse_function(std::vector<Ident> name) {
    advance();  // (
    Function f;
    f.name = std::move(name);
    if (peek().is_keyword("SELECT")) {
      f.args_kind = ArgsKind::Subquery;
      f.subquery = parse_select();
      if (!f.subquery || !expect_symbol(")")) return nullptr;
    } else if (!accept_symbol(")")) {
      if (accept_keyword("DISTINCT")) {
        f.quantifier = Quantifier::Distinct;
      } else if (accept_keyword("ALL")) {
        f.quantifier = Quantifier::All;
      }
      do {
        FunctionArg arg;
        std::size_t length = 0;
        if (at_wildcard(length, false)) {
          arg.value = parse_wildcard(length);
        } else {
          if (d_.named_arrow && peek(1).is_symbol("=>") &&
              (peek().kind == TokenKind::Word || peek().kind == TokenKind::QuotedName)) {
            arg.name = ident_of(advance());
            advance();
          }
          arg.value = parse_expr(kNone);
          if (!arg.value) return nullptr;
        }
        f.args.push_back(std::move(arg));
      } while (accept_symbol(","));
      if (peek().is_keyword("ORDER") && !parse_order_by(f.order_by)) return nullptr;
      f.args_null_treatment = parse_null_treatment();
      if (!expect_symbol(")")) return nullptr;
    }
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
        fail("(");
        return nullptr;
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
      frame.units = t.is_keyword("ROWS") ? FrameUnits::Rows : t.is_keyword("RANGE") ? FrameUnits::Range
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
    bound.offset = parse_expr(kLike);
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

  // ---- subqueries ----

  SelectPtr parse_select() {
    Level level(*this);
    if (!level.ok) return {};
    auto q = std::make_unique<Select>();
    if (!expect_keyword("SELECT")) return {};
    if (accept_keyword("DISTINCT")) {
      q->quantifier = Quantifier::Distinct;
    } else if (accept_keyword("ALL")) {
      q->quantifier = Quantifier::All;
    }
    if (d_.row_limit == RowLimit::Top && accept_keyword("TOP")) {
      if (accept_symbol("(")) {
        q->top = parse_expr(kNone);
        if (!q->top || !expect_symbol(")")) return {};
      } else if (peek().kind == TokenKind::Number) {
        q->top = make(NumberLit{std::string(advance().text)});
      } else {
        fail("(");
        return {};
      }
    }
    do {
      SelectItem item;
      std::size_t length = 0;
      if (at_wildcard(length, true)) {
        item.expr = parse_wildcard(length);
      } else {
        item.expr = parse_expr(kNone);
        if (!item.expr) return {};
        if (!parse_alias(item.alias)) return {};
      }
      q->items.push_back(std::move(item));
    } while (accept_symbol(","));
    if (accept_keyword("FROM")) {
      do {
        FromItem from;
        if (!parse_table_factor(from.table)) return {};
        while (true) {
          Join join;
          if (!parse_join_kind(join.kind)) {
            if (failed_) return {};
            break;
          }
          if (!parse_table_factor(join.table)) return {};
          if (join.kind != JoinKind::Cross) {
            if (accept_keyword("ON")) {
              join.on = parse_expr(kNone);
              if (!join.on) return {};
            } else if (accept_keyword("USING")) {
              if (!expect_symbol("(")) return {};
              do {
                if (!is_name_token(peek())) {
                  fail("identifier");
                  return {};
                }
                join.using_columns.push_back(ident_of(advance()));
              } while (accept_symbol(","));
              if (!expect_symbol(")")) return {};
            } else {
              fail("ON");
              return {};
            }
          }
          from.joins.push_back(std::move(join));
        }
        q->from.push_back(std::move(from));
      } while (accept_symbol(","));
    }
    if (accept_keyword("WHERE")) {
      q->where = parse_expr(kNone);
      if (!q->where) return {};
    }
    if (peek().is_keyword("GROUP")) {
      advance();
      if (!expect_keyword("BY") || !parse_expr_list(q->group_by)) return {};
    }
    if (accept_keyword("HAVING")) {
      q->having = parse_expr(kNone);
      if (!q->having) return {};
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
    return SelectPtr(std::move(q));
  }

  // [AS] name; absent when the next token cannot be an alias.
  bool parse_alias(std::optional<Ident>& alias) {
    if (accept_keyword("AS")) {
      if (peek().kind != TokenKind::Word && peek().kind != TokenKind::QuotedName) return fail("identifier");
      alias = ident_of(advance());
    } else if (is_alias_token(peek())) {
      alias = ident_of(advance());
    }
    return true;
  }

  bool parse_table_factor(TableFactor& table) {
    if (peek().is_symbol("(") && peek(1).is_keyword("SELECT")) {
      advance();
      Subquery q{parse_select()};
      if (!q.query || !expect_symbol(")")) return false;
      table.subquery = make(std::move(q));
    } else {
      if (!is_name_token(peek())) return fail("table name");
      table.name.push_back(ident_of(advance()));
      while (peek().is_symbol(".")) {
        advance();
        if (peek().kind != TokenKind::Word && peek().kind != TokenKind::QuotedName) return fail("identifier");
        table.name.push_back(ident_of(advance()));
      }
    }
    return parse_alias(table.alias);
  }

  // Consumes a join keyword run and reports its kind; false when none follows.
  bool parse_join_kind(JoinKind& kind) {
    const Token& t = peek();
    if (t.is_keyword("JOIN")) {
      advance();
      kind = JoinKind::Plain;
      return true;
    }
    if (t.is_keyword("INNER")) {
      kind = JoinKind::Inner;
    } else if (t.is_keyword("LEFT")) {
      kind = JoinKind::Left;
    } else if (t.is_keyword("RIGHT")) {
      kind = JoinKind::Right;
    } else if (t.is_keyword("FULL")) {
      kind = JoinKind::Full;
    } else if (t.is_keyword("CROSS")) {
      kind = JoinKind::Cross;
    } else {
      return false;
    }
    advance();
    if (kind == JoinKind::Left || kind == JoinKind::Right || kind == JoinKind::Full) accept_keyword("OUTER");
    // A missing JOIN is recorded as the failure, which the caller checks.
    return expect_keyword("JOIN");
  }

  std::string_view text_;
  const DialectInfo& d_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

std::expected<ExprPtr, std::string> parse_expression(std::string_view text, Dialect dialect) {
  auto tokens = tokenize(text, dialect);
  if (!tokens) return std::unexpected("sql parser error: " + tokens.error());
  return Parser(text, dialect_info(dialect), std::move(*tokens)).run();
}

}  // namespace tarvex::sql

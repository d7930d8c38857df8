// Expressions and operators: the precedence-climbing loop, the infix forms
// (binary operators, IS, the predicates IN, BETWEEN, LIKE and their kin,
// AT TIME ZONE, COLLATE, ::, subscripts, field access and colon paths) and
// the operands that open an expression: literals' dispatch, names, CASE,
// parentheses, arrays and structs.
#include "sql/parser_internal.hpp"

namespace tarvex::sql::detail {

namespace {

// The date/time keywords that name a value without parentheses (all but
// CURRENT_TIMESTAMP only where the dialect has them). They are calls with no
// argument list, never column names: a table's own column of that name must
// be quoted.
constexpr std::array<std::string_view, 4> kDateKeywords{"CURRENT_DATE", "CURRENT_TIME", "LOCALTIME", "LOCALTIMESTAMP"};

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

}  // namespace

using namespace power;

ExprPtr Parser::parse_expr(std::uint8_t min_power) {
  Level level(*this);
  if (!level.ok) return nullptr;
  return continue_expr(parse_prefix(), min_power);
}

ExprPtr Parser::continue_expr(ExprPtr left, std::uint8_t min_power) {
  while (left) {
    Infix infix = infix_at(*left);
    if (infix.power <= min_power) break;
    left = parse_infix(std::move(left), infix);
  }
  return left;
}

bool Parser::is_match_word(const Token& t, MatchKind* kind) const {
  if (t.kind != TokenKind::Word) return false;
  for (const MatchWord& m : kMatchWords) {
    if ((m.flag == nullptr || d_.*m.flag) && equals_keyword(t.text, m.word)) {
      if (kind) *kind = m.kind;
      return true;
    }
  }
  return false;
}

bool Parser::is_predicate_word(const Token& t) const {
  return is_match_word(t) || t.is_keyword("IN") || t.is_keyword("BETWEEN");
}

bool Parser::has_fields(const Expr& e) {
  const Cast* cast = e.as<Cast>();
  return e.is<Nested>() || e.is<Function>() || e.is<Subscript>() || e.is<FieldAccess>() || e.is<StructLit>() ||
         e.is<Subquery>() || e.is<Array>() || (cast != nullptr && cast->kind != CastKind::DoubleColon);
}

Infix Parser::infix_at(const Expr& left) const {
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

ExprPtr Parser::parse_infix(ExprPtr left, const Infix& infix) {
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

bool Parser::is_period(const Expr& e) {
  const Tuple* pair = e.as<Tuple>();
  return pair != nullptr && pair->items.size() == 2;
}

ExprPtr Parser::parse_binary(ExprPtr left, const InfixOperator& row) {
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

ExprPtr Parser::parse_is(ExprPtr left) {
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

ExprPtr Parser::parse_predicate(ExprPtr left) {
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

ExprPtr Parser::parse_subscript(ExprPtr left) {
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

ExprPtr Parser::parse_path(ExprPtr left) {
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

bool Parser::parse_expr_list(std::vector<ExprPtr>& out) {
  do {
    ExprPtr e = parse_expr(kNone);
    if (!e) return false;
    out.push_back(std::move(e));
  } while (accept_symbol(","));
  return true;
}

ExprPtr Parser::parse_prefix() {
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

ExprPtr Parser::parse_array(bool keyword) {
  Array a;
  a.keyword = keyword;
  if (!accept_symbol("]")) {
    if (!parse_expr_list(a.items) || !expect_symbol("]")) return nullptr;
  }
  return make(std::move(a));
}

ExprPtr Parser::parse_struct() {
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

ExprPtr Parser::parse_word() {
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

ExprPtr Parser::parse_name() {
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

ExprPtr Parser::parse_parenthesised() {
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

ExprPtr Parser::parse_case() {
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

}  // namespace tarvex::sql::detail

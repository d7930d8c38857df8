// Calls: function calls and their argument lists (DISTINCT, named arguments,
// wildcards, ORDER BY inside), the special forms with keyword-separated
// arguments (CAST, EXTRACT, TRIM, SUBSTRING, POSITION, OVERLAY, the JSON
// constructors), lambdas, and what follows a call: WITHIN GROUP, FILTER,
// IGNORE|RESPECT NULLS and OVER with its window frame.
#include "sql/parser_internal.hpp"

namespace tarvex::sql::detail {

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

ExprPtr Parser::parse_cast() {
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

ExprPtr Parser::parse_extract() {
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

bool Parser::at_wildcard(std::size_t& length, bool in_select) const {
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

ExprPtr Parser::parse_wildcard(std::size_t length) {
  Wildcard w;
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    w.qualifier.push_back(ident_of(advance()));
    advance();
  }
  advance();
  return make(std::move(w));
}

const SpecialForm* Parser::special_form(const std::vector<Ident>& name) const {
  if (name.size() != 1 || name.front().quote != Quote::None) return nullptr;
  for (const SpecialForm& form : kSpecialForms) {
    if (has(form.dialects, dialect_) && equals_keyword(name.front().value, form.name)) return &form;
  }
  return nullptr;
}

ExprPtr Parser::parse_function(std::vector<Ident> name) {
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

Parser::JsonConstructor Parser::json_constructor(const std::vector<Ident>& name) const {
  if (!d_.json_constructors || name.size() != 1 || name.front().quote != Quote::None) return JsonConstructor::None;
  if (equals_keyword(name.front().value, "JSON_OBJECT")) return JsonConstructor::Object;
  if (equals_keyword(name.front().value, "JSON_ARRAY")) return JsonConstructor::Array;
  return JsonConstructor::None;
}

JsonNull Parser::parse_json_null() {
  if (!(peek().is_keyword("NULL") || peek().is_keyword("ABSENT")) || !peek(1).is_keyword("ON") ||
      !peek(2).is_keyword("NULL")) {
    return JsonNull::None;
  }
  JsonNull n = advance().is_keyword("NULL") ? JsonNull::NullOnNull : JsonNull::AbsentOnNull;
  advance();
  advance();
  return n;
}

ExprPtr Parser::finish_json_constructor(Function f, JsonConstructor kind) {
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

ExprPtr Parser::finish_trim(SpecialCall special, ExprPtr chars) {
  special.args.push_back(std::move(chars));
  ExprPtr operand = parse_expr(kNone);
  if (!operand || !expect_symbol(")")) return nullptr;
  special.args.push_back(std::move(operand));
  return make(std::move(special));
}

ExprPtr Parser::finish_substring(SpecialCall special, ExprPtr operand) {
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

ExprPtr Parser::finish_overlay(SpecialCall special, ExprPtr operand) {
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

bool Parser::parse_arguments(Function& f) {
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

std::size_t Parser::lambda_arrow_at() const {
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

ExprPtr Parser::parse_lambda_if_any() {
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

ExprPtr Parser::finish_lambda(Lambda lambda) {
  lambda.body = parse_expr(kNone);
  if (!lambda.body) return nullptr;
  return make(std::move(lambda));
}

ExprPtr Parser::finish_call(Function f) {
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

NullTreatment Parser::parse_null_treatment() {
  if ((peek().is_keyword("IGNORE") || peek().is_keyword("RESPECT")) && peek(1).is_keyword("NULLS")) {
    NullTreatment n = peek().is_keyword("IGNORE") ? NullTreatment::Ignore : NullTreatment::Respect;
    advance();
    advance();
    return n;
  }
  return NullTreatment::None;
}

bool Parser::parse_order_by(std::vector<OrderItem>& out) {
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

bool Parser::parse_window_spec(WindowSpec& spec) {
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

bool Parser::parse_frame_bound(FrameBound& bound) {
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

}  // namespace tarvex::sql::detail

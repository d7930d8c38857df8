// The parser's one class, declared once for the files that hold its grammar
// areas: parser.cpp (tokens, errors, names and the entry point),
// parse_expressions.cpp (operators and operands), parse_literals.cpp
// (strings, typed literals, intervals and type names), parse_calls.cpp
// (calls, special forms, lambdas, windows) and parse_queries.cpp (nested
// queries). Only the token helpers that every rule calls are defined here,
// so that each file inlines them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ascii.hpp"
#include "sql/ast.hpp"
#include "sql/dialect.hpp"
#include "sql/operators.hpp"
#include "sql/parser.hpp"
#include "sql/token.hpp"

namespace tarvex::sql::detail {

inline constexpr std::uint8_t kNone = 0;

// Words that can never start an expression, nor serve as a bare name or an
// implicit alias. XOR is not among them: xor(a, b) is a function in places.
inline constexpr std::array<std::string_view, 34> kReserved{
    "ALL",  "AND",   "AS",     "ASC",   "BETWEEN", "BY",        "DESC", "DISTINCT", "ELSE", "END",   "ESCAPE", "EXCEPT",
    "FROM", "GROUP", "HAVING", "ILIKE", "IN",      "INTERSECT", "IS",   "JOIN",     "LIKE", "LIMIT", "OFFSET", "ON",
    "OR",   "ORDER", "SELECT", "THEN",  "UNION",   "USING",     "WHEN", "WHERE",    "WITH", "VALUES"};

// Words that end a select item or a table reference instead of naming its alias.
inline constexpr std::array<std::string_view, 14> kClauseWords{"CROSS", "FULL",    "INNER",  "LEFT",    "RIGHT",
                                                               "OUTER", "NATURAL", "WINDOW", "QUALIFY", "FETCH",
                                                               "TOP",   "LATERAL", "PIVOT",  "MINUS"};

template <std::size_t N>
inline bool word_in(const std::array<std::string_view, N>& words, std::string_view w) {
  for (std::string_view k : words) {
    if (equals_keyword(w, k)) return true;
  }
  return false;
}

// A word of some join, in any dialect: such a word after a table is never
// its alias, so that a join the dialect lacks is refused rather than misread.
bool is_join_word(std::string_view w);

std::string upper(std::string_view w);

// A call whose arguments are separated by keywords (parse_calls.cpp).
struct SpecialForm;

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

  [[nodiscard]] std::expected<ExprPtr, ParseError> run();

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

  // Records "Expected: {what}, found: {token}" and the token's position for
  // the next token; the first failure wins. Always returns false, so callers can `return fail(...)`.
  bool fail(std::string_view what);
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
        p.error_.description = "recursion limit exceeded";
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

  Ident ident_of(const Token& t) const;

  // ---- expressions and operators (parse_expressions.cpp) ----

  ExprPtr parse_expr(std::uint8_t min_power);
  // The infix loop over an operand already read.
  ExprPtr continue_expr(ExprPtr left, std::uint8_t min_power);
  bool is_match_word(const Token& t, MatchKind* kind = nullptr) const;
  bool is_predicate_word(const Token& t) const;
  // Values that have fields to select with .name (a name takes its dots as
  // part of itself, and a type takes them as part of the type's name).
  static bool has_fields(const Expr& e);
  Infix infix_at(const Expr& left) const;
  ExprPtr parse_infix(ExprPtr left, const Infix& infix);
  // A (start, end) pair, the operand of OVERLAPS.
  static bool is_period(const Expr& e);
  ExprPtr parse_binary(ExprPtr left, const InfixOperator& row);
  ExprPtr parse_is(ExprPtr left);
  ExprPtr parse_predicate(ExprPtr left);
  ExprPtr parse_subscript(ExprPtr left);
  // x:key.key[0]["k"]: the steps after the colon, as long as they go on.
  ExprPtr parse_path(ExprPtr left);
  bool parse_expr_list(std::vector<ExprPtr>& out);
  ExprPtr parse_prefix();
  // After the opening bracket.
  ExprPtr parse_array(bool keyword);
  ExprPtr parse_struct();
  ExprPtr parse_word();
  // A name, a compound name or a function call.
  ExprPtr parse_name();
  ExprPtr parse_parenthesised();
  ExprPtr parse_case();

  // ---- literals and types (parse_literals.cpp) ----

  StringLit string_of(const Token& t) const;
  // A typed literal's type: one of kLiteralTypes, with WITH|WITHOUT TIME ZONE
  // where written; the number of tokens it spans, or 0 when no string follows.
  std::size_t literal_type_length() const;
  ExprPtr parse_interval();
  // A type name: words (DOUBLE PRECISION, CHARACTER VARYING), dotted names,
  // parameters (12, 2) or (a INT, b VARCHAR), type arguments <STRING, INT> or
  // <a: INT>, WITH|WITHOUT TIME ZONE and [] or [n] suffixes. Nested types
  // count against the nesting limit.
  bool parse_data_type(std::string& text);
  bool parse_type_parts(std::string& text);
  // The closing > of type arguments; >> closes two (the second one on the
  // next call).
  bool accept_close_angle();
  // Unquoted type words are case-insensitive in every dialect: they print in
  // upper case. Quoted ones keep their text and quotes.
  static void append_type_word(std::string& text, const Token& t);

  // ---- calls: special forms, lambdas, windows (parse_calls.cpp) ----

  enum class JsonConstructor : std::uint8_t { None, Object, Array };
  ExprPtr parse_cast();
  ExprPtr parse_extract();
  // `*` or `name.*` followed by one of the tokens that may end the item.
  bool at_wildcard(std::size_t& length, bool in_select) const;
  ExprPtr parse_wildcard(std::size_t length);
  const SpecialForm* special_form(const std::vector<Ident>& name) const;
  ExprPtr parse_function(std::vector<Ident> name);
  JsonConstructor json_constructor(const std::vector<Ident>& name) const;
  // NULL ON NULL or ABSENT ON NULL, when it follows.
  JsonNull parse_json_null();
  // The members (key: value) or values after "(" and the closing NULL clause.
  ExprPtr finish_json_constructor(Function f, JsonConstructor kind);
  ExprPtr finish_trim(SpecialCall special, ExprPtr chars);
  ExprPtr finish_substring(SpecialCall special, ExprPtr operand);
  ExprPtr finish_overlay(SpecialCall special, ExprPtr operand);
  // The argument list after "(" (and DISTINCT|ALL), up to what follows the
  // last argument.
  bool parse_arguments(Function& f);
  // The index of the `->` that follows a lambda's parameters starting here,
  // or 0. Parameters: a name, or a parenthesised list of names; with
  // Snowflake's types, a name and a type or a list of those. The scan is
  // bounded, as parameter lists are short.
  std::size_t lambda_arrow_at() const;
  ExprPtr parse_lambda_if_any();
  ExprPtr finish_lambda(Lambda lambda);
  ExprPtr finish_call(Function f);
  NullTreatment parse_null_treatment();
  // ORDER BY item, ... (the ORDER keyword is next).
  bool parse_order_by(std::vector<OrderItem>& out);
  bool parse_window_spec(WindowSpec& spec);
  bool parse_frame_bound(FrameBound& bound);

  // ---- nested queries (parse_queries.cpp) ----

  // [WITH ctes] term {set-op term} [ORDER BY] [LIMIT] [OFFSET]
  SelectPtr parse_query();
  // One SELECT without ORDER BY and what follows it, or a VALUES list.
  bool parse_query_term(Select& q);
  // VALUES (..), (..) (the VALUES keyword is next).
  bool parse_values(Select& q);
  // name, ... ) after the opening parenthesis.
  bool parse_name_list(std::vector<Ident>& out);
  // [AS] name; absent when the next token cannot be an alias.
  bool parse_alias(std::optional<Ident>& alias);
  // A table, (query) or (VALUES ..), or a table function, each with its
  // alias and, where the source takes them, the alias's column names.
  bool parse_table_factor(TableFactor& table);
  // Consumes the words of a join up to JOIN and records its kind; false when
  // no join follows (or, with the failure recorded, when a join of another
  // dialect does).
  bool parse_join_kind(Join& join);

  std::string_view text_;
  Dialect dialect_;
  const DialectInfo& d_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  bool failed_ = false;
  bool pending_angle_ = false;  // half of a >> token closed one type argument list
  std::size_t type_depth_ = 0;
  ParseError error_;
};

}  // namespace tarvex::sql::detail

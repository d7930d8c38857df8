// The operator table: every infix and prefix operator with its spelling, the
// node it builds, its binding power and the dialects that have it. The
// tokenizer, the parser and the printer all read these rows, so an operator
// is added in one place.
//
// Binding powers follow each engine's manual; a higher power binds tighter,
// and every infix operator associates to the left. Where one spelling means
// different things, or binds differently, in different dialects, it has one
// row per meaning: `^` is power in PostgreSQL and DuckDB (above `*`) and
// bitwise XOR in Databricks and T-SQL; `&` sits with PostgreSQL's "other
// operators" (below `+`), on its own level in Databricks and beside `+` in
// T-SQL.
#pragma once

#include <cstdint>
#include <string_view>

#include "sql/ast.hpp"
#include "sql/dialect.hpp"
#include "sql/power.hpp"

namespace tarvex::sql {

struct InfixOperator {
  std::string_view spelling;  // a symbol, or an upper-case keyword
  BinaryOp op;
  std::uint8_t power;
  Dialects dialects;
};

struct PrefixOperator {
  std::string_view spelling;
  UnaryOp op;
  std::uint8_t power;  // the power its operand is parsed with
  Dialects dialects;
};

// The infix operator that `spelling` (a symbol, or a keyword compared without
// case) is in the dialect, or null.
const InfixOperator* find_infix(std::string_view spelling, bool keyword, Dialect dialect);
const PrefixOperator* find_prefix(std::string_view spelling, bool keyword, Dialect dialect);

// The printed spelling of an operator ("AND", "->>").
std::string_view spelling(BinaryOp op);
std::string_view spelling(UnaryOp op);

// The binding power of an operator in the dialect; for an operator that the
// dialect lacks (a tree built elsewhere), its power where it exists.
std::uint8_t power_of(BinaryOp op, Dialect dialect);
std::uint8_t power_of(UnaryOp op, Dialect dialect);

// Whether a symbol is one that the dialect's tokenizer reads: every operator
// spelling of the tables above plus the punctuation of the grammar.
// `longest_symbol` gives the length of the longest one at the start of the
// text (0 for none).
std::size_t longest_symbol(std::string_view text, Dialect dialect);

}  // namespace tarvex::sql

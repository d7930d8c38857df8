// The SQL expression parser: precedence climbing over the token list, with
// the dialect's grammar taken from its `DialectInfo` row.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "sql/ast.hpp"
#include "sql/dialect.hpp"

namespace tarvex::sql {

// Every recursive entry into expression parsing counts one level; a text that
// needs more levels fails with "sql parser error: recursion limit exceeded".
// A name inside 49 pairs of parentheses parses, inside 50 it does not.
inline constexpr std::size_t kMaxNesting = 50;

// Parses the whole text as exactly one expression.
//
// The error is the complete message:
//   "sql parser error: {description}" for a tokenizer or parser failure, the
//     description reading "Expected: {what}, found: {token}" with
//     " at Line: {l}, Column: {c}" when the token has a position (EOF has
//     none), or "recursion limit exceeded";
//   "unexpected trailing input starting at `{token}`; expected a single
//     expression" when a token other than white space or a comment follows the
//     expression.
std::expected<ExprPtr, std::string> parse_expression(std::string_view text, Dialect dialect);

}  // namespace tarvex::sql

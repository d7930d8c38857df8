// The SQL expression parser: precedence climbing over the token list, with
// the dialect's grammar taken from its `DialectInfo` row.
//
// Grammar, loosest binding first:
//   OR; XOR; AND; NOT; IS [NOT] NULL|TRUE|FALSE|UNKNOWN, IS [NOT] DISTINCT
//   FROM; = <> != < <= > >=; [NOT] BETWEEN .. AND .., [NOT] IN (list),
//   [NOT] IN (SELECT ..), [NOT] LIKE|ILIKE .. [ESCAPE ..]; ||; + -; * / %;
//   AT TIME ZONE; unary + -; x::type and x[i].
// Operands: numbers (1, 1.5, .5, 1e10), strings ('' doubling; backslash
// escapes where the dialect has them; E'..', N'..'; "..." in Databricks),
// TRUE, FALSE, NULL, DATE|TIME|TIMESTAMP '..', INTERVAL '7' DAY and
// INTERVAL '7 days', CURRENT_DATE and its kin (calls without parentheses),
// names (unquoted, quoted per dialect, compound a.b.c),
// CASE with or without operand, CAST and TRY_CAST (x AS type),
// EXTRACT(field FROM x), EXISTS (SELECT ..), (SELECT ..), (x), (a, b), and
// calls: f(), f(*), f(t.*), DISTINCT / ALL, name => value, ORDER BY and
// IGNORE|RESPECT NULLS inside the list, WITHIN GROUP (ORDER BY ..),
// FILTER (WHERE ..), IGNORE|RESPECT NULLS, OVER name and OVER (PARTITION BY ..
// ORDER BY .. ROWS|RANGE|GROUPS frame).
// Subqueries: SELECT [DISTINCT] [TOP (n)] items [AS alias] FROM tables and
// derived tables with aliases and JOIN .. ON | USING, WHERE, GROUP BY,
// HAVING, ORDER BY, LIMIT, OFFSET.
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

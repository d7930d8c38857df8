// The SQL expression parser: precedence climbing over the token list, with
// the dialect's grammar taken from its `DialectInfo` row and its operators
// and binding powers from the operator table (operators.hpp).
//
// Grammar, loosest binding first (the order of the middle levels differs by
// dialect as each engine's manual has it):
//   OR; XOR; AND; NOT; IS [NOT] NULL|TRUE|FALSE|UNKNOWN, IS [NOT] DISTINCT
//   FROM, ISNULL, NOTNULL; comparisons, with ANY|SOME|ALL (..); [NOT]
//   BETWEEN [SYMMETRIC], [NOT] IN (list | query), [NOT] LIKE|ILIKE|SIMILAR
//   TO|RLIKE|REGEXP|GLOB [ANY|ALL (..)] [ESCAPE ..]; the other operators of
//   the table (||, JSON access, bitwise, pattern); + -; * / % // DIV; ^ **;
//   AT TIME ZONE; COLLATE; prefix operators; postfix x::type, x[i], x[a:b],
//   (x).field, x:path.key[0].
// Operands: numbers (1, 1.5, .5, 1e10, 1_000, 0x1F where read), strings (''
// doubling; backslash escapes where the dialect has them; E'..', N'..',
// r'..', X'..', B'..', U&'..', $$..$$, $tag$..$tag$ as the dialect reads
// them), TRUE, FALSE, NULL, typed literals (DATE '..', TIMESTAMP WITH TIME
// ZONE '..'), INTERVAL '7' DAY and INTERVAL '7 days', CURRENT_DATE and its
// kin (calls without parentheses), names (unquoted, quoted per dialect,
// compound a.b.c), CASE with or without operand, CAST and TRY_CAST (x AS
// type, nested types included), EXTRACT(field FROM x), TRIM/SUBSTRING/
// POSITION/OVERLAY with keyword-separated arguments, EXISTS (query),
// (query), (x), (a, b), ARRAY[..], [..], {'k': v}, and calls: f(), f(*),
// f(t.*), DISTINCT / ALL, name => value and name := value, lambdas as
// arguments, ORDER BY and IGNORE|RESPECT NULLS inside the list, WITHIN GROUP
// (ORDER BY ..), FILTER (WHERE ..), IGNORE|RESPECT NULLS, OVER name and OVER
// (PARTITION BY .. ORDER BY .. ROWS|RANGE|GROUPS frame).
// Nested queries: [WITH ..] SELECT [DISTINCT] [TOP (n)] items [AS alias]
// FROM tables and derived tables with aliases and JOIN .. ON | USING, WHERE,
// GROUP BY, HAVING, or VALUES (..), ..; then UNION|INTERSECT|EXCEPT|MINUS
// [ALL|DISTINCT] operands; then ORDER BY, LIMIT, OFFSET.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "sql/ast.hpp"
#include "sql/dialect.hpp"
#include "sql/parse_error.hpp"

namespace tarvex::sql {

// Every recursive entry into expression parsing counts one level; a text that
// needs more levels fails with the description "recursion limit exceeded".
// A name inside 49 pairs of parentheses parses, inside 50 it does not.
inline constexpr std::size_t kMaxNesting = 50;

// Parses the whole text as exactly one expression.
//
// The error (parse_error.hpp) is a Syntax error for a tokenizer or parser
// failure, its description reading "Expected: {what}, found: {token}" (with
// the token's position; EOF has none) or "recursion limit exceeded"; or a
// TrailingInput error when a token other than white space or a comment follows
// the expression.
[[nodiscard]] std::expected<ExprPtr, ParseError> parse_expression(std::string_view text, Dialect dialect);

}  // namespace tarvex::sql

// A SQL text that could not be read, as a value: what went wrong and where.
// The tokenizer and the parser return it; it becomes text only where it
// leaves the SQL engine's callers (a plan error's message), through
// parse_error_message, the one place that writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvex::sql {

enum class ParseErrorKind : std::uint8_t {
  Syntax,         // the tokenizer or the parser refused the text
  TrailingInput,  // one whole expression was read, and more followed it
};

struct ParseError {
  ParseErrorKind kind = ParseErrorKind::Syntax;
  // Syntax: "Expected: {what}, found: {token}", "recursion limit exceeded" or
  // the tokenizer's description ("Unterminated string literal", ...).
  // TrailingInput: the first token after the expression, as written.
  std::string description;
  // 1-based line and column (in characters) of the offending token; 0 when
  // the failure has no position (the end of the text, the nesting limit).
  std::size_t line = 0;
  std::size_t column = 0;
};

// The message the error carries out of the engine:
//   Syntax: "sql parser error: {description}", with " at Line: {l}, Column: {c}"
//     when the error has a position;
//   TrailingInput: "unexpected trailing input starting at `{token}`; expected a
//     single expression".
[[nodiscard]] std::string parse_error_message(const ParseError& error);

}  // namespace tarvex::sql

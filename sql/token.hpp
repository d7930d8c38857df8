// The SQL tokenizer: one pass over an expression text into a token list.
//
// Tokens are views into the text (no copies); string literals and quoted names
// keep their raw form here and are decoded by the parser, which owns the tree's
// texts. White space and comments are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ascii.hpp"
#include "core/text/lifetime.hpp"
#include "sql/dialect.hpp"
#include "sql/parse_error.hpp"

namespace tarvex::sql {

enum class TokenKind : std::uint8_t {
  Eof,
  Word,        // an unquoted name or keyword: letters (any non-ASCII byte counts), digits, _, $
  QuotedName,  // "x", `x` or [x], as the dialect allows
  String,      // '...', E'...', N'...', r'...', X'..', B'..', U&'..', $$...$$, $tag$...$tag$, or "..."
               // where double quotes delimit strings
  Number,      // 1, 1.5, .5, 1e10, 1.5E-3, 1_000, 0x1F
  Symbol,      // an operator or punctuation of the dialect (operators.hpp)
};

struct Token {
  TokenKind kind = TokenKind::Eof;
  // The token's bytes as written, quotes and prefix included; empty for Eof.
  std::string_view text;
  // Byte offset of the token's first byte in the text. Eof has no position.
  std::size_t offset = 0;

  // For String: the prefix letter in upper case (0, E, N, R, X, B, U for U&),
  // or $ for a dollar-quoted string; the quote character is the first byte
  // after the prefix.
  char prefix = 0;

  bool is_symbol(std::string_view s) const { return kind == TokenKind::Symbol && text == s; }
  // Case-insensitive keyword test for an unquoted word; `upper` is upper case.
  bool is_keyword(std::string_view upper) const;
};

// Tokenizes the whole text. The list always ends with one Eof token. A failure
// is a syntax error with its position.
[[nodiscard]] std::expected<std::vector<Token>, ParseError> tokenize(std::string_view text TARVEX_LIFETIME_BOUND,
                                                                     Dialect dialect);

// The token as the trailing-input message shows it: its text as written, or
// EOF.
std::string_view token_display(const Token& token);

// 1-based line and column (in characters) of a byte offset in the text;
// computed on demand, for error messages only.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};
Position position_of(std::string_view text, std::size_t offset);

}  // namespace tarvex::sql

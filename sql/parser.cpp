#include "sql/parser.hpp"

#include "sql/parser_internal.hpp"

namespace tarvex::sql {

namespace detail {

std::string upper(std::string_view w) {
  std::string out(w);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

std::expected<ExprPtr, ParseError> Parser::run() {
  ExprPtr e = parse_expr(kNone);
  if (!e) return std::unexpected(std::move(error_));
  if (peek().kind != TokenKind::Eof) {
    Position p = position_of(text_, peek().offset);
    return std::unexpected(
        ParseError{ParseErrorKind::TrailingInput, std::string(token_display(peek())), p.line, p.column});
  }
  return e;
}

bool Parser::fail(std::string_view what) {
  if (!failed_) {
    failed_ = true;
    const Token& t = peek();
    std::string& description = error_.description;
    description = "Expected: ";
    description += what;
    description += ", found: ";
    description += token_display(t);
    if (t.kind != TokenKind::Eof) {
      Position p = position_of(text_, t.offset);
      error_.line = p.line;
      error_.column = p.column;
    }
  }
  return false;
}

Ident Parser::ident_of(const Token& t) const {
  Ident id;
  if (t.kind == TokenKind::String) {
    // A string standing for a name (a struct key, an EXTRACT field): the
    // whole token as written, prefix and quotes included, so that it prints
    // back as the one string token it was (E'..', X'..', $$..$$ and the
    // dialect's escapes are the dialect's to resolve).
    id.quote = Quote::Single;
    id.value = std::string(t.text);
    return id;
  }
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

}  // namespace detail

std::expected<ExprPtr, ParseError> parse_expression(std::string_view text, Dialect dialect) {
  auto tokens = tokenize(text, dialect);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  return detail::Parser(text, dialect, std::move(*tokens)).run();
}

}  // namespace tarvex::sql

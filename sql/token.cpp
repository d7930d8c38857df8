#include "sql/token.hpp"

namespace tarvex::sql {

namespace {

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Every non-ASCII byte belongs to a word, so a UTF-8 sequence is never split
// and names in any script are words.
bool is_word_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool is_word_part(unsigned char c) { return is_word_start(c) || is_digit(c) || c == '$'; }

std::string with_position(std::string description, std::string_view text, std::size_t offset) {
  Position pos = position_of(text, offset);
  description += " at Line: ";
  description += std::to_string(pos.line);
  description += ", Column: ";
  description += std::to_string(pos.column);
  return description;
}

class Tokenizer {
 public:
  Tokenizer(std::string_view text, const DialectInfo& dialect) : text_(text), d_(dialect) {}

  std::expected<std::vector<Token>, std::string> run() {
    std::vector<Token> tokens;
    // Most tokens are a few bytes; a rough guess saves the early regrowths.
    tokens.reserve(text_.size() / 4 + 2);
    while (true) {
      if (auto failure = skip_blank()) return std::unexpected(std::move(*failure));
      if (i_ >= text_.size()) break;
      Token t;
      t.offset = i_;
      if (auto failure = next(t)) return std::unexpected(std::move(*failure));
      t.text = text_.substr(t.offset, i_ - t.offset);
      tokens.push_back(t);
    }
    tokens.push_back(Token{});
    return tokens;
  }

 private:
  unsigned char at(std::size_t k) const { return k < text_.size() ? static_cast<unsigned char>(text_[k]) : 0; }

  std::optional<std::string> skip_blank() {
    while (i_ < text_.size()) {
      unsigned char c = at(i_);
      if (is_space(c)) {
        ++i_;
      } else if (c == '-' && at(i_ + 1) == '-') {
        while (i_ < text_.size() && text_[i_] != '\n') ++i_;
      } else if (c == '/' && at(i_ + 1) == '*') {
        // Block comments nest, as in every supported dialect.
        std::size_t start = i_;
        std::size_t depth = 0;
        while (true) {
          if (i_ >= text_.size()) return with_position("Unterminated block comment", text_, start);
          if (text_[i_] == '/' && at(i_ + 1) == '*') {
            ++depth;
            i_ += 2;
          } else if (text_[i_] == '*' && at(i_ + 1) == '/') {
            i_ += 2;
            if (--depth == 0) break;
          } else {
            ++i_;
          }
        }
      } else {
        break;
      }
    }
    return std::nullopt;
  }

  // Reads a quoted run from the opening quote at i_ to its closing quote; a
  // doubled closing quote stands for itself, and with `backslash` a backslash
  // takes the next byte along.
  bool skip_quoted(char close, bool backslash) {
    ++i_;
    while (i_ < text_.size()) {
      char c = text_[i_];
      if (backslash && c == '\\') {
        i_ += 2;
        continue;
      }
      if (c == close) {
        if (at(i_ + 1) == static_cast<unsigned char>(close)) {
          i_ += 2;
          continue;
        }
        ++i_;
        return true;
      }
      ++i_;
    }
    i_ = text_.size();
    return false;
  }

  std::optional<std::string> string_literal(Token& t, char quote, bool backslash) {
    t.kind = TokenKind::String;
    std::size_t start = t.offset;
    if (!skip_quoted(quote, backslash)) return with_position("Unterminated string literal", text_, start);
    return std::nullopt;
  }

  std::optional<std::string> quoted_name(Token& t, char close) {
    t.kind = TokenKind::QuotedName;
    if (!skip_quoted(close, false)) return with_position("Unterminated quoted identifier", text_, t.offset);
    return std::nullopt;
  }

  std::optional<std::string> next(Token& t) {
    unsigned char c = at(i_);
    unsigned char c1 = at(i_ + 1);
    // Prefixed strings: E'..' and N'..'.
    if (c1 == '\'' && ((d_.escape_strings && (c == 'E' || c == 'e')) || (d_.national_strings && (c == 'N' || c == 'n')))) {
      t.prefix = static_cast<char>(c & ~0x20);
      ++i_;
      return string_literal(t, '\'', t.prefix == 'E');
    }
    if (is_word_start(c)) {
      t.kind = TokenKind::Word;
      while (i_ < text_.size() && is_word_part(at(i_))) ++i_;
      return std::nullopt;
    }
    if (is_digit(c) || (c == '.' && is_digit(c1))) {
      t.kind = TokenKind::Number;
      while (is_digit(at(i_))) ++i_;
      if (at(i_) == '.') {
        ++i_;
        while (is_digit(at(i_))) ++i_;
      }
      unsigned char e = at(i_);
      if (e == 'e' || e == 'E') {
        std::size_t k = i_ + 1;
        if (at(k) == '+' || at(k) == '-') ++k;
        if (is_digit(at(k))) {
          i_ = k;
          while (is_digit(at(i_))) ++i_;
        }
      }
      return std::nullopt;
    }
    switch (c) {
      case '\'':
        return string_literal(t, '\'', d_.backslash_escapes);
      case '"':
        if (d_.double_quote_names) return quoted_name(t, '"');
        return string_literal(t, '"', d_.backslash_escapes);
      case '`':
        if (d_.backtick_names) return quoted_name(t, '`');
        break;
      case '[':
        if (d_.bracket_names) return quoted_name(t, ']');
        t.kind = TokenKind::Symbol;
        ++i_;
        return std::nullopt;
      case ']':
        if (d_.bracket_names) break;
        [[fallthrough]];
      case '(':
      case ')':
      case ',':
      case '.':
      case ';':
      case '*':
      case '+':
      case '-':
      case '/':
      case '%':
        t.kind = TokenKind::Symbol;
        ++i_;
        return std::nullopt;
      case '=':
        t.kind = TokenKind::Symbol;
        i_ += (c1 == '>') ? 2 : 1;
        return std::nullopt;
      case '<':
        t.kind = TokenKind::Symbol;
        i_ += (c1 == '=' || c1 == '>') ? 2 : 1;
        return std::nullopt;
      case '>':
        t.kind = TokenKind::Symbol;
        i_ += (c1 == '=') ? 2 : 1;
        return std::nullopt;
      case '!':
        if (c1 != '=') break;
        t.kind = TokenKind::Symbol;
        i_ += 2;
        return std::nullopt;
      case '|':
        if (c1 != '|') break;
        t.kind = TokenKind::Symbol;
        i_ += 2;
        return std::nullopt;
      case ':':
        if (c1 != ':') break;
        t.kind = TokenKind::Symbol;
        i_ += 2;
        return std::nullopt;
      default:
        break;
    }
    std::string description = "Unexpected character `";
    description.push_back(static_cast<char>(c));
    description += '`';
    return with_position(std::move(description), text_, i_);
  }

  std::string_view text_;
  const DialectInfo& d_;
  std::size_t i_ = 0;
};

}  // namespace

bool equals_keyword(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

bool Token::is_keyword(std::string_view upper) const {
  return kind == TokenKind::Word && equals_keyword(text, upper);
}

Position position_of(std::string_view text, std::size_t offset) {
  Position pos;
  if (offset > text.size()) offset = text.size();
  for (std::size_t i = 0; i < offset; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++pos.line;
      pos.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++pos.column;
    }
  }
  return pos;
}

std::string_view token_display(const Token& token) {
  if (token.kind == TokenKind::Eof) return "EOF";
  return token.text;
}

std::expected<std::vector<Token>, std::string> tokenize(std::string_view text, Dialect dialect) {
  return Tokenizer(text, dialect_info(dialect)).run();
}

}  // namespace tarvex::sql

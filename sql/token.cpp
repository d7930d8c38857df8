#include "sql/token.hpp"

#include "core/text/ascii.hpp"
#include "core/text/decimal.hpp"
#include "core/text/text.hpp"
#include "sql/operators.hpp"

namespace tarvex::sql {

namespace {

// Every non-ASCII byte belongs to a word, so a UTF-8 sequence is never split
// and names in any script are words.
bool is_word_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool is_word_part(unsigned char c) {
  return is_word_start(c) || is_digit(c) || c == '$';
}

[[nodiscard]] ParseError with_position(std::string description, std::string_view text, std::size_t offset) {
  Position pos = position_of(text, offset);
  return ParseError{ParseErrorKind::Syntax, std::move(description), pos.line, pos.column};
}

class Tokenizer {
 public:
  Tokenizer(std::string_view text, Dialect dialect) : text_(text), d_(dialect_info(dialect)), dialect_(dialect) {}

  [[nodiscard]] std::expected<std::vector<Token>, ParseError> run() {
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

  [[nodiscard]] std::optional<ParseError> skip_blank() {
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
  // doubled closing quote stands for itself (unless `raw`), and with
  // `backslash` a backslash takes the next byte along.
  bool skip_quoted(char close, bool backslash, bool raw = false) {
    ++i_;
    while (i_ < text_.size()) {
      char c = text_[i_];
      if (backslash && c == '\\') {
        i_ += 2;
        continue;
      }
      if (c == close) {
        if (!raw && at(i_ + 1) == static_cast<unsigned char>(close)) {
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

  [[nodiscard]] std::optional<ParseError> string_literal(Token& t, char quote, bool backslash, bool raw = false) {
    t.kind = TokenKind::String;
    std::size_t start = t.offset;
    if (!skip_quoted(quote, backslash, raw)) return with_position("Unterminated string literal", text_, start);
    return std::nullopt;
  }

  [[nodiscard]] std::optional<ParseError> quoted_name(Token& t, char close) {
    t.kind = TokenKind::QuotedName;
    if (!skip_quoted(close, false)) return with_position("Unterminated quoted identifier", text_, t.offset);
    return std::nullopt;
  }

  // $$...$$ or $tag$...$tag$, from the first $ at i_.
  [[nodiscard]] std::optional<ParseError> dollar_string(Token& t) {
    std::size_t tag_end = i_ + 1;
    while (tag_end < text_.size() && text_[tag_end] != '$') ++tag_end;
    std::string_view delimiter = text_.substr(i_, tag_end + 1 - i_);
    std::size_t close = text_.find(delimiter, tag_end + 1);
    if (close == std::string_view::npos) return with_position("Unterminated dollar-quoted string", text_, t.offset);
    t.kind = TokenKind::String;
    t.prefix = '$';
    i_ = close + delimiter.size();
    return std::nullopt;
  }

  // A tag is a name that does not start with a digit (and holds no $).
  bool at_dollar_quote() const {
    if (at(i_ + 1) == '$') return d_.dollar_strings;
    if (!d_.dollar_tags || !is_word_start(at(i_ + 1))) return false;
    std::size_t k = i_ + 1;
    while (k < text_.size() && is_word_part(at(k)) && at(k) != '$') ++k;
    return at(k) == '$';
  }

  // The letter prefixes of string literals that the dialect reads.
  char string_prefix(unsigned char c, unsigned char c1) const {
    char upper = static_cast<char>(c & ~0x20);
    if (c1 == '\'') {
      if (upper == 'E' && d_.escape_strings) return 'E';
      if (upper == 'N' && d_.national_strings) return 'N';
      if (upper == 'X' && d_.hex_strings) return 'X';
      if (upper == 'B' && d_.bit_strings) return 'B';
    }
    if (upper == 'R' && d_.raw_strings && (c1 == '\'' || c1 == '"')) return 'R';
    if (upper == 'U' && d_.unicode_strings && c1 == '&' && at(i_ + 2) == '\'') return 'U';
    return 0;
  }

  void number(Token& t) {
    t.kind = TokenKind::Number;
    unsigned char c1 = at(i_ + 1) | 0x20;
    if (d_.hex_numbers && at(i_) == '0' && (c1 == 'x' || (d_.digit_separators && (c1 == 'o' || c1 == 'b')))) {
      i_ += 2;
      while (is_word_part(at(i_)) && at(i_) < 0x80 && at(i_) != '$') ++i_;
      return;
    }
    auto digits = [&] {
      while (is_digit(at(i_)) || (d_.digit_separators && at(i_) == '_' && is_digit(at(i_ + 1)))) ++i_;
    };
    digits();
    bool integral = true;
    if (at(i_) == '.') {
      integral = false;
      ++i_;
      digits();
    }
    unsigned char e = at(i_);
    if (e == 'e' || e == 'E') {
      std::size_t k = i_ + 1;
      if (at(k) == '+' || at(k) == '-') ++k;
      if (is_digit(at(k))) {
        integral = false;
        i_ = k;
        digits();
      }
    }
    if (d_.number_suffixes) i_ += type_suffix(integral);
  }

  // The length of the type letters that end a number here (BD, D, F, and
  // for integers L, S, Y), or 0; letters that run on into a word are none.
  std::size_t type_suffix(bool integral) const {
    const unsigned char a = at(i_) & 0xDF;
    const unsigned char b = at(i_ + 1) & 0xDF;
    std::size_t n = 0;
    if (a == 'B' && b == 'D') {
      n = 2;
    } else if (a == 'D' || a == 'F' || (integral && (a == 'L' || a == 'S' || a == 'Y'))) {
      n = 1;
    }
    return n != 0 && !is_word_part(at(i_ + n)) ? n : 0;
  }

  [[nodiscard]] std::optional<ParseError> next(Token& t) {
    unsigned char c = at(i_);
    unsigned char c1 = at(i_ + 1);
    if (char prefix = string_prefix(c, c1)) {
      t.prefix = prefix;
      i_ += prefix == 'U' ? 2 : 1;
      char quote = static_cast<char>(at(i_));
      return string_literal(t, quote, prefix == 'E', prefix == 'R');
    }
    if (is_word_start(c)) {
      t.kind = TokenKind::Word;
      while (i_ < text_.size() && is_word_part(at(i_))) ++i_;
      return std::nullopt;
    }
    if (is_digit(c) || (c == '.' && is_digit(c1))) {
      number(t);
      return std::nullopt;
    }
    switch (c) {
      case '\'': return string_literal(t, '\'', d_.backslash_escapes);
      case '"':
        if (d_.double_quote_names) return quoted_name(t, '"');
        return string_literal(t, '"', d_.backslash_escapes);
      case '`':
        if (d_.backtick_names) return quoted_name(t, '`');
        break;
      case '[':
        if (d_.bracket_names) return quoted_name(t, ']');
        break;
      case '$':
        if (at_dollar_quote()) return dollar_string(t);
        break;
      default: break;
    }
    if (std::size_t n = longest_symbol(text_.substr(i_), dialect_)) {
      t.kind = TokenKind::Symbol;
      i_ += n;
      return std::nullopt;
    }
    std::string description = "Unexpected character `";
    description.push_back(static_cast<char>(c));
    description += '`';
    return with_position(std::move(description), text_, i_);
  }

  std::string_view text_;
  const DialectInfo& d_;
  Dialect dialect_;
  std::size_t i_ = 0;
};

}  // namespace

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

std::expected<std::vector<Token>, ParseError> tokenize(std::string_view text, Dialect dialect) {
  return Tokenizer(text, dialect).run();
}

}  // namespace tarvex::sql

#include "sql/operators.hpp"

#include <array>

#include "sql/token.hpp"

namespace tarvex::sql {

namespace {

using namespace power;

constexpr Dialects kPgDuck = kPg | kDuck;

constexpr InfixOperator kInfix[] = {
    {"OR", BinaryOp::Or, kOr, kEvery},
    {"XOR", BinaryOp::Xor, kXor, kEvery},
    {"AND", BinaryOp::And, kAnd, kEvery},
    {"=", BinaryOp::Eq, kCompare, kEvery},
    {"==", BinaryOp::DoubleEq, kCompare, kDuck | kDbx},
    {"<>", BinaryOp::NotEq, kCompare, kEvery},
    {"!=", BinaryOp::BangEq, kCompare, kEvery},
    {"<", BinaryOp::Lt, kCompare, kEvery},
    {"<=", BinaryOp::LtEq, kCompare, kEvery},
    {">", BinaryOp::Gt, kCompare, kEvery},
    {">=", BinaryOp::GtEq, kCompare, kEvery},
    {"<=>", BinaryOp::NullSafeEq, kCompare, kDbx},
    {"||", BinaryOp::Concat, kOther, kPgDuck},
    {"||", BinaryOp::Concat, kAdd, kDbx | kSnow},
    {"+", BinaryOp::Plus, kAdd, kEvery},
    {"-", BinaryOp::Minus, kAdd, kEvery},
    {"*", BinaryOp::Multiply, kMultiply, kEvery},
    {"/", BinaryOp::Divide, kMultiply, kEvery},
    {"%", BinaryOp::Modulo, kMultiply, kEvery},
    {"//", BinaryOp::IntDivide, kMultiply, kDuck},
    {"DIV", BinaryOp::Div, kMultiply, kDbx},
    {"^", BinaryOp::Power, kPower, kPgDuck},
    {"**", BinaryOp::PowerStars, kPower, kDuck},
    {"&", BinaryOp::BitAnd, kOther, kPgDuck},
    {"&", BinaryOp::BitAnd, kSparkBitAnd, kDbx},
    {"&", BinaryOp::BitAnd, kAdd, kTsql},
    {"|", BinaryOp::BitOr, kOther, kPgDuck},
    {"|", BinaryOp::BitOr, kSparkBitOr, kDbx},
    {"|", BinaryOp::BitOr, kAdd, kTsql},
    {"^", BinaryOp::BitXor, kSparkBitXor, kDbx},
    {"^", BinaryOp::BitXor, kAdd, kTsql},
    {"#", BinaryOp::BitXorHash, kOther, kPg},
    {"<<", BinaryOp::ShiftLeft, kOther, kPgDuck},
    {"<<", BinaryOp::ShiftLeft, kSparkShift, kDbx},
    {"<<", BinaryOp::ShiftLeft, kAdd, kTsql},
    {">>", BinaryOp::ShiftRight, kOther, kPgDuck},
    {">>", BinaryOp::ShiftRight, kSparkShift, kDbx},
    {">>", BinaryOp::ShiftRight, kAdd, kTsql},
    {"->", BinaryOp::Arrow, kOther, kPgDuck},
    {"->>", BinaryOp::LongArrow, kOther, kPgDuck},
    {"#>", BinaryOp::HashArrow, kOther, kPg},
    {"#>>", BinaryOp::HashLongArrow, kOther, kPg},
    {"@>", BinaryOp::Contains, kOther, kPgDuck},
    {"<@", BinaryOp::ContainedBy, kOther, kPgDuck},
    {"?", BinaryOp::HasKey, kOther, kPg},
    {"?|", BinaryOp::HasAnyKey, kOther, kPg},
    {"?&", BinaryOp::HasAllKeys, kOther, kPg},
    {"&&", BinaryOp::Overlaps, kOther, kPgDuck},
    {"~", BinaryOp::Regex, kOther, kPgDuck},
    {"~*", BinaryOp::RegexI, kOther, kPgDuck},
    {"!~", BinaryOp::NotRegex, kOther, kPgDuck},
    {"!~*", BinaryOp::NotRegexI, kOther, kPgDuck},
    {"~~", BinaryOp::LikeOp, kOther, kPgDuck},
    {"!~~", BinaryOp::NotLikeOp, kOther, kPgDuck},
    {"^@", BinaryOp::StartsWith, kOther, kPgDuck},
};

constexpr PrefixOperator kPrefix[] = {
    {"+", UnaryOp::Plus, kUnary, kEvery},
    {"-", UnaryOp::Minus, kUnary, kEvery},
    {"NOT", UnaryOp::Not, kNot, kEvery},
    {"~", UnaryOp::BitNot, kOther, kPgDuck},
    {"~", UnaryOp::BitNot, kUnary, kDbx | kTsql},
    {"|/", UnaryOp::SquareRoot, kOther, kPg},
    {"||/", UnaryOp::CubeRoot, kOther, kPg},
    {"@", UnaryOp::Abs, kOther, kPg},
};

// Punctuation of the grammar, beside the operators.
struct Punctuation {
  std::string_view spelling;
  Dialects dialects;
};
constexpr Punctuation kPunctuation[] = {
    {"(", kEvery}, {")", kEvery}, {",", kEvery}, {".", kEvery}, {";", kEvery},
    {"[", kEvery}, {"]", kEvery},  // the tokenizer reads [x] as a name where the dialect quotes so
    // Read everywhere, so that where the dialect lacks them the refusal names them.
    {"::", kEvery}, {"||", kTsql},
    {"=>", kEvery},
    {":=", kPgDuck},
    {":", kDuck | kPg | kDbx | kSnow},  // slices and paths; the parser decides where
    {"->", kDbx | kSnow},               // lambdas
    {"{", kDuck | kSnow}, {"}", kDuck | kSnow},
};

bool matches(std::string_view spelling, std::string_view text, bool keyword) {
  return keyword ? equals_keyword(text, spelling) : spelling == text;
}

bool is_keyword_spelling(std::string_view s) { return !s.empty() && s.front() >= 'A' && s.front() <= 'Z'; }

}  // namespace

const InfixOperator* find_infix(std::string_view spelling_text, bool keyword, Dialect dialect) {
  for (const InfixOperator& row : kInfix) {
    if (has(row.dialects, dialect) && is_keyword_spelling(row.spelling) == keyword &&
        matches(row.spelling, spelling_text, keyword)) {
      return &row;
    }
  }
  return nullptr;
}

const PrefixOperator* find_prefix(std::string_view spelling_text, bool keyword, Dialect dialect) {
  for (const PrefixOperator& row : kPrefix) {
    if (has(row.dialects, dialect) && is_keyword_spelling(row.spelling) == keyword &&
        matches(row.spelling, spelling_text, keyword)) {
      return &row;
    }
  }
  return nullptr;
}

std::string_view spelling(BinaryOp op) {
  for (const InfixOperator& row : kInfix) {
    if (row.op == op) return row.spelling;
  }
  return "?";
}

std::string_view spelling(UnaryOp op) {
  for (const PrefixOperator& row : kPrefix) {
    if (row.op == op) return row.spelling;
  }
  return "?";
}

std::uint8_t power_of(BinaryOp op, Dialect dialect) {
  const InfixOperator* any = nullptr;
  for (const InfixOperator& row : kInfix) {
    if (row.op != op) continue;
    if (has(row.dialects, dialect)) return row.power;
    if (any == nullptr) any = &row;
  }
  return any ? any->power : kAtom;
}

std::uint8_t power_of(UnaryOp op, Dialect dialect) {
  const PrefixOperator* any = nullptr;
  for (const PrefixOperator& row : kPrefix) {
    if (row.op != op) continue;
    if (has(row.dialects, dialect)) return row.power;
    if (any == nullptr) any = &row;
  }
  return any ? any->power : kUnary;
}

std::size_t longest_symbol(std::string_view text, Dialect dialect) {
  std::size_t best = 0;
  auto consider = [&](std::string_view s, Dialects dialects) {
    if (s.size() > best && !is_keyword_spelling(s) && has(dialects, dialect) && text.starts_with(s)) best = s.size();
  };
  for (const InfixOperator& row : kInfix) consider(row.spelling, row.dialects);
  for (const PrefixOperator& row : kPrefix) consider(row.spelling, row.dialects);
  for (const Punctuation& row : kPunctuation) consider(row.spelling, row.dialects);
  return best;
}

}  // namespace tarvex::sql

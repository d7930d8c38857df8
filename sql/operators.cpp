#include "sql/operators.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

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
    // Between two (start, end) pairs only, so it binds to them before anything else.
    {"OVERLAPS", BinaryOp::PeriodOverlaps, kPostfix, kPg},
};

constexpr PrefixOperator kPrefix[] = {
    {"+", UnaryOp::Plus, kUnary, kEvery},         {"-", UnaryOp::Minus, kUnary, kEvery},
    {"NOT", UnaryOp::Not, kNot, kEvery},          {"~", UnaryOp::BitNot, kOther, kPgDuck},
    {"~", UnaryOp::BitNot, kUnary, kDbx | kTsql}, {"|/", UnaryOp::SquareRoot, kOther, kPg},
    {"||/", UnaryOp::CubeRoot, kOther, kPg},      {"@", UnaryOp::Abs, kOther, kPg},
};

// Punctuation of the grammar, beside the operators.
struct Punctuation {
  std::string_view spelling;
  Dialects dialects;
};
constexpr Punctuation kPunctuation[] = {
    {"(", kEvery},
    {")", kEvery},
    {",", kEvery},
    {".", kEvery},
    {";", kEvery},
    {"[", kEvery},
    {"]", kEvery},  // the tokenizer reads [x] as a name where the dialect quotes so
    // Read everywhere, so that where the dialect lacks them the refusal names them.
    {"::", kEvery},
    {"||", kTsql},
    {"=>", kEvery},
    {":=", kPgDuck},
    {":", kEvery},         // slices, paths and JSON_OBJECT's members; the parser decides where
    {"->", kDbx | kSnow},  // lambdas
    {"{", kDuck | kSnow},
    {"}", kDuck | kSnow},
};

constexpr bool is_keyword_spelling(std::string_view s) {
  return !s.empty() && s.front() >= 'A' && s.front() <= 'Z';
}

// The shortest and longest keyword spellings of a table: a word outside that
// range is no keyword operator without looking at the rows.
struct Lengths {
  std::size_t shortest = ~std::size_t{0};
  std::size_t longest = 0;
  constexpr bool holds(std::size_t n) const { return n >= shortest && n <= longest; }
};
template <typename Row, std::size_t N>
constexpr Lengths keyword_lengths(const Row (&rows)[N]) {
  Lengths out;
  for (const Row& row : rows) {
    if (!is_keyword_spelling(row.spelling)) continue;
    out.shortest = std::min(out.shortest, row.spelling.size());
    out.longest = std::max(out.longest, row.spelling.size());
  }
  return out;
}
constexpr Lengths kInfixKeywords = keyword_lengths(kInfix);
constexpr Lengths kPrefixKeywords = keyword_lengths(kPrefix);

constexpr std::size_t kBinaryOps = static_cast<std::size_t>(BinaryOp::PeriodOverlaps) + 1;
constexpr std::size_t kUnaryOps = static_cast<std::size_t>(UnaryOp::Abs) + 1;

// Every operator has a row, so every node prints.
constexpr bool every_op_has_a_row() {
  for (std::size_t op = 0; op < kBinaryOps; ++op) {
    bool found = false;
    for (const InfixOperator& row : kInfix) found = found || static_cast<std::size_t>(row.op) == op;
    if (!found) return false;
  }
  for (std::size_t op = 0; op < kUnaryOps; ++op) {
    bool found = false;
    for (const PrefixOperator& row : kPrefix) found = found || static_cast<std::size_t>(row.op) == op;
    if (!found) return false;
  }
  return true;
}
static_assert(every_op_has_a_row(), "an operator without a row in the operator table");

// The rows above, arranged per dialect for lookups on the hot path: symbols
// by their first byte, longest first; powers and spellings by operator.
struct Symbol {
  std::string_view spelling;
  const InfixOperator* infix = nullptr;
  const PrefixOperator* prefix = nullptr;
};
struct DialectOperators {
  std::array<std::vector<Symbol>, 128> by_first;
  std::array<std::uint8_t, kBinaryOps> binary_power{};
  std::array<std::uint8_t, kUnaryOps> unary_power{};
};

void add_symbol(std::vector<Symbol>& list, std::string_view spelling, const InfixOperator* infix,
                const PrefixOperator* prefix) {
  for (Symbol& s : list) {
    if (s.spelling != spelling) continue;
    if (infix) s.infix = infix;
    if (prefix) s.prefix = prefix;
    return;
  }
  Symbol symbol{spelling, infix, prefix};
  auto at = list.begin();
  while (at != list.end() && at->spelling.size() >= spelling.size()) ++at;
  list.insert(at, symbol);
}

DialectOperators arrange(Dialect dialect) {
  DialectOperators t;
  auto slot = [&t](std::string_view s) -> std::vector<Symbol>& {
    return t.by_first[static_cast<unsigned char>(s.front()) & 0x7F];
  };
  for (const InfixOperator& row : kInfix) {
    std::uint8_t& power = t.binary_power[static_cast<std::size_t>(row.op)];
    if (has(row.dialects, dialect)) {
      power = row.power;
      if (!is_keyword_spelling(row.spelling)) add_symbol(slot(row.spelling), row.spelling, &row, nullptr);
    } else if (power == 0) {
      power = row.power;  // where the dialect lacks it: its power elsewhere
    }
  }
  for (const PrefixOperator& row : kPrefix) {
    std::uint8_t& power = t.unary_power[static_cast<std::size_t>(row.op)];
    if (has(row.dialects, dialect)) {
      power = row.power;
      if (!is_keyword_spelling(row.spelling)) add_symbol(slot(row.spelling), row.spelling, nullptr, &row);
    } else if (power == 0) {
      power = row.power;
    }
  }
  for (const Punctuation& row : kPunctuation) {
    if (has(row.dialects, dialect)) add_symbol(slot(row.spelling), row.spelling, nullptr, nullptr);
  }
  // A dialect's own row wins over another dialect's for the fallback power:
  // fix the ones set from a foreign row before the dialect's own was seen.
  for (const InfixOperator& row : kInfix) {
    if (has(row.dialects, dialect)) t.binary_power[static_cast<std::size_t>(row.op)] = row.power;
  }
  for (const PrefixOperator& row : kPrefix) {
    if (has(row.dialects, dialect)) t.unary_power[static_cast<std::size_t>(row.op)] = row.power;
  }
  return t;
}

const DialectOperators& operators_of(Dialect dialect) {
  static const auto tables = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<DialectOperators, sizeof...(I)>{arrange(kAllDialects[I])...};
  }
  (std::make_index_sequence<kAllDialects.size()>{});
  return tables[static_cast<std::size_t>(dialect)];
}

const std::vector<Symbol>& symbols_from(std::string_view text, Dialect dialect) {
  return operators_of(dialect).by_first[static_cast<unsigned char>(text.front()) & 0x7F];
}

}  // namespace

const InfixOperator* find_infix(std::string_view text, bool keyword, Dialect dialect) {
  if (text.empty()) return nullptr;
  if (keyword) {
    if (!kInfixKeywords.holds(text.size())) return nullptr;
    for (const InfixOperator& row : kInfix) {
      if (is_keyword_spelling(row.spelling) && has(row.dialects, dialect) && equals_keyword(text, row.spelling)) {
        return &row;
      }
    }
    return nullptr;
  }
  if (static_cast<unsigned char>(text.front()) >= 0x80) return nullptr;
  for (const Symbol& s : symbols_from(text, dialect)) {
    if (s.spelling == text) return s.infix;
  }
  return nullptr;
}

const PrefixOperator* find_prefix(std::string_view text, bool keyword, Dialect dialect) {
  if (text.empty()) return nullptr;
  if (keyword) {
    if (!kPrefixKeywords.holds(text.size())) return nullptr;
    for (const PrefixOperator& row : kPrefix) {
      if (is_keyword_spelling(row.spelling) && has(row.dialects, dialect) && equals_keyword(text, row.spelling)) {
        return &row;
      }
    }
    return nullptr;
  }
  if (static_cast<unsigned char>(text.front()) >= 0x80) return nullptr;
  for (const Symbol& s : symbols_from(text, dialect)) {
    if (s.spelling == text) return s.prefix;
  }
  return nullptr;
}

std::string_view spelling(BinaryOp op) {
  static constexpr auto kSpellings = [] {
    std::array<std::string_view, kBinaryOps> out{};
    for (const InfixOperator& row : kInfix) {
      if (out[static_cast<std::size_t>(row.op)].empty()) out[static_cast<std::size_t>(row.op)] = row.spelling;
    }
    return out;
  }();
  return kSpellings[static_cast<std::size_t>(op)];
}

std::string_view spelling(UnaryOp op) {
  static constexpr auto kSpellings = [] {
    std::array<std::string_view, kUnaryOps> out{};
    for (const PrefixOperator& row : kPrefix) {
      if (out[static_cast<std::size_t>(row.op)].empty()) out[static_cast<std::size_t>(row.op)] = row.spelling;
    }
    return out;
  }();
  return kSpellings[static_cast<std::size_t>(op)];
}

std::uint8_t power_of(BinaryOp op, Dialect dialect) {
  return operators_of(dialect).binary_power[static_cast<std::size_t>(op)];
}

std::uint8_t power_of(UnaryOp op, Dialect dialect) {
  return operators_of(dialect).unary_power[static_cast<std::size_t>(op)];
}

std::size_t longest_symbol(std::string_view text, Dialect dialect) {
  if (text.empty() || static_cast<unsigned char>(text.front()) >= 0x80) return 0;
  for (const Symbol& s : symbols_from(text, dialect)) {
    if (text.starts_with(s.spelling)) return s.spelling.size();
  }
  return 0;
}

}  // namespace tarvex::sql

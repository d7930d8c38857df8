// Binding powers of the expression grammar: a higher power binds tighter.
// The powers that differ between dialects are chosen by the operator rows
// (operators.hpp) and the dialect table (dialect.hpp).
#pragma once

#include <cstdint>

namespace tarvex::sql::power {

inline constexpr std::uint8_t kLambda = 1;  // x -> body: the body extends as far as it can
inline constexpr std::uint8_t kOr = 5;
inline constexpr std::uint8_t kXor = 6;
inline constexpr std::uint8_t kAnd = 10;
inline constexpr std::uint8_t kNot = 15;
inline constexpr std::uint8_t kIs = 17;              // IS, ISNULL, NOTNULL in PostgreSQL's order
inline constexpr std::uint8_t kSparkPredicate = 18;  // Databricks: predicates and IS below comparisons
inline constexpr std::uint8_t kCompare = 20;
inline constexpr std::uint8_t kPredicate = 22;  // LIKE, BETWEEN, IN, SIMILAR TO in PostgreSQL's order
inline constexpr std::uint8_t kOther = 24;      // PostgreSQL's and DuckDB's "any other operator"
inline constexpr std::uint8_t kSparkBitOr = 25;
inline constexpr std::uint8_t kSparkBitXor = 26;
inline constexpr std::uint8_t kSparkBitAnd = 27;
inline constexpr std::uint8_t kSparkShift = 28;
inline constexpr std::uint8_t kAdd = 30;
inline constexpr std::uint8_t kMultiply = 40;
inline constexpr std::uint8_t kPower = 42;
inline constexpr std::uint8_t kAtTimeZone = 44;
inline constexpr std::uint8_t kCollate = 46;
inline constexpr std::uint8_t kUnary = 50;
inline constexpr std::uint8_t kPostfix = 60;  // ::, [i], .field, :path
inline constexpr std::uint8_t kAtom = 100;

}  // namespace tarvex::sql::power

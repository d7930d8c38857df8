// The dialect constants and the case row that the SQL and query tests share.
#pragma once

#include "sql/dialect.hpp"

namespace tarvex::testing {

inline constexpr sql::Dialect kDuck = sql::Dialect::DuckDb;
inline constexpr sql::Dialect kPg = sql::Dialect::Postgres;
inline constexpr sql::Dialect kDbx = sql::Dialect::Databricks;
inline constexpr sql::Dialect kSnow = sql::Dialect::Snowflake;
inline constexpr sql::Dialect kTsql = sql::Dialect::TSql;
// Every dialect, in the order of the enumeration.
using sql::kAllDialects;

// A text read in one dialect and what it must give: its printed form, or
// the error that refuses it.
struct DialectCase {
  sql::Dialect dialect;
  const char* text;
  const char* expected;
};

}  // namespace tarvex::testing

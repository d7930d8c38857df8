// Dialect names and identifier quoting.
#include <gtest/gtest.h>

#include "sql/dialect.hpp"

namespace tarvex {
namespace {

TEST(Dialect, NamesSelectAMemberAfterAsciiLowerCasing) {
  const std::pair<const char*, sql::Dialect> accepted[] = {
      {"duckdb", sql::Dialect::DuckDb},
      {"DuckDB", sql::Dialect::DuckDb},
      {"postgres", sql::Dialect::Postgres},
      {"PostgreSQL", sql::Dialect::Postgres},
      {"databricks", sql::Dialect::Databricks},
      {"SPARK", sql::Dialect::Databricks},
      {"snowflake", sql::Dialect::Snowflake},
      {"tsql", sql::Dialect::TSql},
      {"mssql", sql::Dialect::TSql},
      {"SQLServer", sql::Dialect::TSql},
  };
  for (const auto& [text, dialect] : accepted) {
    EXPECT_EQ(sql::parse_dialect(text), dialect) << text;
  }
  for (const char* text : {"", "duck", "t-sql", " tsql", "tsql ", "postgresql1", "sparkk"}) {
    EXPECT_EQ(sql::parse_dialect(text), std::nullopt) << text;
  }
  // Only ASCII letters fold: a dotless capital I does not become i.
  EXPECT_EQ(sql::parse_dialect("mssq\xc4\xb0"), std::nullopt);
  EXPECT_EQ(sql::parse_dialect(std::string_view("tsql\0", 5)), std::nullopt);
}

TEST(Dialect, QuoteIdentifierDoublesTheClosingQuote) {
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::Postgres, "a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::DuckDb, "orders"), "\"orders\"");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::Snowflake, "select"), "\"select\"");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::TSql, "a]b"), "[a]]b]");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::TSql, "a[b"), "[a[b]");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::Databricks, "a`b"), "`a``b`");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::DuckDb, ""), "\"\"");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::TSql, ""), "[]");
  EXPECT_EQ(sql::quote_identifier(sql::Dialect::Databricks, ""), "``");
}

}  // namespace
}  // namespace tarvex

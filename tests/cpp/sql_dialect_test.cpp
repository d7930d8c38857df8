// Dialect names and identifier quoting.
#include <gtest/gtest.h>

#include "sql/dialect.hpp"

namespace tarvex {
namespace {

TEST(Dialect, NamesSelectAMemberAfterAsciiLowerCasing) {
  const std::pair<const char*, Dialect> accepted[] = {
      {"duckdb", Dialect::DuckDb},         {"DuckDB", Dialect::DuckDb},     {"postgres", Dialect::Postgres},
      {"PostgreSQL", Dialect::Postgres},   {"databricks", Dialect::Databricks}, {"SPARK", Dialect::Databricks},
      {"snowflake", Dialect::Snowflake},   {"tsql", Dialect::TSql},         {"mssql", Dialect::TSql},
      {"SQLServer", Dialect::TSql},
  };
  for (const auto& [text, dialect] : accepted) {
    EXPECT_EQ(parse_dialect(text), dialect) << text;
  }
  for (const char* text : {"", "duck", "t-sql", " tsql", "tsql ", "postgresql1", "sparkk"}) {
    EXPECT_EQ(parse_dialect(text), std::nullopt) << text;
  }
  // Only ASCII letters fold: a dotless capital I does not become i.
  EXPECT_EQ(parse_dialect("mssq\xc4\xb0"), std::nullopt);
  EXPECT_EQ(parse_dialect(std::string_view("tsql\0", 5)), std::nullopt);
}

TEST(Dialect, QuoteIdentifierDoublesTheClosingQuote) {
  EXPECT_EQ(quote_identifier(Dialect::Postgres, "a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(quote_identifier(Dialect::DuckDb, "orders"), "\"orders\"");
  EXPECT_EQ(quote_identifier(Dialect::Snowflake, "select"), "\"select\"");
  EXPECT_EQ(quote_identifier(Dialect::TSql, "a]b"), "[a]]b]");
  EXPECT_EQ(quote_identifier(Dialect::TSql, "a[b"), "[a[b]");
  EXPECT_EQ(quote_identifier(Dialect::Databricks, "a`b"), "`a``b`");
  EXPECT_EQ(quote_identifier(Dialect::DuckDb, ""), "\"\"");
  EXPECT_EQ(quote_identifier(Dialect::TSql, ""), "[]");
  EXPECT_EQ(quote_identifier(Dialect::Databricks, ""), "``");
}

}  // namespace
}  // namespace tarvex

// The five target SQL dialects and what sets their expression grammars and
// printed forms apart.
//
// Everything that differs between dialects is a field of one constexpr
// `DialectInfo` row, so the tokenizer, the parser, the printer and the
// renderer read a table instead of branching on the dialect.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

enum class Dialect : std::uint8_t { DuckDb, Postgres, Databricks, Snowflake, TSql };

// How a metric's filter condition reaches its aggregate calls.
enum class FilterStyle : std::uint8_t {
  FilterClause,  // SUM(x) FILTER (WHERE condition)
  CaseWhen,      // SUM(CASE WHEN condition THEN x END)
};

// How a subquery limits its rows.
enum class RowLimit : std::uint8_t { Limit, Top };

struct DialectInfo {
  std::string_view name;  // the canonical lower-case name
  // The quote pair of names that the system writes itself.
  char quote_open;
  char quote_close;
  // Quoted-name forms that the tokenizer reads.
  bool double_quote_names;  // "x" is a name; when false, "x" is a string
  bool backtick_names;      // `x`
  bool bracket_names;       // [x]; the subscript x[1] is then unavailable
  // String forms.
  bool backslash_escapes;  // '\n' is a line feed inside a plain '...' string
  bool escape_strings;     // E'...' with backslash escapes
  bool national_strings;   // N'...'
  // Operators and clauses.
  bool double_colon_cast;  // x::type
  bool ilike;              // ILIKE
  bool concat_pipes;       // ||
  bool subscripts;         // x[i]
  bool named_arrow;        // name => value inside a call's argument list
  bool xor_operator;       // XOR between booleans
  RowLimit row_limit;      // LIMIT n or TOP (n) in a subquery
  FilterStyle filter_style;
};

inline constexpr std::array<DialectInfo, 5> kDialects{{
    // name        open close  dq    bt     br     bsl    E      N      ::     ilike  ||     [i]    =>     xor
    {"duckdb", '"', '"', true, false, false, false, true, false, true, true, true, true, true, true, RowLimit::Limit,
     FilterStyle::FilterClause},
    {"postgres", '"', '"', true, false, false, false, true, false, true, true, true, true, true, true,
     RowLimit::Limit, FilterStyle::FilterClause},
    {"databricks", '`', '`', false, true, false, true, false, false, true, true, true, true, true, true,
     RowLimit::Limit, FilterStyle::FilterClause},
    {"snowflake", '"', '"', true, false, false, false, false, false, true, true, true, true, true, true,
     RowLimit::Limit, FilterStyle::CaseWhen},
    {"tsql", '[', ']', true, false, true, false, false, true, false, false, false, false, false, true,
     RowLimit::Top, FilterStyle::CaseWhen},
}};

inline constexpr const DialectInfo& dialect_info(Dialect d) { return kDialects[static_cast<std::size_t>(d)]; }
inline constexpr std::string_view name(Dialect d) { return dialect_info(d).name; }

// Maps a dialect name to its member: ASCII lower-casing, then an exact match
// against duckdb, postgres, postgresql, databricks, spark, snowflake, tsql,
// mssql, sqlserver. No trimming; anything else gives none.
std::optional<Dialect> parse_dialect(std::string_view text);

// Quotes a name for the dialect, doubling the closing quote character inside:
// "a""b", `a``b`, [a]]b]. Any text is quoted as is (keywords, case, empty).
std::string quote_identifier(Dialect dialect, std::string_view text);
void append_quoted_identifier(std::string& out, Dialect dialect, std::string_view text);

}  // namespace tarvex

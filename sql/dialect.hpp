// The five target SQL dialects and what sets their expression grammars and
// printed forms apart.
//
// Everything that differs between dialects is a field of one constexpr
// `DialectInfo` row, so the tokenizer, the parser, the printer and the
// renderer read a table instead of branching on the dialect.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::sql {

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
  // CURRENT_DATE, CURRENT_TIME, LOCALTIME and LOCALTIMESTAMP are keywords, as
  // CURRENT_TIMESTAMP is everywhere; when false they are ordinary names.
  bool date_keywords;
  RowLimit row_limit;      // LIMIT n or TOP (n) in a subquery
  FilterStyle filter_style;
  // Time bucket: bucket_head + grain + bucket_middle + column + ")".
  std::string_view bucket_head;
  std::string_view bucket_middle;
  bool file_scans;  // file sources are read through scan functions
  // SQL Server refuses select-list ordinals in GROUP BY (it reads `1` as a
  // constant), so there the grouped expressions are written out again.
  bool group_by_ordinals;
};

inline constexpr std::array<DialectInfo, 5> kDialects{{
    {.name = "duckdb", .quote_open = '"', .quote_close = '"',
     .double_quote_names = true, .backtick_names = false, .bracket_names = false,
     .backslash_escapes = false, .escape_strings = true, .national_strings = false,
     .double_colon_cast = true, .ilike = true, .concat_pipes = true, .subscripts = true, .named_arrow = true,
     .xor_operator = true, .date_keywords = true, .row_limit = RowLimit::Limit, .filter_style = FilterStyle::FilterClause,
     .bucket_head = "date_trunc('", .bucket_middle = "', ", .file_scans = true, .group_by_ordinals = true},
    {.name = "postgres", .quote_open = '"', .quote_close = '"',
     .double_quote_names = true, .backtick_names = false, .bracket_names = false,
     .backslash_escapes = false, .escape_strings = true, .national_strings = false,
     .double_colon_cast = true, .ilike = true, .concat_pipes = true, .subscripts = true, .named_arrow = true,
     .xor_operator = true, .date_keywords = true, .row_limit = RowLimit::Limit, .filter_style = FilterStyle::FilterClause,
     .bucket_head = "date_trunc('", .bucket_middle = "', ", .file_scans = false, .group_by_ordinals = true},
    {.name = "databricks", .quote_open = '`', .quote_close = '`',
     .double_quote_names = false, .backtick_names = true, .bracket_names = false,
     .backslash_escapes = true, .escape_strings = false, .national_strings = false,
     .double_colon_cast = true, .ilike = true, .concat_pipes = true, .subscripts = true, .named_arrow = true,
     .xor_operator = true, .date_keywords = true, .row_limit = RowLimit::Limit, .filter_style = FilterStyle::FilterClause,
     .bucket_head = "date_trunc('", .bucket_middle = "', ", .file_scans = false, .group_by_ordinals = true},
    {.name = "snowflake", .quote_open = '"', .quote_close = '"',
     .double_quote_names = true, .backtick_names = false, .bracket_names = false,
     .backslash_escapes = true, .escape_strings = false, .national_strings = false,
     .double_colon_cast = true, .ilike = true, .concat_pipes = true, .subscripts = true, .named_arrow = true,
     .xor_operator = true, .date_keywords = true, .row_limit = RowLimit::Limit, .filter_style = FilterStyle::CaseWhen,
     .bucket_head = "date_trunc('", .bucket_middle = "', ", .file_scans = false, .group_by_ordinals = true},
    {.name = "tsql", .quote_open = '[', .quote_close = ']',
     .double_quote_names = true, .backtick_names = false, .bracket_names = true,
     .backslash_escapes = false, .escape_strings = false, .national_strings = true,
     .double_colon_cast = false, .ilike = false, .concat_pipes = false, .subscripts = false, .named_arrow = false,
     .xor_operator = true, .date_keywords = false, .row_limit = RowLimit::Top, .filter_style = FilterStyle::CaseWhen,
     .bucket_head = "DATETRUNC(", .bucket_middle = ", ", .file_scans = false, .group_by_ordinals = false},
}};

// One row per dialect, in the order of the enumeration: a dialect added
// without its row fails here.
static_assert(kDialects.size() == static_cast<std::size_t>(Dialect::TSql) + 1 &&
                  std::ranges::none_of(kDialects, [](const DialectInfo& d) { return d.name.empty(); }),
              "one row per dialect");

inline constexpr const DialectInfo& dialect_info(Dialect d) { return kDialects[static_cast<std::size_t>(d)]; }
inline constexpr std::string_view name(Dialect d) { return dialect_info(d).name; }

// Maps a dialect name to its member: ASCII lower-casing, then an exact match
// against duckdb, postgres, postgresql, databricks, spark, snowflake, tsql,
// mssql, sqlserver. No trimming; anything else gives none.
std::optional<Dialect> parse_dialect(std::string_view text);

// Appends open + text + close, doubling each `close` inside text.
void append_quoted(std::string& out, char open, char close, std::string_view text);

// Quotes a name for the dialect, doubling the closing quote character inside:
// "a""b", `a``b`, [a]]b]. Any text is quoted as is (keywords, case, empty).
std::string quote_identifier(Dialect dialect, std::string_view text);
void append_quoted_identifier(std::string& out, Dialect dialect, std::string_view text);

}  // namespace tarvex::sql

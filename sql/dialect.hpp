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

#include "sql/power.hpp"

namespace tarvex::sql {

enum class Dialect : std::uint8_t { DuckDb, Postgres, Databricks, Snowflake, TSql };

// How a metric's filter condition reaches its aggregate calls.
enum class FilterStyle : std::uint8_t {
  FilterClause,  // SUM(x) FILTER (WHERE condition)
  CaseWhen,      // SUM(CASE WHEN condition THEN x END)
};

// How a subquery limits its rows.
enum class RowLimit : std::uint8_t { Limit, Top };

// Where VALUES (..), (..) stands for a query.
enum class ValuesList : std::uint8_t {
  Query,     // wherever a query is taken: IN (VALUES ..), EXISTS, FROM
  FromOnly,  // only as a parenthesised source of FROM
};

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
  bool dollar_strings;     // $$...$$
  bool dollar_tags;        // $tag$...$tag$
  bool raw_strings;        // r'...' and r"..."
  bool hex_strings;        // X'1F'
  bool bit_strings;        // B'101'
  bool unicode_strings;    // U&'...'
  bool adjacent_strings;   // 'a' 'b' is one string
  // Number forms.
  bool hex_numbers;       // 0x1F (and 0o17, 0b101 where PostgreSQL reads them)
  bool digit_separators;  // 1_000
  bool number_suffixes;   // typed numbers: 10L, 5S, 2Y (integers), 1.5D, 1.5F, 1.5BD
  // Operators and clauses (the operators proper are in operators.hpp).
  bool double_colon_cast;   // x::type
  bool ilike;               // ILIKE
  bool subscripts;          // x[i]
  bool slices;              // x[a:b]
  bool named_arrow;         // name => value inside a call's argument list
  bool named_colon_equals;  // name := value
  bool xor_operator;        // XOR between booleans
  bool colon_paths;         // x:a.b[0], the semi-structured path
  bool bracket_lists;       // [a, b]
  bool array_keyword;       // ARRAY[a, b]
  bool brace_structs;       // {'k': v}
  bool angle_types;         // ARRAY<STRING>, MAP<STRING, INT>, STRUCT<a: INT>
  bool arrow_lambdas;       // x -> body, (a, b) -> body as call arguments
  bool typed_lambdas;       // a INT -> body
  bool keyword_lambdas;     // lambda a, b: body
  bool exists_function;     // exists(xs, x -> ..): EXISTS is a call unless a query follows
  bool quantified_compare;  // x = ANY (..), x <> ALL (..), x = SOME (..)
  bool like_any;            // x LIKE ANY (..), LIKE ALL (..)
  bool similar_to;          // SIMILAR TO
  bool rlike;               // RLIKE and REGEXP
  bool glob;                // GLOB
  bool between_symmetric;   // BETWEEN SYMMETRIC
  bool postfix_null;        // x ISNULL, x NOTNULL
  bool extract_string;      // EXTRACT('year' FROM x)
  bool extract_comma;       // EXTRACT(year, x)
  bool parse_calls;         // PARSE(x AS type [USING culture]) and TRY_PARSE
  bool json_constructors;   // JSON_OBJECT('k': v, ..) and JSON_ARRAY(..), with NULL|ABSENT ON NULL
  bool set_minus;           // MINUS as a synonym of EXCEPT
  ValuesList values_lists;  // VALUES (..), (..) as a nested query
  // Sources of a nested query's FROM beside tables and parenthesised queries.
  bool bare_table_functions;     // f(x) AS t; without it only TABLE(f(x)) AS t
  bool function_column_aliases;  // f(x) AS t(a, b)
  bool derived_alias_required;   // (SELECT ..) AS t and (VALUES ..) AS t(a, ..) need their names
  // Binding powers of the predicates (LIKE, IN, BETWEEN) and of IS, which
  // Databricks places below the comparisons and PostgreSQL around them.
  std::uint8_t predicate_power;
  std::uint8_t is_power;
  // CURRENT_DATE, CURRENT_TIME, LOCALTIME and LOCALTIMESTAMP are keywords, as
  // CURRENT_TIMESTAMP is everywhere; when false they are ordinary names.
  bool date_keywords;
  RowLimit row_limit;  // LIMIT n or TOP (n) in a subquery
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
    {.name = "duckdb",
     .quote_open = '"',
     .quote_close = '"',
     .double_quote_names = true,
     .backtick_names = false,
     .bracket_names = false,
     .backslash_escapes = false,
     .escape_strings = true,
     .national_strings = false,
     .dollar_strings = true,
     .dollar_tags = true,
     .raw_strings = false,
     .hex_strings = true,
     .bit_strings = true,
     .unicode_strings = false,
     .adjacent_strings = false,
     .hex_numbers = false,
     .digit_separators = true,
     .number_suffixes = false,
     .double_colon_cast = true,
     .ilike = true,
     .subscripts = true,
     .slices = true,
     .named_arrow = true,
     .named_colon_equals = true,
     .xor_operator = true,
     .colon_paths = false,
     .bracket_lists = true,
     .array_keyword = true,
     .brace_structs = true,
     .angle_types = false,
     .arrow_lambdas = true,
     .typed_lambdas = false,
     .keyword_lambdas = true,
     .exists_function = false,
     .quantified_compare = true,
     .like_any = false,
     .similar_to = true,
     .rlike = false,
     .glob = true,
     .between_symmetric = false,
     .postfix_null = true,
     .extract_string = true,
     .extract_comma = false,
     .parse_calls = false,
     .json_constructors = false,
     .set_minus = false,
     .values_lists = ValuesList::Query,
     .bare_table_functions = true,
     .function_column_aliases = true,
     .derived_alias_required = false,
     .predicate_power = power::kPredicate,
     .is_power = power::kIs,
     .date_keywords = true,
     .row_limit = RowLimit::Limit,
     .filter_style = FilterStyle::FilterClause,
     .bucket_head = "date_trunc('",
     .bucket_middle = "', ",
     .file_scans = true,
     .group_by_ordinals = true},
    {.name = "postgres",
     .quote_open = '"',
     .quote_close = '"',
     .double_quote_names = true,
     .backtick_names = false,
     .bracket_names = false,
     .backslash_escapes = false,
     .escape_strings = true,
     .national_strings = false,
     .dollar_strings = true,
     .dollar_tags = true,
     .raw_strings = false,
     .hex_strings = true,
     .bit_strings = true,
     .unicode_strings = true,
     .adjacent_strings = false,
     .hex_numbers = true,
     .digit_separators = true,
     .number_suffixes = false,
     .double_colon_cast = true,
     .ilike = true,
     .subscripts = true,
     .slices = true,
     .named_arrow = true,
     .named_colon_equals = true,
     .xor_operator = true,
     .colon_paths = false,
     .bracket_lists = false,
     .array_keyword = true,
     .brace_structs = false,
     .angle_types = false,
     .arrow_lambdas = false,
     .typed_lambdas = false,
     .keyword_lambdas = false,
     .exists_function = false,
     .quantified_compare = true,
     .like_any = true,
     .similar_to = true,
     .rlike = false,
     .glob = false,
     .between_symmetric = true,
     .postfix_null = true,
     .extract_string = true,
     .extract_comma = false,
     .parse_calls = false,
     .json_constructors = false,
     .set_minus = false,
     .values_lists = ValuesList::Query,
     .bare_table_functions = true,
     .function_column_aliases = true,
     .derived_alias_required = false,
     .predicate_power = power::kPredicate,
     .is_power = power::kIs,
     .date_keywords = true,
     .row_limit = RowLimit::Limit,
     .filter_style = FilterStyle::FilterClause,
     .bucket_head = "date_trunc('",
     .bucket_middle = "', ",
     .file_scans = false,
     .group_by_ordinals = true},
    {.name = "databricks",
     .quote_open = '`',
     .quote_close = '`',
     .double_quote_names = false,
     .backtick_names = true,
     .bracket_names = false,
     .backslash_escapes = true,
     .escape_strings = false,
     .national_strings = false,
     .dollar_strings = false,
     .dollar_tags = false,
     .raw_strings = true,
     .hex_strings = true,
     .bit_strings = false,
     .unicode_strings = false,
     .adjacent_strings = true,
     .hex_numbers = false,
     .digit_separators = false,
     .number_suffixes = true,
     .double_colon_cast = true,
     .ilike = true,
     .subscripts = true,
     .slices = false,
     .named_arrow = true,
     .named_colon_equals = false,
     .xor_operator = true,
     .colon_paths = true,
     .bracket_lists = false,
     .array_keyword = false,
     .brace_structs = false,
     .angle_types = true,
     .arrow_lambdas = true,
     .typed_lambdas = false,
     .keyword_lambdas = false,
     .exists_function = true,
     .quantified_compare = false,
     .like_any = true,
     .similar_to = false,
     .rlike = true,
     .glob = false,
     .between_symmetric = false,
     .postfix_null = false,
     .extract_string = false,
     .extract_comma = false,
     .parse_calls = false,
     .json_constructors = false,
     .set_minus = true,
     .values_lists = ValuesList::Query,
     .bare_table_functions = true,
     .function_column_aliases = true,
     .derived_alias_required = false,
     .predicate_power = power::kSparkPredicate,
     .is_power = power::kSparkPredicate,
     .date_keywords = true,
     .row_limit = RowLimit::Limit,
     .filter_style = FilterStyle::FilterClause,
     .bucket_head = "date_trunc('",
     .bucket_middle = "', ",
     .file_scans = false,
     .group_by_ordinals = true},
    {.name = "snowflake",
     .quote_open = '"',
     .quote_close = '"',
     .double_quote_names = true,
     .backtick_names = false,
     .bracket_names = false,
     .backslash_escapes = true,
     .escape_strings = false,
     .national_strings = false,
     .dollar_strings = true,
     .dollar_tags = false,
     .raw_strings = false,
     .hex_strings = true,
     .bit_strings = false,
     .unicode_strings = false,
     .adjacent_strings = false,
     .hex_numbers = false,
     .digit_separators = false,
     .number_suffixes = false,
     .double_colon_cast = true,
     .ilike = true,
     .subscripts = true,
     .slices = false,
     .named_arrow = true,
     .named_colon_equals = false,
     .xor_operator = true,
     .colon_paths = true,
     .bracket_lists = true,
     .array_keyword = false,
     .brace_structs = true,
     .angle_types = false,
     .arrow_lambdas = true,
     .typed_lambdas = true,
     .keyword_lambdas = false,
     .exists_function = false,
     .quantified_compare = true,
     .like_any = true,
     .similar_to = false,
     .rlike = true,
     .glob = false,
     .between_symmetric = false,
     .postfix_null = false,
     .extract_string = true,
     .extract_comma = true,
     .parse_calls = false,
     .json_constructors = false,
     .set_minus = true,
     .values_lists = ValuesList::FromOnly,
     .bare_table_functions = false,
     .function_column_aliases = false,
     .derived_alias_required = false,
     .predicate_power = power::kPredicate,
     .is_power = power::kIs,
     .date_keywords = true,
     .row_limit = RowLimit::Limit,
     .filter_style = FilterStyle::CaseWhen,
     .bucket_head = "date_trunc('",
     .bucket_middle = "', ",
     .file_scans = false,
     .group_by_ordinals = true},
    {.name = "tsql",
     .quote_open = '[',
     .quote_close = ']',
     .double_quote_names = true,
     .backtick_names = false,
     .bracket_names = true,
     .backslash_escapes = false,
     .escape_strings = false,
     .national_strings = true,
     .dollar_strings = false,
     .dollar_tags = false,
     .raw_strings = false,
     .hex_strings = false,
     .bit_strings = false,
     .unicode_strings = false,
     .adjacent_strings = false,
     .hex_numbers = true,
     .digit_separators = false,
     .number_suffixes = false,
     .double_colon_cast = false,
     .ilike = false,
     .subscripts = false,
     .slices = false,
     .named_arrow = false,
     .named_colon_equals = false,
     .xor_operator = true,
     .colon_paths = false,
     .bracket_lists = false,
     .array_keyword = false,
     .brace_structs = false,
     .angle_types = false,
     .arrow_lambdas = false,
     .typed_lambdas = false,
     .keyword_lambdas = false,
     .exists_function = false,
     .quantified_compare = true,
     .like_any = false,
     .similar_to = false,
     .rlike = false,
     .glob = false,
     .between_symmetric = false,
     .postfix_null = false,
     .extract_string = false,
     .extract_comma = false,
     .parse_calls = true,
     .json_constructors = true,
     .set_minus = false,
     .values_lists = ValuesList::FromOnly,
     .bare_table_functions = true,
     .function_column_aliases = false,
     .derived_alias_required = true,
     .predicate_power = power::kPredicate,
     .is_power = power::kIs,
     .date_keywords = false,
     .row_limit = RowLimit::Top,
     .filter_style = FilterStyle::CaseWhen,
     .bucket_head = "DATETRUNC(",
     .bucket_middle = ", ",
     .file_scans = false,
     .group_by_ordinals = false},
}};

// One row per dialect, in the order of the enumeration: a dialect added
// without its row fails here.
static_assert(kDialects.size() == static_cast<std::size_t>(Dialect::TSql) + 1 &&
                  std::ranges::none_of(kDialects, [](const DialectInfo& d) { return d.name.empty(); }),
              "one row per dialect");

// A set of dialects, one bit per `Dialect`: how every table of the grammar
// (operators, joins, special forms, date parts) says where a row applies.
using Dialects = std::uint8_t;
static_assert(kDialects.size() <= 8 * sizeof(Dialects), "a bit of Dialects for every dialect");
constexpr Dialects bit(Dialect d) {
  return static_cast<Dialects>(1u << static_cast<unsigned>(d));
}
inline constexpr Dialects kDuck = bit(Dialect::DuckDb);
inline constexpr Dialects kPg = bit(Dialect::Postgres);
inline constexpr Dialects kDbx = bit(Dialect::Databricks);
inline constexpr Dialects kSnow = bit(Dialect::Snowflake);
inline constexpr Dialects kTsql = bit(Dialect::TSql);
inline constexpr Dialects kEvery = static_cast<Dialects>((1u << kDialects.size()) - 1);
constexpr bool has(Dialects set, Dialect d) {
  return (set & bit(d)) != 0;
}

// Every dialect, in the order of the enumeration: what loops over all of them
// walk, so that none is left out.
inline constexpr auto kAllDialects = [] {
  std::array<Dialect, kDialects.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<Dialect>(i);
  return out;
}();

inline constexpr const DialectInfo& dialect_info(Dialect d) {
  return kDialects[static_cast<std::size_t>(d)];
}
inline constexpr std::string_view name(Dialect d) {
  return dialect_info(d).name;
}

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

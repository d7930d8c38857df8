#include "query/date_parts.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "core/text/ascii.hpp"
#include "sql/token.hpp"

namespace tarvex {
namespace {

using sql::Dialect;
using sql::kDbx;
using sql::kSnow;
using sql::kTsql;

struct PartFunction {
  std::string_view name;  // upper case
  sql::Dialects dialects;
  std::uint8_t position;  // of the date part in the argument list
  std::uint8_t min_args;
  std::uint8_t max_args;
};

// DuckDB and PostgreSQL take date parts as strings ('day'), where a bare word
// is a column; Databricks takes a bare unit only in the functions below (its
// date_trunc and date_part take strings, and its two-argument datediff and
// dateadd take dates).
constexpr auto kPartFunctions = std::to_array<PartFunction>({
    {"DATEADD", kDbx | kSnow | kTsql, 0, 3, 3},
    {"DATEDIFF", kDbx | kSnow | kTsql, 0, 3, 3},
    {"DATE_ADD", kDbx, 0, 3, 3},
    {"DATE_DIFF", kDbx, 0, 3, 3},
    {"TIMESTAMPADD", kDbx | kSnow, 0, 3, 3},
    {"TIMESTAMPDIFF", kDbx | kSnow, 0, 3, 3},
    {"TIMEADD", kSnow, 0, 3, 3},
    {"TIMEDIFF", kSnow, 0, 3, 3},
    {"DATE_PART", kSnow, 0, 2, 2},
    {"DATE_TRUNC", kSnow, 0, 2, 2},
    {"LAST_DAY", kSnow, 1, 2, 2},
    {"DATEDIFF_BIG", kTsql, 0, 3, 3},
    {"DATEPART", kTsql, 0, 2, 2},
    {"DATENAME", kTsql, 0, 2, 2},
    {"DATETRUNC", kTsql, 0, 2, 2},
    {"DATE_BUCKET", kTsql, 0, 3, 4},
});

// The date parts and their abbreviations in Databricks, Snowflake and SQL
// Server, upper case.
// clang-format off
constexpr auto kPartWords = std::to_array<std::string_view>({
    "YEAR", "YEARS", "Y", "YY", "YYY", "YYYY", "YR", "YRS",
    "QUARTER", "QUARTERS", "Q", "QQ", "QTR", "QTRS",
    "MONTH", "MONTHS", "MM", "M", "MON", "MONS",
    "WEEK", "WEEKS", "W", "WK", "WW", "WEEKOFYEAR", "WOY", "WY",
    "ISO_WEEK", "ISOWK", "ISOWW", "WEEKISO", "WEEK_ISO", "WEEKOFYEARISO", "WEEKOFYEAR_ISO",
    "YEAROFWEEK", "YEAROFWEEKISO",
    "DAY", "DAYS", "D", "DD", "DAYOFMONTH",
    "DAYOFWEEK", "WEEKDAY", "DOW", "DW", "DAYOFWEEKISO", "WEEKDAY_ISO", "DOW_ISO", "DW_ISO",
    "DAYOFYEAR", "YEARDAY", "DOY", "DY",
    "HOUR", "HOURS", "H", "HH", "HR", "HRS",
    "MINUTE", "MINUTES", "MI", "N", "MIN", "MINS",
    "SECOND", "SECONDS", "S", "SS", "SEC", "SECS",
    "MILLISECOND", "MILLISECONDS", "MS", "MSEC", "MSECS",
    "MICROSECOND", "MICROSECONDS", "MCS", "US", "USEC", "USECS",
    "NANOSECOND", "NANOSECONDS", "NS", "NSEC", "NANOSEC", "NSECOND", "NANOSECS", "NSECONDS",
    "EPOCH", "EPOCH_SECOND", "EPOCH_SECONDS", "EPOCH_MILLISECOND", "EPOCH_MILLISECONDS",
    "EPOCH_MICROSECOND", "EPOCH_MICROSECONDS", "EPOCH_NANOSECOND", "EPOCH_NANOSECONDS",
    "TIMEZONE_HOUR", "TZH", "TIMEZONE_MINUTE", "TZM", "TZOFFSET", "TZ",
});
// clang-format on

bool is_part_word(std::string_view word) {
  for (std::string_view part : kPartWords) {
    if (equals_keyword(word, part)) return true;
  }
  return false;
}

const PartFunction* find_part_function(const sql::Function& call, Dialect dialect) {
  if (call.name.size() != 1 || call.name[0].quote != sql::Quote::None) return nullptr;
  if (call.args_kind != sql::ArgsKind::List) return nullptr;
  for (const PartFunction& f : kPartFunctions) {
    if (!sql::has(f.dialects, dialect) || !equals_keyword(call.name[0].value, f.name)) continue;
    if (call.args.size() < f.min_args || call.args.size() > f.max_args) return nullptr;
    return &f;
  }
  return nullptr;
}

}  // namespace

std::optional<std::size_t> date_part_argument(const sql::Function& call, Dialect dialect) {
  const PartFunction* f = find_part_function(call, dialect);
  if (f == nullptr) return std::nullopt;
  const sql::FunctionArg& arg = call.args[f->position];
  if (arg.name) return std::nullopt;
  const sql::Identifier* word = arg.value->as<sql::Identifier>();
  if (word == nullptr || word->name.quote != sql::Quote::None || !is_part_word(word->name.value)) return std::nullopt;
  return f->position;
}

}  // namespace tarvex

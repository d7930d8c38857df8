#include "query/aggregates.hpp"

#include <array>

#include "core/text/ascii.hpp"
#include "sql/token.hpp"

namespace tarvex {
namespace {

// The aggregates of DuckDB, PostgreSQL, Databricks, Snowflake and SQL Server
// for which the metric filter gives the filtered result: FILTER (WHERE ..)
// in the first three, and in the other two CASE WHEN condition THEN value
// END, which relies on the aggregate skipping NULL inputs. Left out: any
// name that some CASE dialect aggregates with its NULLs (Snowflake's
// HASH_AGG) or without a documented rule for them (ANY_VALUE,
// APPROX_TOP_K), and GROUPING, which reads no values. Upper case, as
// keywords are compared.
constexpr auto kAggregates = std::to_array<AggregateInfo>({
    {"APPROX_COUNT_DISTINCT"},
    {"APPROX_MEDIAN"},                 // SQL Server
    {"APPROX_PERCENTILE"},             // Databricks, Snowflake
    {"APPROX_PERCENTILE_CONT", true},  // SQL Server
    {"APPROX_PERCENTILE_DISC", true},  // SQL Server
    {"APPROX_QUANTILE"},               // DuckDB
    {"ARBITRARY"},                     // DuckDB
    {"ARG_MAX"},                       // DuckDB
    {"ARG_MIN"},
    {"ARGMAX"},
    {"ARGMIN"},
    {"ARRAY_AGG"},  // Snowflake omits NULLs
    {"AVG"},
    {"BIT_AND"},  // DuckDB, PostgreSQL, Databricks
    {"BIT_OR"},
    {"BIT_XOR"},
    {"BITAND_AGG"},  // Snowflake
    {"BITOR_AGG"},
    {"BITXOR_AGG"},
    {"BOOL_AND"},  // DuckDB, PostgreSQL, Databricks
    {"BOOL_OR"},
    {"BOOLAND_AGG"},  // Snowflake
    {"BOOLOR_AGG"},
    {"CHECKSUM_AGG"},  // SQL Server
    {"COLLECT_LIST"},  // Databricks
    {"COLLECT_SET"},
    {"CORR"},
    {"COUNT"},
    {"COUNT_BIG"},  // SQL Server
    {"COUNT_IF"},   // DuckDB, Databricks, Snowflake
    {"COUNTIF"},    // DuckDB
    {"COVAR_POP"},
    {"COVAR_SAMP"},
    {"ENTROPY"},       // DuckDB
    {"EVERY"},         // PostgreSQL, Databricks
    {"FAVG"},          // DuckDB
    {"FIRST"},         // DuckDB, Databricks
    {"FSUM"},          // DuckDB
    {"GROUP_CONCAT"},  // DuckDB
    {"HLL"},           // Snowflake
    {"KAHAN_SUM"},     // DuckDB
    {"KURTOSIS"},
    {"KURTOSIS_POP"},  // DuckDB
    {"LAST"},          // DuckDB, Databricks
    {"LIST"},          // DuckDB
    {"LISTAGG"},       // Snowflake omits NULLs
    {"MAD"},           // DuckDB
    {"MAX"},
    {"MAX_BY"},  // DuckDB, Databricks, Snowflake
    {"MEAN"},    // DuckDB, Databricks
    {"MEDIAN"},
    {"MIN"},
    {"MIN_BY"},
    {"MODE", true},         // WITHIN GROUP in PostgreSQL, DuckDB, Databricks
    {"PERCENTILE"},         // Databricks
    {"PERCENTILE_APPROX"},  // Databricks
    {"PERCENTILE_CONT", true},
    {"PERCENTILE_DISC", true},
    {"PRODUCT"},   // DuckDB, SQL Server
    {"QUANTILE"},  // DuckDB
    {"QUANTILE_CONT"},
    {"QUANTILE_DISC"},
    {"REGR_AVGX"},
    {"REGR_AVGY"},
    {"REGR_COUNT"},
    {"REGR_INTERCEPT"},
    {"REGR_R2"},
    {"REGR_SLOPE"},
    {"REGR_SXX"},
    {"REGR_SXY"},
    {"REGR_SYY"},
    {"SEM"},       // DuckDB
    {"SKEW"},      // Snowflake
    {"SKEWNESS"},  // DuckDB, Databricks
    {"STD"},       // Databricks
    {"STDDEV"},
    {"STDDEV_POP"},
    {"STDDEV_SAMP"},
    {"STDEV"},  // SQL Server
    {"STDEVP"},
    {"STRING_AGG"},  // SQL Server skips NULLs
    {"SUM"},
    {"SUMKAHAN"},  // DuckDB
    {"TRY_AVG"},   // Databricks
    {"TRY_SUM"},
    {"VAR"},  // SQL Server
    {"VAR_POP"},
    {"VAR_SAMP"},
    {"VARIANCE"},
    {"VARIANCE_POP"},  // Snowflake
    {"VARIANCE_SAMP"},
    {"VARP"},  // SQL Server
});

}  // namespace

std::optional<AggregateInfo> find_aggregate(std::span<const sql::Ident> name) {
  if (name.empty()) return std::nullopt;
  const std::string_view last = name.back().value;
  for (const AggregateInfo& aggregate : kAggregates) {
    if (equals_keyword(last, aggregate.name)) return aggregate;
  }
  return std::nullopt;
}

bool is_aggregate_function(std::span<const sql::Ident> name) {
  return find_aggregate(name).has_value();
}

}  // namespace tarvex

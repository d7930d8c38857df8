// The records of a semantic-layer project: the manifest (`semantic.yml`) and
// one `Model` per model file, with their enumerations.
//
// Records are plain values read once from YAML and never changed afterwards;
// they refer to each other only by name. Optional texts are std::optional so
// that "absent" and "empty" stay distinct: an empty text is present.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// Each enumeration keeps its lower-case names (input and JSON) and, where the
// system prints one, its display names in one table indexed by the value.

enum class Status : std::uint8_t { Certified, Experimental, Deprecated };
inline constexpr std::array<std::string_view, 3> kStatusNames{"certified", "experimental", "deprecated"};
inline constexpr std::array<std::string_view, 3> kStatusDisplayNames{"Certified", "Experimental", "Deprecated"};

enum class Classification : std::uint8_t { Public, Internal, Restricted, Pii };
inline constexpr std::array<std::string_view, 4> kClassificationNames{"public", "internal", "restricted", "pii"};

enum class TimeGrain : std::uint8_t { Hour, Day, Week, Month, Quarter, Year };
inline constexpr std::array<std::string_view, 6> kTimeGrainNames{"hour", "day", "week", "month", "quarter", "year"};

enum class Cardinality : std::uint8_t { OneToOne, OneToMany, ManyToOne, ManyToMany };
inline constexpr std::array<std::string_view, 4> kCardinalityNames{"one_to_one", "one_to_many", "many_to_one",
                                                                   "many_to_many"};
inline constexpr std::array<std::string_view, 4> kCardinalityDisplayNames{"OneToOne", "OneToMany", "ManyToOne",
                                                                          "ManyToMany"};

// 0 to 5 are file formats, 6 to 12 database formats; database format n names
// the same engine as ConnectionKind n - 6.
enum class SourceFormat : std::uint8_t {
  Delta, Iceberg, Parquet, Csv, Txt, Json,
  Postgres, Mysql, Snowflake, Bigquery, Databricks, Sqlserver, Duckdb,
};
inline constexpr std::array<std::string_view, 13> kSourceFormatNames{
    "delta",    "iceberg",  "parquet",    "csv",       "txt",     "json",  "postgres",
    "mysql",    "snowflake", "bigquery", "databricks", "sqlserver", "duckdb"};
inline constexpr std::array<std::string_view, 13> kSourceFormatDisplayNames{
    "Delta", "Iceberg",   "Parquet",  "Csv",        "Txt",       "Json",  "Postgres",
    "Mysql", "Snowflake", "Bigquery", "Databricks", "Sqlserver", "Duckdb"};

enum class ConnectionKind : std::uint8_t { Postgres, Mysql, Snowflake, Bigquery, Databricks, Sqlserver, Duckdb };
inline constexpr std::array<std::string_view, 7> kConnectionKindNames{
    "postgres", "mysql", "snowflake", "bigquery", "databricks", "sqlserver", "duckdb"};
inline constexpr std::array<std::string_view, 7> kConnectionKindDisplayNames{
    "Postgres", "Mysql", "Snowflake", "Bigquery", "Databricks", "Sqlserver", "Duckdb"};

inline constexpr std::string_view name(Status v) { return kStatusNames[static_cast<std::size_t>(v)]; }
inline constexpr std::string_view name(Classification v) { return kClassificationNames[static_cast<std::size_t>(v)]; }
inline constexpr std::string_view name(TimeGrain v) { return kTimeGrainNames[static_cast<std::size_t>(v)]; }
inline constexpr std::string_view name(Cardinality v) { return kCardinalityNames[static_cast<std::size_t>(v)]; }
inline constexpr std::string_view name(SourceFormat v) { return kSourceFormatNames[static_cast<std::size_t>(v)]; }
inline constexpr std::string_view name(ConnectionKind v) { return kConnectionKindNames[static_cast<std::size_t>(v)]; }

inline constexpr std::string_view display_name(Status v) { return kStatusDisplayNames[static_cast<std::size_t>(v)]; }
inline constexpr std::string_view display_name(Cardinality v) {
  return kCardinalityDisplayNames[static_cast<std::size_t>(v)];
}
inline constexpr std::string_view display_name(SourceFormat v) {
  return kSourceFormatDisplayNames[static_cast<std::size_t>(v)];
}
inline constexpr std::string_view display_name(ConnectionKind v) {
  return kConnectionKindDisplayNames[static_cast<std::size_t>(v)];
}

inline constexpr bool is_file_format(SourceFormat f) { return static_cast<int>(f) <= static_cast<int>(SourceFormat::Json); }
// The connection kind that a database format needs; none for a file format.
inline constexpr std::optional<ConnectionKind> connection_kind_for(SourceFormat f) {
  if (is_file_format(f)) return std::nullopt;
  return static_cast<ConnectionKind>(static_cast<int>(f) - static_cast<int>(SourceFormat::Postgres));
}

struct Deprecation {
  std::string note;
  std::optional<std::string> replaced_by;
};

struct Source {
  SourceFormat format{};
  std::optional<std::string> location;
  std::optional<std::string> connection;
  std::optional<std::string> schema;
  std::optional<std::string> relation;
};

struct Table {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> grain;
  std::optional<std::string> owner;
  Status status = Status::Experimental;
  std::optional<Deprecation> deprecation;
  std::vector<std::string> tags;
};

struct Column {
  std::string name;
  std::string type;
  std::optional<std::string> description;
  Classification classification = Classification::Internal;
  std::vector<std::string> synonyms;
  bool primary_key = false;
  bool time_dimension = false;
  std::optional<Deprecation> deprecated;
};

struct Metric {
  std::string name;
  std::string expr;
  std::optional<std::string> description;
  std::optional<std::string> context;
  std::vector<std::string> example_queries;
  std::vector<std::string> filters;
  std::optional<std::string> time_dimension;
  std::vector<TimeGrain> valid_grains;
  std::optional<Deprecation> deprecated;
};

struct JoinColumns {
  std::string local;
  std::string remote;
};

struct Relationship {
  std::string to;
  Cardinality type{};
  std::optional<std::string> on;
  std::optional<JoinColumns> columns;
};

struct View {
  std::string name;
  std::optional<std::string> description;
  std::string sql;
};

struct Model {
  std::uint32_t version = 0;
  Source source;
  Table table;
  std::vector<Column> columns;
  std::vector<Metric> metrics;
  std::vector<Relationship> relationships;
  std::vector<View> views;
  std::optional<std::string> context;
};

struct ProjectInfo {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> owner;
};

struct Connection {
  ConnectionKind kind{};
  std::optional<std::string> dsn_env;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::optional<std::string> database;
};

// std::map<std::string> orders by byte-wise comparison, which is the order
// the connections map is walked in; a repeated name replaces the earlier one.
using ConnectionMap = std::map<std::string, Connection, std::less<>>;

inline constexpr std::uint32_t SUPPORTED_SPEC_VERSION = 1;

struct Manifest {
  std::uint32_t tarvex = 0;
  ProjectInfo project;
  std::vector<std::string> models;
  ConnectionMap connections;
};

}  // namespace tarvex

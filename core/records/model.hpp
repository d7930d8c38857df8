// The records of a semantic-layer project: the manifest (`semantic.yml`) and
// one `Model` per model file, with their enumerations.
//
// Records are plain values read once from YAML and never changed afterwards;
// they refer to each other only by name. Optional texts are std::optional so
// that "absent" and "empty" stay distinct: an empty text is present.
//
// A model's texts are views (RecordText) of the arena that its reader kept
// them in; the model holds a share of that arena, and so does every copy of
// it. A part of a model (a Column, a Metric) holds none: it is valid while a
// model that it came from lives.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/records/record_fields.hpp"
#include "core/records/record_text.hpp"
#include "core/records/text_arena.hpp"
#include "core/text/ascii.hpp"

namespace tarvex {

// Each enumeration keeps its lower-case names (input and JSON) in one table
// indexed by the value; where the system prints a display name, it is the
// lower-case name in CamelCase, derived from that table below.

enum class Status : std::uint8_t { Certified, Experimental, Deprecated };
inline constexpr std::array<std::string_view, 3> kStatusNames{"certified", "experimental", "deprecated"};

enum class Classification : std::uint8_t { Public, Internal, Restricted, Pii };
inline constexpr std::array<std::string_view, 4> kClassificationNames{"public", "internal", "restricted", "pii"};

enum class TimeGrain : std::uint8_t { Hour, Day, Week, Month, Quarter, Year };
inline constexpr std::array<std::string_view, 6> kTimeGrainNames{"hour", "day", "week", "month", "quarter", "year"};

enum class Cardinality : std::uint8_t { OneToOne, OneToMany, ManyToOne, ManyToMany };
inline constexpr std::array<std::string_view, 4> kCardinalityNames{"one_to_one", "one_to_many", "many_to_one",
                                                                   "many_to_many"};

// 0 to 5 are file formats, 6 to 12 database formats; database format n names
// the same engine as ConnectionKind n - 6.
enum class SourceFormat : std::uint8_t {
  Delta,
  Iceberg,
  Parquet,
  Csv,
  Txt,
  Json,
  Postgres,
  Mysql,
  Snowflake,
  Bigquery,
  Databricks,
  Sqlserver,
  Duckdb,
};
inline constexpr std::array<std::string_view, 13> kSourceFormatNames{
    "delta", "iceberg",   "parquet",  "csv",        "txt",       "json",  "postgres",
    "mysql", "snowflake", "bigquery", "databricks", "sqlserver", "duckdb"};

enum class ConnectionKind : std::uint8_t { Postgres, Mysql, Snowflake, Bigquery, Databricks, Sqlserver, Duckdb };
inline constexpr std::array<std::string_view, 7> kConnectionKindNames{
    "postgres", "mysql", "snowflake", "bigquery", "databricks", "sqlserver", "duckdb"};

// The display names of a name table, made at compile time: each name in
// CamelCase ("one_to_many" gives "OneToMany"), in one buffer of characters.
template <const auto& Names>
struct CamelCaseNames {
  static constexpr std::size_t kLetters = [] {
    std::size_t n = 0;
    for (std::string_view name : Names)
      for (char c : name) n += c == '_' ? 0 : 1;
    return n;
  }();
  static constexpr std::array<char, kLetters> kText = [] {
    std::array<char, kLetters> text{};
    std::size_t at = 0;
    for (std::string_view name : Names) {
      bool word_start = true;
      for (char c : name) {
        if (c == '_') {
          word_start = true;
          continue;
        }
        text[at++] = word_start ? ascii_upper(c) : c;
        word_start = false;
      }
    }
    return text;
  }();
  static constexpr std::array<std::string_view, Names.size()> kNames = [] {
    std::array<std::string_view, Names.size()> names{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < Names.size(); ++i) {
      std::size_t length = 0;
      for (char c : Names[i]) length += c == '_' ? 0 : 1;
      names[i] = std::string_view(kText.data() + at, length);
      at += length;
    }
    return names;
  }();
};

inline constexpr const auto& kStatusDisplayNames = CamelCaseNames<kStatusNames>::kNames;
inline constexpr const auto& kCardinalityDisplayNames = CamelCaseNames<kCardinalityNames>::kNames;
inline constexpr const auto& kSourceFormatDisplayNames = CamelCaseNames<kSourceFormatNames>::kNames;
inline constexpr const auto& kConnectionKindDisplayNames = CamelCaseNames<kConnectionKindNames>::kNames;
static_assert(kCardinalityDisplayNames[3] == "ManyToMany" && kSourceFormatDisplayNames[11] == "Sqlserver");

// The enumerations by their type names, for messages and the JSON Schema,
// with their name tables: name() and display_name() below read these.
template <>
struct EnumNames<Status> {
  static constexpr std::string_view name = "Status";
  static constexpr const auto& names = kStatusNames;
  static constexpr const auto& display_names = kStatusDisplayNames;
};
template <>
struct EnumNames<Classification> {
  static constexpr std::string_view name = "Classification";
  static constexpr const auto& names = kClassificationNames;
};
template <>
struct EnumNames<TimeGrain> {
  static constexpr std::string_view name = "TimeGrain";
  static constexpr const auto& names = kTimeGrainNames;
};
template <>
struct EnumNames<Cardinality> {
  static constexpr std::string_view name = "Cardinality";
  static constexpr const auto& names = kCardinalityNames;
  static constexpr const auto& display_names = kCardinalityDisplayNames;
};
template <>
struct EnumNames<SourceFormat> {
  static constexpr std::string_view name = "SourceFormat";
  static constexpr const auto& names = kSourceFormatNames;
  static constexpr const auto& display_names = kSourceFormatDisplayNames;
};
template <>
struct EnumNames<ConnectionKind> {
  static constexpr std::string_view name = "ConnectionKind";
  static constexpr const auto& names = kConnectionKindNames;
  static constexpr const auto& display_names = kConnectionKindDisplayNames;
};

// Every name table holds exactly one entry per value: a value added to an
// enumeration without its names fails here, not at run time.
template <class E, std::size_t N>
constexpr bool names_every_value(const std::array<std::string_view, N>&, E last) {
  return N == static_cast<std::size_t>(last) + 1;
}
static_assert(names_every_value(kStatusNames, Status::Deprecated));
static_assert(names_every_value(kStatusDisplayNames, Status::Deprecated));
static_assert(names_every_value(kClassificationNames, Classification::Pii));
static_assert(names_every_value(kTimeGrainNames, TimeGrain::Year));
static_assert(names_every_value(kCardinalityNames, Cardinality::ManyToMany));
static_assert(names_every_value(kCardinalityDisplayNames, Cardinality::ManyToMany));
static_assert(names_every_value(kSourceFormatNames, SourceFormat::Duckdb));
static_assert(names_every_value(kSourceFormatDisplayNames, SourceFormat::Duckdb));
static_assert(names_every_value(kConnectionKindNames, ConnectionKind::Duckdb));
static_assert(names_every_value(kConnectionKindDisplayNames, ConnectionKind::Duckdb));

// The lower-case name of a value, read from its enumeration's name table.
template <class E>
requires requires {
  EnumNames<E>::names;
}
constexpr std::string_view name(E v) {
  return EnumNames<E>::names[static_cast<std::size_t>(v)];
}
// The display name of a value, for the enumerations that print one.
template <class E>
requires requires {
  EnumNames<E>::display_names;
}
constexpr std::string_view display_name(E v) {
  return EnumNames<E>::display_names[static_cast<std::size_t>(v)];
}

inline constexpr bool is_file_format(SourceFormat f) {
  return static_cast<int>(f) <= static_cast<int>(SourceFormat::Json);
}
// The connection kind that a database format needs; none for a file format.
inline constexpr std::optional<ConnectionKind> connection_kind_for(SourceFormat f) {
  if (is_file_format(f)) return std::nullopt;
  return static_cast<ConnectionKind>(static_cast<int>(f) - static_cast<int>(SourceFormat::Postgres));
}

// connection_kind_for counts on the database formats being the connection
// kinds, in the same order under the same names, right after the file formats.
static_assert([] {
  if (static_cast<int>(SourceFormat::Postgres) != static_cast<int>(SourceFormat::Json) + 1) return false;
  if (kSourceFormatNames.size() - static_cast<std::size_t>(SourceFormat::Postgres) != kConnectionKindNames.size()) {
    return false;
  }
  for (std::size_t i = static_cast<std::size_t>(SourceFormat::Postgres); i < kSourceFormatNames.size(); ++i) {
    const auto kind = connection_kind_for(static_cast<SourceFormat>(i));
    if (!kind || name(*kind) != kSourceFormatNames[i]) return false;
  }
  return true;
}());

// Each record is followed by its field table (core/records/record_fields.hpp): one
// row per field in declared order. A new field is a member here and a row
// in its record's table; the readers, writers and schema follow the table.

struct Deprecation {
  RecordText note;
  std::optional<RecordText> replaced_by;
};
template <>
struct RecordFields<Deprecation> {
  static constexpr std::string_view name = "Deprecation";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("note", &Deprecation::note),
      field::optional("replaced_by", &Deprecation::replaced_by),
  };
};

struct Source {
  SourceFormat format{};
  std::optional<RecordText> location;
  std::optional<RecordText> connection;
  std::optional<RecordText> schema;
  std::optional<RecordText> relation;
};
template <>
struct RecordFields<Source> {
  static constexpr std::string_view name = "Source";
  static constexpr std::string_view description = "Where and in what physical format the data lives.";
  static constexpr std::tuple fields{
      field::required("format", &Source::format),
      field::optional("location", &Source::location,
                      "URI for file-based formats (s3://, gs://, abfss://, file paths)."),
      field::optional("connection", &Source::connection,
                      "Name of a connection from the manifest, for database formats."),
      field::optional("schema", &Source::schema, "Database schema (database formats only)."),
      field::optional("relation", &Source::relation, "Physical relation name if it differs from `table.name`."),
  };
};

struct Table {
  RecordText name;
  std::optional<RecordText> description;
  std::optional<RecordText> grain;
  std::optional<RecordText> owner;
  Status status = Status::Experimental;
  std::optional<Deprecation> deprecation;
  std::vector<RecordText> tags;
};
template <>
struct RecordFields<Table> {
  static constexpr std::string_view name = "Table";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("name", &Table::name),
      field::optional("description", &Table::description),
      field::optional("grain", &Table::grain, "What one row represents, e.g. \"one order line item\"."),
      field::optional("owner", &Table::owner),
      field::defaulted("status", &Table::status),
      field::optional("deprecation", &Table::deprecation, "Required when status is `deprecated`."),
      field::defaulted("tags", &Table::tags),
  };
};

struct Column {
  RecordText name;
  RecordText type;
  std::optional<RecordText> description;
  Classification classification = Classification::Internal;
  std::vector<RecordText> synonyms;
  bool primary_key = false;
  bool time_dimension = false;
  std::optional<Deprecation> deprecated;
};
template <>
struct RecordFields<Column> {
  static constexpr std::string_view name = "Column";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("name", &Column::name),
      field::required("type", &Column::type,
                      "Arrow-style type name: int8..int64, uint8..uint64, float32, float64, decimal(p,s), string, "
                      "bool, date, timestamp, time, binary."),
      field::optional("description", &Column::description),
      field::defaulted("classification", &Column::classification),
      field::defaulted("synonyms", &Column::synonyms),
      field::defaulted("primary_key", &Column::primary_key),
      field::defaulted("time_dimension", &Column::time_dimension,
                       "Marks the column agents should treat as the default time axis."),
      field::optional("deprecated", &Column::deprecated),
  };
};

struct Metric {
  RecordText name;
  RecordText expr;
  std::optional<RecordText> description;
  std::optional<RecordText> context;
  std::vector<RecordText> example_queries;
  // Owned strings: the query compiler reads them as std::string.
  std::vector<std::string> filters;
  std::optional<RecordText> time_dimension;
  std::vector<TimeGrain> valid_grains;
  std::optional<Deprecation> deprecated;
};
template <>
struct RecordFields<Metric> {
  static constexpr std::string_view name = "Metric";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("name", &Metric::name),
      field::required("expr", &Metric::expr,
                      "SQL aggregate expression over this table's columns, e.g. `SUM(amount)` or `SUM(amount) / "
                      "COUNT(DISTINCT order_id)` for ratios."),
      field::optional("description", &Metric::description),
      field::optional("context", &Metric::context,
                      "Agent-facing context: pitfalls, valid comparisons, what to watch for."),
      field::defaulted("example_queries", &Metric::example_queries,
                       "Natural-language questions this metric answers; few-shot fuel for agents."),
      field::defaulted("filters", &Metric::filters,
                       "SQL boolean expressions always applied when computing this metric."),
      field::optional("time_dimension", &Metric::time_dimension,
                      "Column to use as the time axis; defaults to the table's time dimension."),
      field::defaulted("valid_grains", &Metric::valid_grains,
                       "Grains at which this metric is meaningful. Empty = all grains."),
      field::optional("deprecated", &Metric::deprecated),
  };
};

struct JoinColumns {
  RecordText local;
  RecordText remote;
};
template <>
struct RecordFields<JoinColumns> {
  static constexpr std::string_view name = "JoinColumns";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("local", &JoinColumns::local),
      field::required("remote", &JoinColumns::remote),
  };
};

struct Relationship {
  RecordText to;
  Cardinality type{};
  std::optional<RecordText> on;
  std::optional<JoinColumns> columns;
};
template <>
struct RecordFields<Relationship> {
  static constexpr std::string_view name = "Relationship";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("to", &Relationship::to, "Target table name (must exist in the project)."),
      field::required("type", &Relationship::type),
      field::optional("on", &Relationship::on, "Join column when it has the same name on both sides."),
      field::optional("columns", &Relationship::columns, "Explicit column pair when names differ."),
  };
};

// The columns a relationship joins on: `on` names both sides, `columns` each
// one. None unless exactly one of the two is set, which validation reports,
// so that every reader of a relationship resolves it the same way.
inline std::optional<JoinColumns> join_columns(const Relationship& relationship) {
  if (relationship.on.has_value() == relationship.columns.has_value()) return std::nullopt;
  if (relationship.on) return JoinColumns{*relationship.on, *relationship.on};
  return *relationship.columns;
}
std::optional<JoinColumns> join_columns(Relationship&& relationship) = delete;

struct View {
  RecordText name;
  std::optional<RecordText> description;
  RecordText sql;
};
template <>
struct RecordFields<View> {
  static constexpr std::string_view name = "View";
  static constexpr std::string_view description = "A named, reusable SQL view over the project's tables.";
  static constexpr std::tuple fields{
      field::required("name", &View::name),
      field::optional("description", &View::description),
      field::required("sql", &View::sql),
  };
};

struct Model {
  std::uint32_t version = 0;
  Source source;
  Table table;
  std::vector<Column> columns;
  std::vector<Metric> metrics;
  std::vector<Relationship> relationships;
  std::vector<View> views;
  std::optional<RecordText> context;
  // Where this model's texts live: shared by its copies and by the other
  // models of its load, so that a copy's texts stay valid however long it
  // outlives the original.
  std::shared_ptr<const TextArena> texts;
};
template <>
struct RecordFields<Model> {
  static constexpr std::string_view name = "Model";
  static constexpr std::string_view description = "One model file: a single table with its semantics.";
  static constexpr std::tuple fields{
      field::required("version", &Model::version, "Model file format version."),
      field::required("source", &Model::source),
      field::required("table", &Model::table),
      field::defaulted("columns", &Model::columns),
      field::defaulted("metrics", &Model::metrics),
      field::defaulted("relationships", &Model::relationships),
      field::defaulted("views", &Model::views),
      field::optional("context", &Model::context,
                      "Free-text business context aimed at AI agents: caveats, history, what this data is and is "
                      "not good for."),
  };
};

struct ProjectInfo {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> owner;
};
template <>
struct RecordFields<ProjectInfo> {
  static constexpr std::string_view name = "ProjectInfo";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("name", &ProjectInfo::name),
      field::optional("description", &ProjectInfo::description),
      field::optional("owner", &ProjectInfo::owner),
  };
};

struct Connection {
  ConnectionKind kind{};
  std::optional<std::string> dsn_env;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::optional<std::string> database;
};
template <>
struct RecordFields<Connection> {
  static constexpr std::string_view name = "Connection";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("kind", &Connection::kind),         field::optional("dsn_env", &Connection::dsn_env),
      field::optional("host", &Connection::host),         field::optional("port", &Connection::port),
      field::optional("database", &Connection::database),
  };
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
template <>
struct RecordFields<Manifest> {
  static constexpr std::string_view name = "Manifest";
  static constexpr std::string_view description = {};
  static constexpr std::tuple fields{
      field::required("tarvex", &Manifest::tarvex),
      field::required("project", &Manifest::project),
      field::required("models", &Manifest::models),
      field::defaulted("connections", &Manifest::connections),
  };
};

}  // namespace tarvex

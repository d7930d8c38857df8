// The record readers of model files and the manifest: per record its keys in
// declared order, which are required, and how each value is read.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "core/invariant.hpp"
#include "core/yaml_read.hpp"
#include "core/yaml_reader.hpp"

namespace tarvex {
namespace {

using yaml::EventReader;
using yaml::Node;
using yaml::NodePath;
using yaml::RecordShape;
using yaml::Status;

constexpr std::uint32_t bits(std::initializer_list<int> keys) {
  std::uint32_t mask = 0;
  for (int key : keys) mask |= std::uint32_t{1} << key;
  return mask;
}

// Each reader below pairs a key enumeration with its names; the enumerators
// index the names, so a switch over them covers every declared key.

enum DeprecationKey { kDeprecationNote, kDeprecationReplacedBy };
constexpr std::string_view kDeprecationKeys[] = {"note", "replaced_by"};
constexpr RecordShape kDeprecation{"struct Deprecation", kDeprecationKeys, bits({kDeprecationNote})};

enum SourceKey { kSourceFormat, kSourceLocation, kSourceConnection, kSourceSchema, kSourceRelation };
constexpr std::string_view kSourceKeys[] = {"format", "location", "connection", "schema", "relation"};
constexpr RecordShape kSource{"struct Source", kSourceKeys, bits({kSourceFormat})};

enum TableKey { kTableName, kTableDescription, kTableGrain, kTableOwner, kTableStatus, kTableDeprecation, kTableTags };
constexpr std::string_view kTableKeys[] = {"name", "description", "grain", "owner", "status", "deprecation", "tags"};
constexpr RecordShape kTable{"struct Table", kTableKeys, bits({kTableName})};

enum ColumnKey {
  kColumnName,
  kColumnType,
  kColumnDescription,
  kColumnClassification,
  kColumnSynonyms,
  kColumnPrimaryKey,
  kColumnTimeDimension,
  kColumnDeprecated,
};
constexpr std::string_view kColumnKeys[] = {"name",     "type",        "description",    "classification",
                                            "synonyms", "primary_key", "time_dimension", "deprecated"};
constexpr RecordShape kColumn{"struct Column", kColumnKeys, bits({kColumnName, kColumnType})};

enum MetricKey {
  kMetricName,
  kMetricExpr,
  kMetricDescription,
  kMetricContext,
  kMetricExampleQueries,
  kMetricFilters,
  kMetricTimeDimension,
  kMetricValidGrains,
  kMetricDeprecated,
};
constexpr std::string_view kMetricKeys[] = {"name",    "expr",           "description",  "context",   "example_queries",
                                            "filters", "time_dimension", "valid_grains", "deprecated"};
constexpr RecordShape kMetric{"struct Metric", kMetricKeys, bits({kMetricName, kMetricExpr})};

enum JoinColumnsKey { kJoinLocal, kJoinRemote };
constexpr std::string_view kJoinColumnsKeys[] = {"local", "remote"};
constexpr RecordShape kJoinColumns{"struct JoinColumns", kJoinColumnsKeys, bits({kJoinLocal, kJoinRemote})};

enum RelationshipKey { kRelationshipTo, kRelationshipType, kRelationshipOn, kRelationshipColumns };
constexpr std::string_view kRelationshipKeys[] = {"to", "type", "on", "columns"};
constexpr RecordShape kRelationship{"struct Relationship", kRelationshipKeys,
                                    bits({kRelationshipTo, kRelationshipType})};

enum ViewKey { kViewName, kViewDescription, kViewSql };
constexpr std::string_view kViewKeys[] = {"name", "description", "sql"};
constexpr RecordShape kView{"struct View", kViewKeys, bits({kViewName, kViewSql})};

enum ModelKey {
  kModelVersion,
  kModelSource,
  kModelTable,
  kModelColumns,
  kModelMetrics,
  kModelRelationships,
  kModelViews,
  kModelContext,
};
constexpr std::string_view kModelKeys[] = {"version", "source",        "table", "columns",
                                           "metrics", "relationships", "views", "context"};
constexpr RecordShape kModel{"struct Model", kModelKeys, bits({kModelVersion, kModelSource, kModelTable})};

enum ProjectInfoKey { kProjectName, kProjectDescription, kProjectOwner };
constexpr std::string_view kProjectInfoKeys[] = {"name", "description", "owner"};
constexpr RecordShape kProjectInfo{"struct ProjectInfo", kProjectInfoKeys, bits({kProjectName})};

enum ConnectionKey { kConnectionKind, kConnectionDsnEnv, kConnectionHost, kConnectionPort, kConnectionDatabase };
constexpr std::string_view kConnectionKeys[] = {"kind", "dsn_env", "host", "port", "database"};
constexpr RecordShape kConnection{"struct Connection", kConnectionKeys, bits({kConnectionKind})};

enum ManifestKey { kManifestTarvex, kManifestProject, kManifestModels, kManifestConnections };
constexpr std::string_view kManifestKeys[] = {"tarvex", "project", "models", "connections"};
constexpr RecordShape kManifest{"struct Manifest", kManifestKeys,
                                bits({kManifestTarvex, kManifestProject, kManifestModels})};

// Reads the values of one document into records; every reader takes the
// node to read and its path.
class RecordReader {
 public:
  explicit RecordReader(const yaml::Document& document)
      : reader_(document), discarding_(reader_.replays_beyond_budget()) {}

  Status model(Model& out) {
    return root([&](Node node, const NodePath& path) { return model(node, path, out); });
  }

  Status manifest(Manifest& out) {
    return root([&](Node node, const NodePath& path) { return manifest(node, path, out); });
  }

  bool discarding() const { return discarding_; }

 private:
  template <class ReadRoot>
  Status root(ReadRoot read_root) {
    std::uint32_t cursor = 0;
    auto node = reader_.take(cursor);
    if (!node) return std::unexpected(std::move(node.error()));
    return read_root(*node, NodePath::root());
  }

  Status model(Node node, const NodePath& path, Model& out) {
    return reader_.record(node, path, kModel, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<ModelKey>(key)) {
        case kModelVersion: return u32(value, at, out.version);
        case kModelSource: return source(value, at, out.source);
        case kModelTable: return table(value, at, out.table);
        case kModelColumns: return list(value, at, out.columns, &RecordReader::column);
        case kModelMetrics: return list(value, at, out.metrics, &RecordReader::metric);
        case kModelRelationships: return list(value, at, out.relationships, &RecordReader::relationship);
        case kModelViews: return list(value, at, out.views, &RecordReader::view);
        case kModelContext: return optional_text(value, at, out.context);
      }
      return {};
    });
  }

  Status manifest(Node node, const NodePath& path, Manifest& out) {
    return reader_.record(node, path, kManifest, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<ManifestKey>(key)) {
        case kManifestTarvex: return u32(value, at, out.tarvex);
        case kManifestProject: return project_info(value, at, out.project);
        case kManifestModels: return list(value, at, out.models, &RecordReader::text);
        case kManifestConnections: return connections(value, at, out.connections);
      }
      return {};
    });
  }

  Status source(Node node, const NodePath& path, Source& out) {
    return reader_.record(node, path, kSource, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<SourceKey>(key)) {
        case kSourceFormat: return reader_.enumeration(value, at, kSourceFormatNames, out.format);
        case kSourceLocation: return optional_text(value, at, out.location);
        case kSourceConnection: return optional_text(value, at, out.connection);
        case kSourceSchema: return optional_text(value, at, out.schema);
        case kSourceRelation: return optional_text(value, at, out.relation);
      }
      return {};
    });
  }

  Status table(Node node, const NodePath& path, Table& out) {
    return reader_.record(node, path, kTable, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<TableKey>(key)) {
        case kTableName: return text(value, at, out.name);
        case kTableDescription: return optional_text(value, at, out.description);
        case kTableGrain: return optional_text(value, at, out.grain);
        case kTableOwner: return optional_text(value, at, out.owner);
        case kTableStatus: return reader_.enumeration(value, at, kStatusNames, out.status);
        case kTableDeprecation: return optional_deprecation(value, at, out.deprecation);
        case kTableTags: return list(value, at, out.tags, &RecordReader::text);
      }
      return {};
    });
  }

  Status column(Node node, const NodePath& path, Column& out) {
    return reader_.record(node, path, kColumn, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<ColumnKey>(key)) {
        case kColumnName: return text(value, at, out.name);
        case kColumnType: return text(value, at, out.type);
        case kColumnDescription: return optional_text(value, at, out.description);
        case kColumnClassification: return reader_.enumeration(value, at, kClassificationNames, out.classification);
        case kColumnSynonyms: return list(value, at, out.synonyms, &RecordReader::text);
        case kColumnPrimaryKey: return reader_.boolean(value, at, out.primary_key);
        case kColumnTimeDimension: return reader_.boolean(value, at, out.time_dimension);
        case kColumnDeprecated: return optional_deprecation(value, at, out.deprecated);
      }
      return {};
    });
  }

  Status metric(Node node, const NodePath& path, Metric& out) {
    return reader_.record(node, path, kMetric, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<MetricKey>(key)) {
        case kMetricName: return text(value, at, out.name);
        case kMetricExpr: return text(value, at, out.expr);
        case kMetricDescription: return optional_text(value, at, out.description);
        case kMetricContext: return optional_text(value, at, out.context);
        case kMetricExampleQueries: return list(value, at, out.example_queries, &RecordReader::text);
        case kMetricFilters: return list(value, at, out.filters, &RecordReader::text);
        case kMetricTimeDimension: return optional_text(value, at, out.time_dimension);
        case kMetricValidGrains: return list(value, at, out.valid_grains, &RecordReader::time_grain);
        case kMetricDeprecated: return optional_deprecation(value, at, out.deprecated);
      }
      return {};
    });
  }

  Status relationship(Node node, const NodePath& path, Relationship& out) {
    return reader_.record(node, path, kRelationship, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<RelationshipKey>(key)) {
        case kRelationshipTo: return text(value, at, out.to);
        case kRelationshipType: return reader_.enumeration(value, at, kCardinalityNames, out.type);
        case kRelationshipOn: return optional_text(value, at, out.on);
        case kRelationshipColumns:
          return reader_.optional(value, out.columns,
                                  [&](JoinColumns& columns) { return join_columns(value, at, columns); });
      }
      return {};
    });
  }

  Status join_columns(Node node, const NodePath& path, JoinColumns& out) {
    return reader_.record(node, path, kJoinColumns, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<JoinColumnsKey>(key)) {
        case kJoinLocal: return text(value, at, out.local);
        case kJoinRemote: return text(value, at, out.remote);
      }
      return {};
    });
  }

  Status view(Node node, const NodePath& path, View& out) {
    return reader_.record(node, path, kView, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<ViewKey>(key)) {
        case kViewName: return text(value, at, out.name);
        case kViewDescription: return optional_text(value, at, out.description);
        case kViewSql: return text(value, at, out.sql);
      }
      return {};
    });
  }

  Status deprecation(Node node, const NodePath& path, Deprecation& out) {
    return reader_.record(node, path, kDeprecation, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<DeprecationKey>(key)) {
        case kDeprecationNote: return text(value, at, out.note);
        case kDeprecationReplacedBy: return optional_text(value, at, out.replaced_by);
      }
      return {};
    });
  }

  Status project_info(Node node, const NodePath& path, ProjectInfo& out) {
    return reader_.record(node, path, kProjectInfo, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<ProjectInfoKey>(key)) {
        case kProjectName: return text(value, at, out.name);
        case kProjectDescription: return optional_text(value, at, out.description);
        case kProjectOwner: return optional_text(value, at, out.owner);
      }
      return {};
    });
  }

  Status connection(Node node, const NodePath& path, Connection& out) {
    return reader_.record(node, path, kConnection, [&](std::size_t key, Node value, const NodePath& at) -> Status {
      switch (static_cast<ConnectionKey>(key)) {
        case kConnectionKind: return reader_.enumeration(value, at, kConnectionKindNames, out.kind);
        case kConnectionDsnEnv: return optional_text(value, at, out.dsn_env);
        case kConnectionHost: return optional_text(value, at, out.host);
        case kConnectionPort:
          return reader_.optional(value, out.port, [&](std::uint16_t& port) { return u16(value, at, port); });
        case kConnectionDatabase: return optional_text(value, at, out.database);
      }
      return {};
    });
  }

  // A repeated name replaces the earlier entry.
  Status connections(Node node, const NodePath& path, ConnectionMap& out) {
    std::string name;
    return reader_.map(
        node, path, [&](Node name_node) { return reader_.text(name_node, path, name); },
        [&](Node value) -> Status {
          Connection entry;
          if (Status status = connection(value, path.key(name), entry); !status) return status;
          if (!discarding_) out.insert_or_assign(std::move(name), std::move(entry));
          return {};
        });
  }

  Status text(Node node, const NodePath& path, std::string& out) {
    return reader_.text(node, path, discarding_ ? scratch_ : out);
  }

  Status optional_text(Node node, const NodePath& path, std::optional<std::string>& out) {
    return reader_.optional(node, out, [&](std::string& value) { return text(node, path, value); });
  }

  Status optional_deprecation(Node node, const NodePath& path, std::optional<Deprecation>& out) {
    return reader_.optional(node, out, [&](Deprecation& value) { return deprecation(node, path, value); });
  }

  Status time_grain(Node node, const NodePath& path, TimeGrain& out) {
    return reader_.enumeration(node, path, kTimeGrainNames, out);
  }

  Status u32(Node node, const NodePath& path, std::uint32_t& out) {
    return unsigned_integer(node, path, yaml::expecting::kU32, out);
  }

  Status u16(Node node, const NodePath& path, std::uint16_t& out) {
    return unsigned_integer(node, path, yaml::expecting::kU16, out);
  }

  template <class T>
  Status unsigned_integer(Node node, const NodePath& path, std::string_view expecting, T& out) {
    std::uint64_t value = 0;
    Status status = reader_.unsigned_integer(node, path, std::numeric_limits<T>::max(), expecting, value);
    if (status) out = static_cast<T>(value);
    return status;
  }

  template <class T>
  Status list(Node node, const NodePath& path, std::vector<T>& out,
              Status (RecordReader::*read_item)(Node, const NodePath&, T&)) {
    // Sized up front, so that items are not moved as the list grows; the cap
    // keeps a document whose reading fails early from reserving much more
    // than its text.
    if (!discarding_ && out.empty()) out.reserve(reader_.item_count(node, kReserveLimit));
    return reader_.list(node, path, [&](Node item, const NodePath& at) -> Status {
      if (discarding_) out.clear();
      return (this->*read_item)(item, at, out.emplace_back());
    });
  }

  static constexpr std::size_t kReserveLimit = 1024;

  EventReader reader_;
  // A document whose aliases replay beyond the budget cannot be read, yet
  // its failure is the first one in reading order, which may come before the
  // budget runs out. It is read all the same, but what it would expand to is
  // dropped as it is read, so that refusing it takes little memory: texts go
  // to one scratch string and a list keeps only the item being read.
  bool discarding_;
  std::string scratch_;
};

// Reads the first document of `text` as the root record, then refuses a
// held-back parser error or a further document.
template <class Record, class ReadRoot>
std::expected<Record, YamlError> read_document(std::string_view text, ReadRoot read_root) {
  const yaml::Document document = yaml::Document::parse(text);
  RecordReader reader(document);
  Record record;
  Status status = read_root(reader, record);
  require(!status || !reader.discarding(), "a read that replays beyond the budget fails");
  if (!status) return std::unexpected(std::move(status.error()).to_error());
  if (document.held_error()) return std::unexpected(yaml::Failure(*document.held_error()).to_error());
  if (document.more_documents()) return std::unexpected(yaml::several_documents().to_error());
  return record;
}

}  // namespace

std::expected<Model, YamlError> read_model(std::string_view text) {
  return read_document<Model>(text, [](RecordReader& reader, Model& out) { return reader.model(out); });
}

std::expected<Manifest, YamlError> read_manifest(std::string_view text) {
  return read_document<Manifest>(text, [](RecordReader& reader, Manifest& out) { return reader.manifest(out); });
}

}  // namespace tarvex

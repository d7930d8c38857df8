// The record readers of model files and the manifest, driven by each
// record's field table (core/records/model.hpp).
#include "core/records/model_yaml.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/text/invariant.hpp"
#include "core/yaml/yaml_node_reader.hpp"

namespace tarvex {
namespace {

using yaml::Node;
using yaml::NodePath;
using yaml::NodeReader;
using yaml::RecordShape;
using yaml::Status;

template <class T>
inline constexpr bool kIsConnectionMap = std::is_same_v<T, ConnectionMap>;

// What the node readers need of a record's field table.
template <class Record>
struct Shape {
  static_assert(kFieldCount<Record> <= 32, "a record's fields fit the reader's bit sets");
  static_assert(kRequiredFields<Record> != 0, "every record has a required field");
  static_assert(keys_are_unique<Record>());
  static constexpr RecordShape kShape{kStructExpecting<Record>, kFieldKeys<Record>, kRequiredFields<Record>};
};

// Reads the values of one document into records; every reader takes the
// node to read and its path. A value's form follows from the type of the
// member it fills.
class RecordReader {
 public:
  // Texts of the records are kept in `arena`; a manifest has none. `poll`,
  // when given, is asked once per record and list item.
  RecordReader(const yaml::Document& document, TextArena* arena, StopPoll* poll)
      : reader_(document), arena_(arena), poll_(poll), discarding_(reader_.replays_beyond_budget()) {}

  template <class Record>
  Status root(Record& out) {
    std::uint32_t cursor = 0;
    auto node = reader_.take(cursor);
    if (!node) return std::unexpected(std::move(node.error()));
    return value(*node, NodePath::root(), out);
  }

  bool discarding() const { return discarding_; }

 private:
  // A located failure without a text ends the reading; the caller learns
  // from the poll that it was a stop.
  Status keep_going() {
    if (poll_ != nullptr && poll_->tick()) return std::unexpected(yaml::Failure{YamlErrorKind::Message, {}, true});
    return {};
  }

  template <class Record>
  Status record(Node node, const NodePath& path, Record& out) {
    if (Status going = keep_going(); !going) return going;
    return reader_.record(node, path, Shape<Record>::kShape,
                          [&](std::size_t key, Node item, const NodePath& at) -> Status {
                            return with_field<Record, Status>(
                                key, [&](const auto& field) -> Status { return value(item, at, out.*field.member); });
                          });
  }

  template <class T>
  Status value(Node node, const NodePath& path, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
      return reader_.text(node, path, discarding_ ? scratch_ : out);
    } else if constexpr (std::is_same_v<T, RecordText>) {
      std::string_view text;
      Status status = reader_.text(node, path, text);
      if (status && !discarding_) out = RecordText(arena_->keep(text));
      return status;
    } else if constexpr (std::is_same_v<T, bool>) {
      return reader_.boolean(node, path, out);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      return unsigned_integer(node, path, yaml::expecting::kU32, out);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
      return unsigned_integer(node, path, yaml::expecting::kU16, out);
    } else if constexpr (std::is_enum_v<T>) {
      return reader_.enumeration(node, path, EnumNames<T>::names, out);
    } else if constexpr (kIsOptional<T>) {
      return reader_.optional(node, out, [&](auto& inner) { return value(node, path, inner); });
    } else if constexpr (kIsList<T>) {
      return list(node, path, out);
    } else if constexpr (kIsConnectionMap<T>) {
      return connections(node, path, out);
    } else {
      static_assert(TableRecord<T>, "a field holds a text, flag, number, enumeration, record, optional or list");
      return record(node, path, out);
    }
  }

  // A repeated name replaces the earlier entry.
  Status connections(Node node, const NodePath& path, ConnectionMap& out) {
    std::string name;
    return reader_.map(
        node, path, [&](Node name_node) { return reader_.text(name_node, path, name); },
        [&](Node entry_node) -> Status {
          Connection entry;
          if (Status status = record(entry_node, path.key(name), entry); !status) return status;
          if (!discarding_) out.insert_or_assign(std::move(name), std::move(entry));
          return {};
        });
  }

  template <class T>
  Status unsigned_integer(Node node, const NodePath& path, std::string_view expecting, T& out) {
    std::uint64_t number = 0;
    Status status = reader_.unsigned_integer(node, path, std::numeric_limits<T>::max(), expecting, number);
    if (status) out = static_cast<T>(number);
    return status;
  }

  template <class T>
  Status list(Node node, const NodePath& path, std::vector<T>& out) {
    // Sized up front, so that items are not moved as the list grows; the cap
    // keeps a document whose reading fails early from reserving much more
    // than its text.
    if (!discarding_ && out.empty()) out.reserve(reader_.item_count(node, kReserveLimit));
    return reader_.list(node, path, [&](Node item, const NodePath& at) -> Status {
      if (Status going = keep_going(); !going) return going;
      if (discarding_) out.clear();
      return value(item, at, out.emplace_back());
    });
  }

  static constexpr std::size_t kReserveLimit = 1024;

  NodeReader reader_;
  TextArena* arena_;
  StopPoll* poll_;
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
template <class Record>
[[nodiscard]] std::expected<Record, YamlError> read_document(std::string_view text, TextArena* arena,
                                                             Record record = {}, StopPoll* poll = nullptr) {
  const yaml::Document document = yaml::Document::parse(text, poll);
  if (poll != nullptr && poll->stopped()) return std::unexpected(YamlError{});
  RecordReader reader(document, arena, poll);
  Status status = reader.root(record);
  if (poll != nullptr && poll->stopped()) return std::unexpected(YamlError{});
  require(!status || !reader.discarding(), "a read that replays beyond the budget fails");
  if (!status) return std::unexpected(std::move(status.error()).to_error());
  if (document.held_error()) return std::unexpected(yaml::Failure(*document.held_error()).to_error());
  if (document.more_documents()) return std::unexpected(yaml::several_documents().to_error());
  return record;
}

}  // namespace

std::expected<Model, YamlError> read_model(std::string_view text, std::shared_ptr<TextArena> texts) {
  TextArena* arena = texts.get();
  Model model;
  model.texts = std::move(texts);
  return read_document<Model>(text, arena, std::move(model));
}

std::expected<Model, YamlError> read_model(std::string_view text, std::shared_ptr<TextArena> texts, StopPoll& poll) {
  TextArena* arena = texts.get();
  Model model;
  model.texts = std::move(texts);
  return read_document<Model>(text, arena, std::move(model), &poll);
}

std::expected<Model, YamlError> read_model(std::string_view text) {
  return read_model(text, std::make_shared<TextArena>());
}

std::expected<Manifest, YamlError> read_manifest(std::string_view text) {
  return read_document<Manifest>(text, nullptr);
}

std::expected<Manifest, YamlError> read_manifest(std::string_view text, StopPoll& poll) {
  return read_document<Manifest>(text, nullptr, {}, &poll);
}

}  // namespace tarvex

// Reading records straight from a document's events: the node readers that
// every record is built from (record, text, optional value, boolean,
// unsigned integer, enumeration, list, map of named entries), the alias
// replay with its budget, and the nesting budget.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/yaml/yaml_events.hpp"
#include "core/yaml/yaml_failure.hpp"
#include "core/yaml/yaml_scalar.hpp"

namespace tarvex::yaml {

using Status = std::expected<void, Failure>;

// Where a node lies: a chain of steps kept on the readers' stack and written
// out only when a failure is located. An alias adds no step.
class NodePath {
 public:
  static NodePath root() { return NodePath(nullptr, Step::Root, {}, 0); }
  NodePath key(std::string_view name) const { return NodePath(this, Step::Key, name, 0); }
  NodePath item(std::size_t index) const { return NodePath(this, Step::Item, {}, index); }

  // ".", "table.status", "columns[2].type".
  std::string write() const;

 private:
  enum class Step : std::uint8_t { Root, Key, Item };
  NodePath(const NodePath* parent, Step step, std::string_view name, std::size_t index)
      : parent_(parent), step_(step), name_(name), index_(index) {}

  const NodePath* parent_;
  Step step_;
  std::string_view name_;
  std::size_t index_;
};

// A node to read: its first event, after any alias has been followed.
struct Node {
  const Event* event;
  std::uint32_t index;
};

// A record's declared keys in declared order, which of them are required (bit
// i for key i), and its expecting text ("struct Column").
struct RecordShape {
  std::string_view expecting;
  std::span<const std::string_view> keys;
  std::uint32_t required;
};

class NodeReader {
 public:
  // At most this many events replayed through aliases per event of the
  // document, counted over every event of every replay, so that no document
  // expands more than a hundredfold however its aliases nest.
  static constexpr std::uint64_t kReplayFactor = 100;

  explicit NodeReader(const Document& document)
      : events_(document.events()),
        held_error_(document.held_error()),
        replay_budget_(kReplayFactor * document.node_event_count()),
        has_aliases_(document.has_aliases()) {}

  // Whether reading every node of the document, as a successful read does,
  // would replay more events than the budget allows: the read is then bound
  // to fail, with AliasLimit or an earlier failure.
  bool replays_beyond_budget() const;

  // The node that starts at `cursor`, which then moves past it. An alias
  // gives the node its anchor names; reaching the point where the parser
  // stopped gives the parser's error.
  [[nodiscard]] std::expected<Node, Failure> take(std::uint32_t& cursor) {
    const Event& event = events_[cursor];
    switch (event.kind) {
      case EventKind::Stop: return std::unexpected(stopped());
      case EventKind::Alias: {
        const Event& target = events_[event.link];
        const bool collection = target.kind == EventKind::SequenceStart || target.kind == EventKind::MappingStart;
        replayed_ += collection ? std::uint64_t{target.link} - event.link + 1 : 1;
        if (replayed_ > replay_budget_) return std::unexpected(alias_limit());
        ++cursor;
        return Node{&target, event.link};
      }
      case EventKind::SequenceStart:
      case EventKind::MappingStart: {
        // Past its end, or onto the Stop event when the parser stopped inside
        // it, so that the next take reports why.
        Node node{&event, cursor};
        cursor = events_[event.link].kind == EventKind::Stop ? event.link : event.link + 1;
        return node;
      }
      default: {
        Node node{&event, cursor};
        ++cursor;
        return node;
      }
    }
  }

  // Reads a record: each key of the mapping is checked against the shape and
  // its value handed to `read_value(key_index, value_node, value_path)`.
  template <class ReadValue>
  Status record(Node node, const NodePath& path, const RecordShape& shape, ReadValue&& read_value) {
    Status status = record_body(node, path, shape, read_value);
    return located(std::move(status), path, node);
  }

  Status text(Node node, const NodePath& path, std::string& out);
  // The text as the document holds it: valid only while the document lives.
  Status text(Node node, const NodePath& path, std::string_view& out);
  Status boolean(Node node, const NodePath& path, bool& out);
  Status unsigned_integer(Node node, const NodePath& path, std::uint64_t max, std::string_view expecting,
                          std::uint64_t& out);

  template <class Enum, std::size_t N>
  Status enumeration(Node node, const NodePath& path, const std::array<std::string_view, N>& names, Enum& out) {
    std::size_t index = 0;
    Status status = enumeration_index(node, names, index);
    if (status) out = static_cast<Enum>(index);
    return located(std::move(status), path, node);
  }

  // An optional value: absent for an untagged plain null (including the
  // empty value), or a plain null with the core null tag; any other node is
  // read by `read_value`. The "expected null" failure of a core-tagged plain
  // scalar is left for the enclosing record to locate.
  template <class T, class ReadValue>
  Status optional(Node node, std::optional<T>& out, ReadValue&& read_value) {
    const Event& event = *node.event;
    if (event.kind == EventKind::Scalar && event.style == ScalarStyle::Plain) {
      if (event.tag == TagKind::None && (event.text.empty() || is_null_word(event.text))) {
        out.reset();
        return {};
      }
      if (event.tag == TagKind::Null) {
        if (is_null_word(event.text)) {
          out.reset();
          return {};
        }
        return std::unexpected(invalid_value(found_string(event.text), expecting::kNull));
      }
    }
    return read_value(out.emplace());
  }

  // A list: each item handed to `read_item(item_node, item_path)`. The
  // empty value is the empty list.
  template <class ReadItem>
  Status list(Node node, const NodePath& path, ReadItem&& read_item) {
    Status status = list_body(node, path, read_item);
    return located(std::move(status), path, node);
  }

  // How many items the sequence at `node` holds, counting no further than
  // `cap` and no further than the parser read: enough to size a list before
  // it is read. Not a sequence: none.
  std::size_t item_count(Node node, std::size_t cap) const {
    if (node.event->kind != EventKind::SequenceStart) return 0;
    std::size_t count = 0;
    std::uint32_t cursor = node.index + 1;
    while (count < cap) {
      const Event& event = events_[cursor];
      if (event.kind == EventKind::SequenceEnd || event.kind == EventKind::Stop) break;
      ++count;
      if (event.kind == EventKind::SequenceStart || event.kind == EventKind::MappingStart) {
        if (events_[event.link].kind == EventKind::Stop) break;
        cursor = event.link + 1;
      } else {
        ++cursor;
      }
    }
    return count;
  }

  // A map of named entries: for each entry `read_name(name_node)`, then
  // `read_value(value_node)`. The empty value is the empty map.
  template <class ReadName, class ReadValue>
  Status map(Node node, const NodePath& path, ReadName&& read_name, ReadValue&& read_value) {
    Status status = map_body(node, read_name, read_value);
    return located(std::move(status), path, node);
  }

 private:
  // Takes one unit of the nesting budget for as long as it lives.
  class NestingUnit {
   public:
    explicit NestingUnit(int& budget) : budget_(budget) { --budget_; }
    ~NestingUnit() { ++budget_; }
    NestingUnit(const NestingUnit&) = delete;
    NestingUnit& operator=(const NestingUnit&) = delete;

   private:
    int& budget_;
  };

  static Status located(Status status, const NodePath& path, Node node) {
    if (!status && status.error().kind == YamlErrorKind::Message && !status.error().located) {
      locate(status.error(), path.write(), node.event->position);
    }
    return status;
  }

  [[nodiscard]] Failure stopped() const;

  Status enumeration_index(Node node, std::span<const std::string_view> names, std::size_t& index);
  // The key of a record's mapping, or the failure located at the key node.
  [[nodiscard]] std::expected<std::size_t, Failure> record_key(Node key, const NodePath& path,
                                                               const RecordShape& shape);

  template <class ReadValue>
  Status record_body(Node node, const NodePath& path, const RecordShape& shape, ReadValue& read_value) {
    const Event& event = *node.event;
    std::uint32_t seen = 0;
    if (event.is_empty_plain()) return missing(shape, seen);
    if (event.kind != EventKind::MappingStart) return std::unexpected(wrong_type(event, shape.expecting));
    if (nesting_ == 0) return std::unexpected(nesting_limit(event.position));
    NestingUnit unit(nesting_);
    std::uint32_t cursor = node.index + 1;
    while (events_[cursor].kind != EventKind::MappingEnd) {
      auto key = take(cursor);
      if (!key) return std::unexpected(std::move(key.error()));
      auto index = record_key(*key, path, shape);
      if (!index) return std::unexpected(std::move(index.error()));
      const std::uint32_t bit = std::uint32_t{1} << *index;
      if (seen & bit) return std::unexpected(duplicate_field(shape.keys[*index]));
      seen |= bit;
      auto value = take(cursor);
      if (!value) return std::unexpected(std::move(value.error()));
      const NodePath value_path = path.key(key->event->text);
      if (Status status = read_value(*index, *value, value_path); !status) return status;
    }
    return missing(shape, seen);
  }

  static Status missing(const RecordShape& shape, std::uint32_t seen) {
    const std::uint32_t absent = shape.required & ~seen;
    if (absent == 0) return {};
    return std::unexpected(missing_field(shape.keys[static_cast<std::size_t>(std::countr_zero(absent))]));
  }

  template <class ReadItem>
  Status list_body(Node node, const NodePath& path, ReadItem& read_item) {
    const Event& event = *node.event;
    if (event.is_empty_plain()) return {};
    if (event.kind != EventKind::SequenceStart) return std::unexpected(wrong_type(event, expecting::kSequence));
    if (nesting_ == 0) return std::unexpected(nesting_limit(event.position));
    NestingUnit unit(nesting_);
    std::uint32_t cursor = node.index + 1;
    for (std::size_t i = 0; events_[cursor].kind != EventKind::SequenceEnd; ++i) {
      auto item = take(cursor);
      if (!item) return std::unexpected(std::move(item.error()));
      if (Status status = read_item(*item, path.item(i)); !status) return status;
    }
    return {};
  }

  template <class ReadName, class ReadValue>
  Status map_body(Node node, ReadName& read_name, ReadValue& read_value) {
    const Event& event = *node.event;
    if (event.is_empty_plain()) return {};
    if (event.kind != EventKind::MappingStart) return std::unexpected(wrong_type(event, expecting::kMap));
    if (nesting_ == 0) return std::unexpected(nesting_limit(event.position));
    NestingUnit unit(nesting_);
    std::uint32_t cursor = node.index + 1;
    while (events_[cursor].kind != EventKind::MappingEnd) {
      auto name = take(cursor);
      if (!name) return std::unexpected(std::move(name.error()));
      if (Status status = read_name(*name); !status) return status;
      auto value = take(cursor);
      if (!value) return std::unexpected(std::move(value.error()));
      if (Status status = read_value(*value); !status) return status;
    }
    return {};
  }

  std::span<const Event> events_;
  const std::optional<Failure>& held_error_;
  std::uint64_t replay_budget_;
  bool has_aliases_;
  std::uint64_t replayed_ = 0;
  int nesting_ = static_cast<int>(kNestingLimit);
};

}  // namespace tarvex::yaml

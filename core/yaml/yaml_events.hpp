// The events of the first YAML document of a text, collected before any
// record is read so that aliases can be replayed from them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/text/stop_check.hpp"
#include "core/yaml/yaml_failure.hpp"
#include "core/yaml/yaml_memory.hpp"

namespace tarvex::yaml {

// At most this many mappings and sequences are read nested inside one
// another; the next level fails.
inline constexpr std::size_t kNestingLimit = 128;

enum class EventKind : std::uint8_t {
  Scalar,
  SequenceStart,
  SequenceEnd,
  MappingStart,
  MappingEnd,
  Alias,
  // Closes the collected events: reading that reaches it gets the error that
  // stopped the parser, if any.
  Stop,
};

enum class ScalarStyle : std::uint8_t { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

// A node's tag as the readers tell tags apart: the core schema's tags (written
// with "!!"), local tags (written with one "!"), and every other tag.
enum class TagKind : std::uint8_t { None, Local, Int, Bool, Null, Float, Str, Other };

struct Event {
  EventKind kind = EventKind::Stop;
  ScalarStyle style = ScalarStyle::Plain;
  TagKind tag = TagKind::None;
  // A start: the index of its end (of the Stop event when the parser stopped
  // inside it). An end: the index of its start. An alias: the index of the
  // first event of the node that its anchor names.
  std::uint32_t link = 0;
  Position position;
  std::string_view text;      // a scalar's content
  std::string_view tag_text;  // a local tag as written, with its "!"

  bool is_empty_plain() const { return kind == EventKind::Scalar && style == ScalarStyle::Plain && text.empty(); }
};

// One document's events, ending with a Stop event. Texts live in the
// document's own storage, so a Document is moved, never copied. Parsed inside
// a YamlMemoryScope, its storage comes from that scope's pool, and it must be
// dropped before the scope ends.
class Document {
 public:
  // `poll`, when given, is asked every few thousand events; when it says to
  // stop, the events end there, as if the text did.
  static Document parse(std::string_view text, StopPoll* poll = nullptr);

  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  ~Document();

  std::span<const Event> events() const { return events_; }
  // The events of the document's nodes, without the Stop event.
  std::size_t node_event_count() const { return events_.size() - 1; }
  // The error that stopped the parser inside the first document: a Syntax
  // error or UnknownAnchor; or NestingLimit where the collected events stop
  // below the deepest level that reading can enter.
  const std::optional<Failure>& held_error() const { return held_error_; }
  // Whether anything, even a broken or empty document, follows the first.
  bool more_documents() const { return more_documents_; }
  // Whether any alias event was collected: a document without one needs no
  // replay accounting.
  bool has_aliases() const { return has_aliases_; }

 private:
  Document() = default;
  struct Arena;

  std::vector<Event, PoolAllocator<Event>> events_;
  std::optional<Failure> held_error_;
  bool more_documents_ = false;
  bool has_aliases_ = false;
  std::unique_ptr<Arena> arena_;
};

}  // namespace tarvex::yaml

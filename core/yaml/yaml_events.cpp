#include "core/yaml/yaml_events.hpp"

#include <yaml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "core/text/decimal.hpp"
#include "core/text/invariant.hpp"
#include "core/yaml/yaml_memory.hpp"

namespace tarvex::yaml {

// Scalar and tag texts copied out of the parser's events, in a few large
// blocks so that the views into them stay put while more are added.
struct Document::Arena {
  explicit Arena(std::size_t first_block) : block_size(std::max<std::size_t>(first_block, 256)) {}
  ~Arena() {
    for (void* block : blocks) BlockSource::release(block);
  }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  std::string_view store(const void* data, std::size_t size) {
    if (size == 0) return {};
    if (size > left) {
      std::size_t capacity = std::max(block_size, size);
      blocks.reserve(blocks.size() + 1);
      next = static_cast<char*>(source.allocate(capacity));
      if (next == nullptr) throw std::bad_alloc();
      blocks.push_back(next);
      left = capacity;
      block_size *= 2;
    }
    char* start = next;
    std::memcpy(start, data, size);
    next += size;
    left -= size;
    return {start, size};
  }

  BlockSource source;
  std::vector<void*, PoolAllocator<void*>> blocks;
  char* next = nullptr;
  std::size_t left = 0;
  std::size_t block_size;
};

Document::~Document() = default;

namespace {

Position position_of(const yaml_mark_t& mark) {
  return Position{mark.index, mark.line, mark.column};
}

class Parser {
 public:
  // The parser decodes its input a buffer ahead of the scanner, so a broken
  // byte or a control character is reported as soon as its buffer is read,
  // before the events of the text in front of it.
  explicit Parser(std::string_view text) {
    if (yaml_parser_initialize(&parser_) == 0) throw std::bad_alloc();
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Parser() { yaml_parser_delete(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool next(yaml_event_t& event) { return yaml_parser_parse(&parser_, &event) != 0; }

  // The parser's error: the problem, where it lies (decoding errors have only
  // a byte offset), and what the parser was doing, if it says.
  Failure error() const {
    std::string text = parser_.problem != nullptr ? parser_.problem : "out of memory";
    // Decoding errors leave the problem mark at the start and give the
    // offset of the bad byte instead.
    const Position problem = position_of(parser_.problem_mark);
    const std::size_t offset = parser_.problem_offset;
    if (problem.line == 0 && problem.column == 0) {
      if (offset != 0) {
        text += " at position ";
        append_decimal(text, offset);
      }
    } else {
      text += position_suffix(problem);
    }
    if (parser_.context != nullptr) {
      text += ", ";
      text += parser_.context;
      Position context = position_of(parser_.context_mark);
      if (!(context.line == 0 && context.column == 0) &&
          !(context.line == problem.line && context.column == problem.column)) {
        text += position_suffix(context);
      }
    }
    return Failure{YamlErrorKind::Syntax, std::move(text), true};
  }

 private:
  YamlMemoryScope memory_;  // outlives the parser, which frees into it
  yaml_parser_t parser_{};
};

struct EventHolder {
  yaml_event_t event{};
  ~EventHolder() { yaml_event_delete(&event); }
};

TagKind tag_kind(const yaml_char_t* tag) {
  if (tag == nullptr) return TagKind::None;
  std::string_view text(reinterpret_cast<const char*>(tag));
  if (text.starts_with('!')) return TagKind::Local;
  if (text == YAML_INT_TAG) return TagKind::Int;
  if (text == YAML_BOOL_TAG) return TagKind::Bool;
  if (text == YAML_NULL_TAG) return TagKind::Null;
  if (text == YAML_FLOAT_TAG) return TagKind::Float;
  if (text == YAML_STR_TAG) return TagKind::Str;
  return TagKind::Other;
}

ScalarStyle scalar_style(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE: return ScalarStyle::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return ScalarStyle::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE: return ScalarStyle::Literal;
    case YAML_FOLDED_SCALAR_STYLE: return ScalarStyle::Folded;
    default: return ScalarStyle::Plain;
  }
}

}  // namespace

Document Document::parse(std::string_view text, StopPoll* poll) {
  Document document;
  document.arena_ = std::make_unique<Arena>(text.size() + 64);
  auto& events = document.events_;
  events.reserve(text.size() / 8 + 4);

  Parser parser(text);
  std::vector<std::uint32_t> open;  // starts still waiting for their end
  open.reserve(16);
  std::unordered_map<std::string, std::uint32_t> anchors;
  constexpr std::size_t kMaxEvents = std::numeric_limits<std::uint32_t>::max() - 1;

  auto node = [&](EventKind kind, const yaml_event_t& source, const yaml_char_t* anchor, const yaml_char_t* tag) {
    require(events.size() < kMaxEvents, "event index fits 32 bits");
    auto index = static_cast<std::uint32_t>(events.size());
    Event& event = events.emplace_back();
    event.kind = kind;
    event.position = position_of(source.start_mark);
    event.tag = tag_kind(tag);
    if (event.tag == TagKind::Local) {
      event.tag_text = document.arena_->store(tag, std::strlen(reinterpret_cast<const char*>(tag)));
    }
    if (anchor != nullptr) anchors.insert_or_assign(reinterpret_cast<const char*>(anchor), index);
    return index;
  };
  auto close = [&](EventKind kind, const yaml_event_t& source) {
    require(!open.empty(), "collection end matches a start");
    std::uint32_t start = open.back();
    open.pop_back();
    auto index = static_cast<std::uint32_t>(events.size());
    events[start].link = index;
    Event& event = events.emplace_back();
    event.kind = kind;
    event.position = position_of(source.end_mark);
    event.link = start;
  };

  // One event record serves the whole parse: each event is released before
  // the parser fills the record with the next (and by the holder on the way
  // out), so the record needs no clearing of its own per event.
  EventHolder holder;
  yaml_event_t& source = holder.event;
  bool done = false;
  while (!done) {
    yaml_event_delete(&source);
    if (poll != nullptr && poll->tick()) break;
    if (!parser.next(source)) {
      document.held_error_ = parser.error();
      break;
    }
    switch (source.type) {
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_START_EVENT: break;
      case YAML_STREAM_END_EVENT: {
        // No document at all: one empty node where the input ends, which the
        // parser places on the line after the last one.
        Event& empty = events.emplace_back();
        empty.kind = EventKind::Scalar;
        empty.position = position_of(source.start_mark);
        done = true;
        break;
      }
      case YAML_DOCUMENT_END_EVENT: {
        EventHolder further;
        document.more_documents_ = !parser.next(further.event) || further.event.type != YAML_STREAM_END_EVENT;
        done = true;
        break;
      }
      case YAML_SCALAR_EVENT: {
        const auto& scalar = source.data.scalar;
        std::uint32_t index = node(EventKind::Scalar, source, scalar.anchor, scalar.tag);
        events[index].style = scalar_style(scalar.style);
        events[index].text = document.arena_->store(scalar.value, scalar.length);
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT:
        if (open.size() > kNestingLimit) {
          // Reading fails on entering the level above the limit, before any
          // event inside it is needed; the parser's scanner slows with every
          // open flow level, so nothing deeper is parsed.
          document.held_error_ = nesting_limit(position_of(source.start_mark));
          done = true;
          break;
        }
        if (source.type == YAML_SEQUENCE_START_EVENT) {
          open.push_back(node(EventKind::SequenceStart, source, source.data.sequence_start.anchor,
                              source.data.sequence_start.tag));
        } else {
          open.push_back(
              node(EventKind::MappingStart, source, source.data.mapping_start.anchor, source.data.mapping_start.tag));
        }
        break;
      case YAML_SEQUENCE_END_EVENT: close(EventKind::SequenceEnd, source); break;
      case YAML_MAPPING_END_EVENT: close(EventKind::MappingEnd, source); break;
      case YAML_ALIAS_EVENT: {
        auto found = anchors.find(reinterpret_cast<const char*>(source.data.alias.anchor));
        if (found == anchors.end()) {
          document.held_error_ = unknown_anchor(position_of(source.start_mark));
          done = true;
          break;
        }
        require(events.size() < kMaxEvents, "event index fits 32 bits");
        Event& alias = events.emplace_back();
        alias.kind = EventKind::Alias;
        alias.position = position_of(source.start_mark);
        alias.link = found->second;
        document.has_aliases_ = true;
        break;
      }
      default:  // no event: the parser has nothing more to give
        done = true;
        break;
    }
  }

  auto stop = static_cast<std::uint32_t>(events.size());
  events.emplace_back();  // Stop
  for (std::uint32_t start : open) events[start].link = stop;
  return document;
}

}  // namespace tarvex::yaml

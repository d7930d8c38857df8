#include "core/yaml_events.hpp"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "core/invariant.hpp"

namespace tarvex::yaml {

// Scalar and tag texts copied out of the parser's events, in a few large
// blocks so that the views into them stay put while more are added.
struct Document::Arena {
  explicit Arena(std::size_t first_block) : block_size(std::max<std::size_t>(first_block, 256)) {}

  std::string_view store(const void* data, std::size_t size) {
    if (size == 0) return {};
    if (size > left) {
      std::size_t capacity = std::max(block_size, size);
      blocks.push_back(std::make_unique_for_overwrite<char[]>(capacity));
      next = blocks.back().get();
      left = capacity;
      block_size *= 2;
    }
    char* start = next;
    std::memcpy(start, data, size);
    next += size;
    left -= size;
    return {start, size};
  }

  std::vector<std::unique_ptr<char[]>> blocks;
  char* next = nullptr;
  std::size_t left = 0;
  std::size_t block_size;
};

Document::~Document() = default;

namespace {

Position position_of(const yaml_mark_t& mark) { return Position{mark.index, mark.line, mark.column}; }

// The offset of the first byte that the parser's decoder will refuse: a
// broken UTF-8 sequence or a character that YAML does not allow in a stream.
// Past it the input is handed over byte by byte, so that the decoder, which
// otherwise works a whole buffer ahead of the scanner, stops only where the
// scanner arrives and every event before the bad byte is still delivered.
std::size_t first_undecodable(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    return size;  // UTF-16, decoded by the parser on its own terms
  }
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < size) {
    unsigned char octet = bytes[i];
    if (octet < 0x80) {
      if ((octet >= 0x20 && octet <= 0x7E) || octet == 0x09 || octet == 0x0A || octet == 0x0D) {
        ++i;
        continue;
      }
      return i;
    }
    std::size_t width = (octet & 0xE0) == 0xC0 ? 2 : (octet & 0xF0) == 0xE0 ? 3 : (octet & 0xF8) == 0xF0 ? 4 : 0;
    if (width == 0 || size - i < width) return i;
    char32_t value = octet & (width == 2 ? 0x1F : width == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < width; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return i;
      value = (value << 6) | (bytes[i + k] & 0x3F);
    }
    bool shortest = (width == 2 && value >= 0x80) || (width == 3 && value >= 0x800) || (width == 4 && value >= 0x10000);
    bool allowed = value == 0x85 || (value >= 0xA0 && value <= 0xD7FF) || (value >= 0xE000 && value <= 0xFFFD) ||
                   (value >= 0x10000 && value <= 0x10FFFF);
    if (!shortest || !allowed) return i;
    i += width;
  }
  return size;
}

struct Input {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
  std::size_t careful_from;
};

int read_input(void* context, unsigned char* buffer, std::size_t capacity, std::size_t* size_read) {
  auto* input = static_cast<Input*>(context);
  std::size_t count = std::min(capacity, input->size - input->offset);
  if (input->offset < input->careful_from) {
    count = std::min(count, input->careful_from - input->offset);
  } else {
    count = std::min<std::size_t>(count, 1);
  }
  std::memcpy(buffer, input->data + input->offset, count);
  input->offset += count;
  *size_read = count;
  return 1;
}

class Parser {
 public:
  explicit Parser(std::string_view text)
      : input_{reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, first_undecodable(text)} {
    if (yaml_parser_initialize(&parser_) == 0) throw std::bad_alloc();
    yaml_parser_set_input(&parser_, read_input, &input_);
  }
  ~Parser() { yaml_parser_delete(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool next(yaml_event_t& event) { return yaml_parser_parse(&parser_, &event) != 0; }

  // The parser's error: the problem, where it lies (decoding errors have only
  // a byte offset), and what the parser was doing, if it says.
  Failure error() const {
    std::string text = parser_.problem != nullptr ? parser_.problem : "out of memory";
    const bool decoding = parser_.error == YAML_READER_ERROR;
    Position problem = decoding ? Position{} : position_of(parser_.problem_mark);
    std::size_t offset = decoding ? parser_.problem_offset : parser_.problem_mark.index;
    if (problem.line == 0 && problem.column == 0) {
      if (offset != 0) {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, offset);
        text += " at position ";
        text.append(buffer, end);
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
  Input input_;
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

Document Document::parse(std::string_view text) {
  Document document;
  document.arena_ = std::make_unique<Arena>(text.size() + 64);
  std::vector<Event>& events = document.events_;
  events.reserve(text.size() / 8 + 4);

  Parser parser(text);
  std::vector<std::uint32_t> open;  // starts still waiting for their end
  std::unordered_map<std::string, std::uint32_t> anchors;
  constexpr std::size_t kMaxEvents = std::numeric_limits<std::uint32_t>::max() - 1;

  auto node = [&](EventKind kind, const yaml_event_t& source, const yaml_char_t* anchor, const yaml_char_t* tag) {
    require(events.size() < kMaxEvents, "event index fits 32 bits");
    auto index = static_cast<std::uint32_t>(events.size());
    Event& event = events.emplace_back();
    event.kind = kind;
    event.position = position_of(source.start_mark);
    event.tag = tag_kind(tag);
    if (event.tag == TagKind::Local) event.tag_text = document.arena_->store(tag, std::strlen(reinterpret_cast<const char*>(tag)));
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

  bool done = false;
  while (!done) {
    EventHolder holder;
    yaml_event_t& source = holder.event;
    if (!parser.next(source)) {
      document.held_error_ = parser.error();
      break;
    }
    switch (source.type) {
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_START_EVENT:
        break;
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
          open.push_back(node(EventKind::MappingStart, source, source.data.mapping_start.anchor,
                              source.data.mapping_start.tag));
        }
        break;
      case YAML_SEQUENCE_END_EVENT:
        close(EventKind::SequenceEnd, source);
        break;
      case YAML_MAPPING_END_EVENT:
        close(EventKind::MappingEnd, source);
        break;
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

#include "core/yaml/yaml_node_reader.hpp"

#include <algorithm>
#include <vector>

#include "core/text/decimal.hpp"
#include "core/text/invariant.hpp"

namespace tarvex::yaml {
namespace {

// A scalar whose text a boolean or number reader parses: a plain one, or a
// literal block that carries the core tag `tag`.
bool readable_scalar(const Event& event, TagKind tag) {
  return event.kind == EventKind::Scalar &&
         (event.style == ScalarStyle::Plain || (event.style == ScalarStyle::Literal && event.tag == tag));
}

}  // namespace

std::string NodePath::write() const {
  std::vector<const NodePath*> chain;
  for (const NodePath* step = this; step->step_ != Step::Root; step = step->parent_) chain.push_back(step);
  if (chain.empty()) return ".";
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const NodePath& step = **it;
    if (step.step_ == Step::Key) {
      if (it != chain.rbegin()) out += '.';
      out.append(step.name_);
      continue;
    }
    if (it == chain.rbegin()) out += '.';  // an item of the root itself
    out += '[';
    append_decimal(out, step.index_);
    out += ']';
  }
  return out;
}

bool NodeReader::replays_beyond_budget() const {
  if (!has_aliases_) return false;
  // Sums, alias by alias in document order, what `take` will add for it and
  // for the aliases met while its node is replayed. An anchored collection
  // lies wholly before every alias that names it once it is closed, so the
  // replays inside it are already summed in `before`; an alias inside the
  // open collection that it names would replay itself without end.
  const std::uint64_t cap = replay_budget_ + 1;
  std::vector<std::uint64_t> before;  // before[i]: the sum over the aliases among events [0, i)
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const Event& event = events_[i];
    if (event.kind != EventKind::Alias) {
      if (!before.empty()) before.push_back(total);
      continue;
    }
    if (before.empty()) before.assign(i + 1, 0);
    const Event& target = events_[event.link];
    std::uint64_t cost = 1;
    if (target.kind == EventKind::SequenceStart || target.kind == EventKind::MappingStart) {
      if (target.link > i) return true;
      cost = std::uint64_t{target.link} - event.link + 1 + (before[target.link] - before[event.link + 1]);
    }
    total = std::min(cap, total + cost);
    if (total == cap) return true;
    before.push_back(total);
  }
  return false;
}

Failure NodeReader::stopped() const {
  require(held_error_.has_value(), "events end early only where the parser stopped");
  return *held_error_;
}

Status NodeReader::text(Node node, const NodePath& path, std::string& out) {
  std::string_view text;
  Status status = this->text(node, path, text);
  if (status) out.assign(text);
  return status;
}

Status NodeReader::text(Node node, const NodePath& path, std::string_view& out) {
  const Event& event = *node.event;
  if (event.kind != EventKind::Scalar) {
    return located(std::unexpected(wrong_type(event, expecting::kString)), path, node);
  }
  out = event.text;
  return {};
}

Status NodeReader::boolean(Node node, const NodePath& path, bool& out) {
  const Event& event = *node.event;
  if (readable_scalar(event, TagKind::Bool)) {
    if (auto value = parse_bool(event.text)) {
      out = *value;
      return {};
    }
  }
  return located(std::unexpected(wrong_type(event, expecting::kBoolean)), path, node);
}

Status NodeReader::unsigned_integer(Node node, const NodePath& path, std::uint64_t max, std::string_view expecting,
                                    std::uint64_t& out) {
  const Event& event = *node.event;
  if (readable_scalar(event, TagKind::Int)) {
    if (auto value = parse_unsigned64(event.text)) {
      if (*value > max) {
        return located(std::unexpected(invalid_value(found_integer(Integer{*value, false, false}), expecting)), path,
                       node);
      }
      out = *value;
      return {};
    }
  }
  return located(std::unexpected(wrong_type(event, expecting)), path, node);
}

Status NodeReader::enumeration_index(Node node, std::span<const std::string_view> names, std::size_t& index) {
  const Event& event = *node.event;
  auto find = [&](std::string_view name) -> Status {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        index = i;
        return {};
      }
    }
    return std::unexpected(unknown_variant(name, names));
  };
  if (event.tag != TagKind::Local) {
    if (event.kind == EventKind::Scalar) return find(event.text);
    return std::unexpected(wrong_type(event, expecting::kEnumTag));
  }
  // A value named by its tag ("!certified"); the bare tag "!" is its own name.
  std::string_view name = event.tag_text;
  if (name.size() > 1) name.remove_prefix(1);
  if (Status status = find(name); !status) return status;
  if (event.kind != EventKind::Scalar) return std::unexpected(wrong_type(event, expecting::kUnit));
  if (event.style == ScalarStyle::Plain && (event.text.empty() || is_null_word(event.text))) return {};
  return std::unexpected(invalid_value(found_string(event.text), expecting::kNull));
}

std::expected<std::size_t, Failure> NodeReader::record_key(Node key, const NodePath& path, const RecordShape& shape) {
  const Event& event = *key.event;
  Failure failure;
  if (event.kind != EventKind::Scalar) {
    failure = wrong_type(event, expecting::kFieldIdentifier);
  } else {
    for (std::size_t i = 0; i < shape.keys.size(); ++i) {
      if (shape.keys[i] == event.text) return i;
    }
    failure = unknown_field(event.text, shape.keys);
  }
  locate(failure, path.write(), event.position);
  return std::unexpected(std::move(failure));
}

}  // namespace tarvex::yaml

#include "core/outputs/bundle_text.hpp"

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/json/json_value.hpp"
#include "core/records/model.hpp"
#include "core/text/decimal.hpp"

namespace tarvex {
namespace {

// Writes one JSON object. Keys are written in the order given, which every
// writer below keeps in ascending byte order, the order of the value tree.
class ObjectText {
 public:
  explicit ObjectText(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectText() { out_ += '}'; }
  ObjectText(const ObjectText&) = delete;
  ObjectText& operator=(const ObjectText&) = delete;

  // Starts the member `key`; its value is written next.
  std::string& key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    json::write_string(key, out_);
    out_ += ':';
    return out_;
  }

  // Starts the member named by a record field, whose name needs no escape.
  std::string& field(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_.append(name);
    out_.append("\":", 2);
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

template <typename Record>
void write_record(const Record& record, std::string& out);

template <typename T>
void write_field(const T& value, std::string& out) {
  if constexpr (std::is_enum_v<T>) {
    json::write_string(name(value), out);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    append_decimal(out, value);
  } else if constexpr (kIsText<T>) {
    json::write_string(value, out);
  } else if constexpr (kIsOptional<T>) {
    if (value) {
      write_field(*value, out);
    } else {
      out += "null";
    }
  } else if constexpr (kIsList<T>) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ',';
      write_field(value[i], out);
    }
    out += ']';
  } else {
    write_record(value, out);
  }
}

template <typename Record>
void write_record(const Record& record, std::string& out) {
  ObjectText object(out);
  for_each_field_by_key<Record>([&](const auto& field) { write_field(record.*field.member, object.field(field.key)); });
}

// A map keyed by name, whose keys are unique and iterate in byte order.
template <typename Map>
void write_map(const Map& map, std::string& out) {
  ObjectText object(out);
  for (const auto& [key, value] : map) write_field(value, object.key(key));
}

}  // namespace

void write_bundle_json(const Bundle& bundle, std::string& out) {
  ObjectText object(out);
  write_field(bundle.bundle_version, object.field("bundle_version"));
  write_map(bundle.connections, object.field("connections"));
  write_field(bundle.generated_at_epoch, object.field("generated_at_epoch"));
  write_map(bundle.join_graph, object.field("join_graph"));
  write_record(bundle.project, object.field("project"));
  write_field(bundle.spec_version, object.field("spec_version"));
  write_map(bundle.tables, object.field("tables"));
  write_field(bundle.tool_version, object.field("tool_version"));
}

}  // namespace tarvex

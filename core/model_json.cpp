#include "core/model_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/unicode_escape.hpp"

namespace tarvex {
namespace {

json::Value optional_text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return json::Value(*text);
}

json::Value text_list(const std::vector<std::string>& texts) {
  json::Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) array.emplace_back(text);
  return array;
}

template <typename Record>
json::Value record_list(const std::vector<Record>& records) {
  json::Array array;
  array.reserve(records.size());
  for (const Record& record : records) array.push_back(to_json(record));
  return array;
}

template <typename Record>
json::Value optional_record(const std::optional<Record>& record) {
  if (!record) return nullptr;
  return to_json(*record);
}

// Builds one object from its keys in declared order; the tree sorts them.
class ObjectBuilder {
 public:
  explicit ObjectBuilder(std::size_t keys) { object_.reserve(keys); }
  ObjectBuilder& add(std::string_view key, json::Value value) {
    object_.append(std::string(key), std::move(value));
    return *this;
  }
  json::Value done() {
    object_.finish();
    return std::move(object_);
  }

 private:
  json::Object object_;
};

constexpr std::string_view kGrainExpectation =
    "expected one of `hour`, `day`, `week`, `month`, `quarter`, `year`";

void append_hex(std::string& out, std::uint32_t code) {
  char buffer[8];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, code, 16);
  out.append(buffer, result.ptr);
}

// Decodes one UTF-8 sequence at `i`; a malformed one reads as U+FFFD of one
// byte so that no input can stall the loop.
std::uint32_t decode_utf8(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, code = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, code = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, code = b0 & 0x07, minimum = 0x10000;
  }
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    code = (code << 6) | (b & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return code;
}

template <typename Integer>
std::string integer_found(Integer n) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  std::string text = "integer `";
  text.append(buffer, result.ptr);
  text += '`';
  return text;
}

}  // namespace

// Each writer appends its keys in byte order, the order the object keeps
// anyway, so finishing an object never has to sort it. (Declared order is the
// order of the record's members in core/model.hpp.)

json::Value to_json(const Deprecation& deprecation) {
  return ObjectBuilder(2)
      .add("note", deprecation.note)
      .add("replaced_by", optional_text(deprecation.replaced_by))
      .done();
}

json::Value to_json(const Source& source) {
  return ObjectBuilder(5)
      .add("connection", optional_text(source.connection))
      .add("format", name(source.format))
      .add("location", optional_text(source.location))
      .add("relation", optional_text(source.relation))
      .add("schema", optional_text(source.schema))
      .done();
}

json::Value to_json(const Table& table) {
  return ObjectBuilder(7)
      .add("deprecation", optional_record(table.deprecation))
      .add("description", optional_text(table.description))
      .add("grain", optional_text(table.grain))
      .add("name", table.name)
      .add("owner", optional_text(table.owner))
      .add("status", name(table.status))
      .add("tags", text_list(table.tags))
      .done();
}

json::Value to_json(const Column& column) {
  return ObjectBuilder(8)
      .add("classification", name(column.classification))
      .add("deprecated", optional_record(column.deprecated))
      .add("description", optional_text(column.description))
      .add("name", column.name)
      .add("primary_key", column.primary_key)
      .add("synonyms", text_list(column.synonyms))
      .add("time_dimension", column.time_dimension)
      .add("type", column.type)
      .done();
}

json::Value to_json(const Metric& metric) {
  json::Array grains;
  grains.reserve(metric.valid_grains.size());
  for (TimeGrain grain : metric.valid_grains) grains.emplace_back(name(grain));
  return ObjectBuilder(9)
      .add("context", optional_text(metric.context))
      .add("deprecated", optional_record(metric.deprecated))
      .add("description", optional_text(metric.description))
      .add("example_queries", text_list(metric.example_queries))
      .add("expr", metric.expr)
      .add("filters", text_list(metric.filters))
      .add("name", metric.name)
      .add("time_dimension", optional_text(metric.time_dimension))
      .add("valid_grains", std::move(grains))
      .done();
}

json::Value to_json(const JoinColumns& columns) {
  return ObjectBuilder(2).add("local", columns.local).add("remote", columns.remote).done();
}

json::Value to_json(const Relationship& relationship) {
  return ObjectBuilder(4)
      .add("columns", optional_record(relationship.columns))
      .add("on", optional_text(relationship.on))
      .add("to", relationship.to)
      .add("type", name(relationship.type))
      .done();
}

json::Value to_json(const View& view) {
  return ObjectBuilder(3)
      .add("description", optional_text(view.description))
      .add("name", view.name)
      .add("sql", view.sql)
      .done();
}

json::Value to_json(const Model& model) {
  return ObjectBuilder(8)
      .add("columns", record_list(model.columns))
      .add("context", optional_text(model.context))
      .add("metrics", record_list(model.metrics))
      .add("relationships", record_list(model.relationships))
      .add("source", to_json(model.source))
      .add("table", to_json(model.table))
      .add("version", model.version)
      .add("views", record_list(model.views))
      .done();
}

json::Value to_json(const ProjectInfo& project) {
  return ObjectBuilder(3)
      .add("description", optional_text(project.description))
      .add("name", project.name)
      .add("owner", optional_text(project.owner))
      .done();
}

json::Value to_json(const Connection& connection) {
  return ObjectBuilder(5)
      .add("database", optional_text(connection.database))
      .add("dsn_env", optional_text(connection.dsn_env))
      .add("host", optional_text(connection.host))
      .add("kind", name(connection.kind))
      .add("port", connection.port ? json::Value(*connection.port) : json::Value(nullptr))
      .done();
}

void write_time_grain_json(TimeGrain grain, std::string& out) {
  out += '"';
  out += name(grain);
  out += '"';
}

std::expected<TimeGrain, std::string> time_grain_from_name(std::string_view text) {
  for (std::size_t i = 0; i < kTimeGrainNames.size(); ++i) {
    if (kTimeGrainNames[i] == text) return static_cast<TimeGrain>(i);
  }
  std::string message = "unknown variant `";
  message += text;
  message += "`, ";
  message += kGrainExpectation;
  return std::unexpected(std::move(message));
}

std::expected<TimeGrain, std::string> time_grain_from_json_key(std::string_view key) {
  return time_grain_from_name(key);
}

std::expected<TimeGrain, std::string> time_grain_from_json(const json::Value& value) {
  if (const std::string* text = value.as_string()) return time_grain_from_name(*text);
  if (const json::Object* object = value.as_object()) {
    if (object->size() != 1) return std::unexpected(std::string("invalid value: map, expected map with a single key"));
    const auto& [key, inner] = *object->begin();
    auto grain = time_grain_from_json_key(key);
    if (!grain) return grain;
    if (!inner.is_null()) return std::unexpected("invalid type: " + describe_json_value(inner) + ", expected unit");
    return grain;
  }
  return std::unexpected("invalid type: " + describe_json_value(value) + ", expected string or map");
}

std::string describe_json_value(const json::Value& value) {
  struct Describe {
    std::string operator()(std::nullptr_t) const { return "unit value"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(std::uint64_t n) const { return integer_found(n); }
    std::string operator()(std::int64_t n) const { return integer_found(n); }
    std::string operator()(double d) const { return "floating point `" + plain_decimal(d) + "`"; }
    std::string operator()(const std::string& s) const { return "string " + quoted_for_message(s); }
    std::string operator()(const json::Array&) const { return "sequence"; }
    std::string operator()(const json::Object&) const { return "map"; }
  };
  return std::visit(Describe{}, value.storage());
}

std::string plain_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The longest fixed form of a finite double (the smallest subnormal) is
  // about 330 characters.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string quoted_for_message(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const std::uint32_t c = decode_utf8(text, i);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    const bool malformed = c == 0xFFFD && i - start == 1;
    if (malformed || is_escaped_in_quotes(static_cast<char32_t>(c))) {
      out += "\\u{";
      append_hex(out, c);
      out += '}';
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

}  // namespace tarvex

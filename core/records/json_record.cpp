#include "core/records/json_record.hpp"

#include <cstddef>
#include <variant>

#include "core/text/decimal.hpp"
#include "core/yaml/yaml_scalar.hpp"

namespace tarvex {
namespace {

template <typename Integer>
std::string integer_found(Integer n) {
  return record_messages::found_integer(decimal(n));
}

}  // namespace

std::string describe_json_value(const json::Value& value) {
  struct Describe {
    std::string operator()(std::nullptr_t) const { return std::string(record_messages::found::kUnit); }
    std::string operator()(bool b) const { return record_messages::found_boolean(b); }
    std::string operator()(std::uint64_t n) const { return integer_found(n); }
    std::string operator()(std::int64_t n) const { return integer_found(n); }
    std::string operator()(double d) const { return record_messages::found_float(yaml::write_float(d)); }
    std::string operator()(const std::string& s) const { return record_messages::found_string(s); }
    std::string operator()(const json::Array&) const { return std::string(record_messages::found::kSequence); }
    std::string operator()(const json::Object&) const { return std::string(record_messages::found::kMap); }
  };
  return std::visit(Describe{}, value.storage());
}

namespace json_record {

std::expected<std::size_t, std::string> enum_index_by_name(std::string_view text,
                                                           std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return i;
  }
  return Failure(record_messages::unknown_variant(text, names));
}

std::expected<std::size_t, std::string> enum_index(const json::Value& value, std::span<const std::string_view> names) {
  if (const std::string* text = value.as_string()) return enum_index_by_name(*text, names);
  if (const json::Object* object = value.as_object()) {
    if (object->size() != 1)
      return Failure(record_messages::invalid_value(record_messages::found::kMap, expecting::kSingleKeyMap));
    // The key names the value before the value is looked at.
    const auto& [key, inner] = *object->begin();
    auto index = enum_index_by_name(key, names);
    if (!index) return index;
    if (!inner.is_null()) return invalid_type(inner, expecting::kUnit);
    return index;
  }
  return invalid_type(value, expecting::kEnumJson);
}

}  // namespace json_record
}  // namespace tarvex

#include "query/query.hpp"

#include <charconv>
#include <utility>

#include "core/model_json.hpp"

namespace tarvex {
namespace {

using Error = std::unexpected<std::string>;

Error invalid_type(const json::Value& value, std::string_view expected) {
  std::string text = "invalid type: ";
  text += describe_json_value(value);
  text += ", expected ";
  text += expected;
  return Error(std::move(text));
}

template <typename Integer>
std::string decimal(Integer n) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, result.ptr);
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return Error("invalid length " + decimal(length) + ", expected " + std::string(expected));
}

std::expected<std::vector<std::string>, std::string> read_texts(const json::Value& value) {
  const json::Array* array = value.as_array();
  if (array == nullptr) return invalid_type(value, "a sequence");
  std::vector<std::string> texts;
  texts.reserve(array->size());
  for (const json::Value& item : *array) {
    const std::string* text = item.as_string();
    if (text == nullptr) return invalid_type(item, "a string");
    texts.push_back(*text);
  }
  return texts;
}

std::expected<std::optional<TimeGrain>, std::string> read_grain(const json::Value& value) {
  if (value.is_null()) return std::nullopt;
  auto grain = time_grain_from_json(value);
  if (!grain) return Error(std::move(grain.error()));
  return *grain;
}

std::expected<std::vector<OrderBy>, std::string> read_order_by(const json::Value& value) {
  const json::Array* array = value.as_array();
  if (array == nullptr) return invalid_type(value, "a sequence");
  std::vector<OrderBy> items;
  items.reserve(array->size());
  for (const json::Value& item : *array) {
    auto order = OrderBy::from_json(item);
    if (!order) return Error(std::move(order.error()));
    items.push_back(std::move(*order));
  }
  return items;
}

std::expected<std::optional<std::uint64_t>, std::string> read_limit(const json::Value& value) {
  if (value.is_null()) return std::nullopt;
  if (const std::uint64_t* n = value.as_u64()) return *n;
  if (const std::int64_t* n = value.as_i64()) {
    if (*n >= 0) return static_cast<std::uint64_t>(*n);
    return Error("invalid value: integer `" + decimal(*n) + "`, expected u64");
  }
  return invalid_type(value, "u64");
}

std::expected<std::string, std::string> read_text(const json::Value& value) {
  const std::string* text = value.as_string();
  if (text == nullptr) return invalid_type(value, "a string");
  return *text;
}

std::expected<bool, std::string> read_flag(const json::Value& value) {
  const bool* flag = value.as_bool();
  if (flag == nullptr) return invalid_type(value, "a boolean");
  return *flag;
}

// Stores a successfully read field, or hands the failure on.
template <typename Field, typename Read>
std::optional<std::string> read_into(Field& field, Read&& result) {
  if (!result) return std::move(result.error());
  field = std::move(*result);
  return std::nullopt;
}

constexpr std::size_t kQueryFields = 6;

// Reads field number `index` (declared order) of a query from `value`.
std::optional<std::string> read_query_field(Query& query, std::size_t index, const json::Value& value) {
  switch (index) {
    case 0: return read_into(query.metrics, read_texts(value));
    case 1: return read_into(query.dimensions, read_texts(value));
    case 2: return read_into(query.filters, read_texts(value));
    case 3: return read_into(query.grain, read_grain(value));
    case 4: return read_into(query.order_by, read_order_by(value));
    default: return read_into(query.limit, read_limit(value));
  }
}

constexpr std::string_view kQueryFieldNames[kQueryFields] = {"metrics",  "dimensions", "filters",
                                                             "grain",    "order_by",   "limit"};

}  // namespace

std::expected<Query, std::string> Query::from_json(const json::Value& value) {
  Query query;
  if (const json::Object* object = value.as_object()) {
    bool has_metrics = false;
    // The tree keeps keys in byte order, which is the order they are judged in.
    for (const auto& [key, field_value] : *object) {
      std::size_t index = 0;
      while (index < kQueryFields && kQueryFieldNames[index] != key) ++index;
      if (index == kQueryFields) {
        return Error("unknown field `" + key +
                     "`, expected one of `metrics`, `dimensions`, `filters`, `grain`, `order_by`, `limit`");
      }
      if (auto failure = read_query_field(query, index, field_value)) {
        return Error(std::move(*failure));
      }
      has_metrics = has_metrics || index == 0;
    }
    if (!has_metrics) return Error(std::string("missing field `metrics`"));
    return query;
  }
  if (const json::Array* array = value.as_array()) {
    if (array->empty()) return invalid_length(0, "struct Query with 6 elements");
    for (std::size_t index = 0; index < kQueryFields && index < array->size(); ++index) {
      if (auto failure = read_query_field(query, index, (*array)[index])) return Error(std::move(*failure));
    }
    if (array->size() > kQueryFields) return invalid_length(array->size(), "fewer elements in array");
    return query;
  }
  return invalid_type(value, "struct Query");
}

std::expected<OrderBy, std::string> OrderBy::from_json(const json::Value& value) {
  OrderBy order;
  if (const json::Object* object = value.as_object()) {
    bool has_field = false;
    for (const auto& [key, field_value] : *object) {
      std::optional<std::string> failure;
      if (key == "field") {
        failure = read_into(order.field, read_text(field_value));
        has_field = true;
      } else if (key == "desc") {
        failure = read_into(order.desc, read_flag(field_value));
      } else {
        return Error("unknown field `" + key + "`, expected `field` or `desc`");
      }
      if (failure) return Error(std::move(*failure));
    }
    if (!has_field) return Error(std::string("missing field `field`"));
    return order;
  }
  if (const json::Array* array = value.as_array()) {
    if (array->empty()) return invalid_length(0, "struct OrderBy with 2 elements");
    if (auto failure = read_into(order.field, read_text((*array)[0]))) return Error(std::move(*failure));
    if (array->size() > 1) {
      if (auto failure = read_into(order.desc, read_flag((*array)[1]))) return Error(std::move(*failure));
    }
    if (array->size() > 2) return invalid_length(array->size(), "fewer elements in array");
    return order;
  }
  return invalid_type(value, "struct OrderBy");
}

}  // namespace tarvex

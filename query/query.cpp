#include "query/query.hpp"

#include "core/records/json_record.hpp"

namespace tarvex {

std::expected<Query, std::string> Query::from_json(const json::Value& value) {
  return json_record::read<Query>(value);
}

std::expected<OrderBy, std::string> OrderBy::from_json(const json::Value& value) {
  return json_record::read<OrderBy>(value);
}

}  // namespace tarvex

// JSON forms of the model records (every record but `Manifest`) and the
// reading of a `TimeGrain` from JSON.
//
// Every declared field is written, absent optional values as null, so a
// reader of the bundle sees the same keys whatever the YAML file left out.
// Enumerations are written by their lower-case names.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json/json_value.hpp"
#include "core/records/json_record.hpp"  // describe_json_value
#include "core/records/model.hpp"
#include "core/text/unicode_escape.hpp"  // quoted_for_message, used with describe_json_value

namespace tarvex {

json::Value to_json(const Deprecation& deprecation);
json::Value to_json(const Source& source);
json::Value to_json(const Table& table);
json::Value to_json(const Column& column);
json::Value to_json(const Metric& metric);
json::Value to_json(const JoinColumns& columns);
json::Value to_json(const Relationship& relationship);
json::Value to_json(const View& view);
json::Value to_json(const Model& model);
json::Value to_json(const ProjectInfo& project);
json::Value to_json(const Connection& connection);

// Appends the grain's name as a JSON string ("\"day\"") to JSON text being
// written by hand.
void write_time_grain_json(TimeGrain grain, std::string& out);

// Exact, case-sensitive match against the six lower-case names.
[[nodiscard]] std::expected<TimeGrain, std::string> time_grain_from_name(std::string_view text);
// The key of a one-key object naming a grain; same names and error as
// time_grain_from_name.
[[nodiscard]] std::expected<TimeGrain, std::string> time_grain_from_json_key(std::string_view key);
// A string naming a grain, or an object with that name as its single key and
// null as its value.
[[nodiscard]] std::expected<TimeGrain, std::string> time_grain_from_json(const json::Value& value);

}  // namespace tarvex

// The JSON reader: the text of a query as json.dumps makes it, or anything.
//
// Properties: a text gives a value or "{reason} at line {l} column {c}" on one
// line; a value prints as compact text that reads back to a value printing
// the same; nesting beyond the limit is refused, never followed.
#include <cstdint>
#include <string>

#include "core/json/json_value.hpp"
#include "fuzz/fuzz_check.hpp"

using namespace tarvex;

namespace {

int depth_of(const json::Value& value) {
  int deepest = 0;
  if (auto* array = value.as_array()) {
    for (const auto& item : *array) deepest = std::max(deepest, depth_of(item));
    return deepest + 1;
  }
  if (auto* object = value.as_object()) {
    for (const auto& [key, item] : *object) deepest = std::max(deepest, depth_of(item));
    return deepest + 1;
  }
  return 0;
}

void check_located(const std::string& error) {
  fuzz::check_error_text(error, false);
  auto at = error.rfind(" at line ");
  fuzz::check(at != std::string::npos && at > 0, "reader error carries no location", error);
  auto column = error.find(" column ", at);
  fuzz::check(column != std::string::npos, "reader error carries no column", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  auto value = json::parse(text);
  if (!value) {
    check_located(value.error());
    return 0;
  }
  fuzz::check(depth_of(*value) <= json::kMaxDepth, "reader accepted nesting beyond its limit");
  std::string printed = json::to_string(*value);
  // The reader's one caller hands it json.dumps output, which is ASCII; bytes
  // that are not UTF-8 pass through as they came.
  fuzz::check(fuzz::is_valid_utf8(printed) || !fuzz::is_valid_utf8(text), "printed JSON is not valid UTF-8", printed);
  auto again = json::parse(printed);
  if (!again) fuzz::fail("printed JSON does not read back", again.error() + " in " + printed);
  std::string reprinted = json::to_string(*again);
  fuzz::check(reprinted == printed, "printed JSON does not read back to the same print", printed + " vs " + reprinted);
  return 0;
}

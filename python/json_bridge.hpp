// Structured values cross between the library and Python as JSON text,
// through Python's own `json` module in both directions.
#pragma once

#include <Python.h>

#include <optional>
#include <string_view>

#include "core/json/json_value.hpp"
#include "python/py_ref.hpp"

namespace tarvex::py {

// The tree as plain Python values (dict, list, str, int, float, bool, None),
// via compact JSON text and `json.loads`. Null means an exception is pending.
Ref json_value_to_python(const json::Value& value);

// The same for JSON text written by hand (compact, keys in byte order).
Ref json_text_to_python(std::string_view text);

// `query` as a JSON value tree, via `json.dumps` and the library's reader.
// Nullopt means an exception is pending.
std::optional<json::Value> python_to_json_value(PyObject* query);

}  // namespace tarvex::py

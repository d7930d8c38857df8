// The JSON Schema (draft-07) of a model file: the `Model` record at the root,
// every record and enumeration that a model file holds under "definitions",
// with descriptions, defaults, required keys and enumeration values.
#pragma once

#include "core/json/json_value.hpp"

namespace tarvex {

// A new copy of the document on every call; it depends on nothing.
json::Value build_model_schema();

// The name the module function goes by.
inline json::Value model_json_schema() {
  return build_model_schema();
}

}  // namespace tarvex

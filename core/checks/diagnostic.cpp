#include "core/checks/diagnostic.hpp"

namespace tarvex {

json::Value Diagnostic::to_json() const {
  json::Object object;
  object.reserve(2);
  // Already in byte order: "file" < "message".
  object.append("file", file);
  object.append("message", message);
  object.finish();
  return object;
}

json::Value diagnostics_to_json(const Diagnostics& diagnostics) {
  json::Array array;
  array.reserve(diagnostics.size());
  for (const Diagnostic& d : diagnostics) array.push_back(d.to_json());
  return array;
}

}  // namespace tarvex

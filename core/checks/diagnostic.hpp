// One validation error or lint warning.
#pragma once

#include <string>
#include <vector>

#include "core/json/json_value.hpp"

namespace tarvex {

struct Diagnostic {
  std::string file;     // ModelFile::path_text of the model file concerned
  std::string message;  // a fixed sentence fragment, lower case, no full stop

  // "{file}: {message}"
  std::string text() const { return file + ": " + message; }

  // {"file": ..., "message": ...}
  json::Value to_json() const;
};

using Diagnostics = std::vector<Diagnostic>;

// An array of Diagnostic::to_json objects, in list order.
json::Value diagnostics_to_json(const Diagnostics& diagnostics);

}  // namespace tarvex

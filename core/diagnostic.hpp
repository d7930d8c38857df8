// One validation error or lint warning.
#pragma once

#include <string>
#include <vector>

namespace tarvex {

struct Diagnostic {
  std::string file;     // ModelFile::path_text, or the manifest's path
  std::string message;  // a fixed sentence fragment, lower case, no full stop

  // "{file}: {message}"
  std::string text() const { return file + ": " + message; }
};

using Diagnostics = std::vector<Diagnostic>;

}  // namespace tarvex

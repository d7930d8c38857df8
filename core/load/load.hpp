// Loading a project from disk: the manifest, its spec version, and every
// model file that the manifest's patterns match, in path order.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "core/load/file_read.hpp"
#include "core/load/glob.hpp"
#include "core/load/project.hpp"
#include "core/records/model_yaml.hpp"
#include "core/text/stop_check.hpp"

namespace tarvex {

// Why a project did not load.
struct LoadError {
  // The manifest, or a path that a pattern matched, could not be read whole
  // as UTF-8 text.
  struct Read {
    std::filesystem::path path;
    IoError error;
  };
  // The manifest did not read into a Manifest, or a model file into a Model.
  struct Parse {
    std::filesystem::path path;
    YamlError error;
  };
  // A `models` entry, joined to the root, is not a valid pattern.
  struct Glob {
    std::string pattern;  // the entry as written in the manifest
    PatternError error;
  };
  // The manifest path names no regular file.
  struct ManifestNotFound {
    std::filesystem::path path;
  };
  struct UnsupportedVersion {
    std::uint32_t found;
    std::uint32_t supported;
  };

  // The caller asked the load to stop (StopRequested said so); the caller
  // holds the reason.
  struct Stopped {};

  std::variant<Read, Parse, Glob, ManifestNotFound, UnsupportedVersion, Stopped> detail;

  // The one-line text that callers see.
  std::string message() const;
};

// Loads the project whose directory, or whose manifest file itself, `path`
// names. Only reads; the first failure ends the load. `stop`, when given, is
// asked between files and every few thousand directory entries or YAML
// events; when it says so, the load ends with `LoadError::Stopped`.
[[nodiscard]] std::expected<Project, LoadError> load_project(std::string_view path, StopRequested stop = nullptr);

}  // namespace tarvex

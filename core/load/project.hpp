// A loaded project: the manifest and every model file in path order.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/model.hpp"

namespace tarvex {

struct ModelFile {
  std::filesystem::path path;  // relative to Project::root when it lies under it
  std::string path_text;       // `path` as UTF-8 text (invalid bytes as U+FFFD): Diagnostic.file
  Model model;
};

struct Project {
  std::filesystem::path root;
  Manifest manifest;
  std::vector<ModelFile> models;
  // Bytes of the manifest and model texts read: a cheap measure of how large
  // a text written from the whole project runs, so that it is allocated once.
  std::size_t text_size = 0;
};

}  // namespace tarvex

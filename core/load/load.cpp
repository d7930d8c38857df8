#include "core/load/load.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/load/path_order.hpp"
#include "core/text/decimal.hpp"
#include "core/text/text.hpp"
#include "core/yaml/yaml_memory.hpp"

namespace tarvex {
namespace {

// The platform's join: an absolute `name` replaces `base`, and a separator
// goes between them unless `base` is empty or already ends in one.
std::string join_path(std::string_view base, std::string_view name) {
  if (base.empty() || name.starts_with('/')) return std::string(name);
  std::string out;
  out.reserve(base.size() + 1 + name.size());
  out += base;
  if (!base.ends_with('/')) out += '/';
  out += name;
  return out;
}

// Links are followed. A path with a NUL byte names nothing: the system calls
// would see only the part before it.
std::optional<mode_t> file_kind(const std::string& path) {
  struct stat status;
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_mode;
}

bool is_directory(const std::string& path) {
  const std::optional<mode_t> kind = file_kind(path);
  return kind && S_ISDIR(*kind);
}

bool is_regular_file(const std::string& path) {
  const std::optional<mode_t> kind = file_kind(path);
  return kind && S_ISREG(*kind);
}

std::unexpected<LoadError> fail(auto detail) {
  return std::unexpected(LoadError{std::move(detail)});
}

// Appends every model file that `entry` matches, in match order.
std::expected<void, LoadError> load_entry(const std::string& root, const std::string& entry,
                                          std::vector<ModelFile>& models, std::size_t& text_size,
                                          const std::shared_ptr<TextArena>& texts, StopPoll& poll) {
  auto pattern = GlobPattern::compile(root, entry);
  if (!pattern) return fail(LoadError::Glob{entry, std::move(pattern.error())});
  auto walked = pattern->walk(poll);
  if (!walked) return fail(LoadError::Stopped{});
  std::vector<std::string>& matches = *walked;
  // Grown by doubling, never to the exact size: one entry per file would
  // otherwise move every model loaded so far once per entry.
  if (models.capacity() - models.size() < matches.size()) {
    models.reserve(std::max(models.size() + matches.size(), 2 * models.capacity()));
  }
  std::string text;  // every file's text in turn, in one buffer
  for (std::string& matched : matches) {
    if (poll.now()) return fail(LoadError::Stopped{});
    if (auto read = read_text_file(matched, text); !read) {
      return fail(LoadError::Read{std::move(matched), std::move(read.error())});
    }
    text_size += text.size();
    auto model = read_model(text, texts, poll);
    if (poll.stopped()) return fail(LoadError::Stopped{});
    if (!model) return fail(LoadError::Parse{std::move(matched), std::move(model.error())});

    const std::optional<std::string_view> relative = strip_path_prefix(matched, root);
    std::string path = relative ? std::string(*relative) : std::move(matched);
    std::string path_text = display_path(path);
    models.push_back(ModelFile{std::filesystem::path(std::move(path)), std::move(path_text), std::move(*model)});
  }
  return {};
}

}  // namespace

std::string LoadError::message() const {
  struct Writer {
    std::string operator()(const Read& e) const {
      return concat({"failed to read ", display_path(e.path.native()), ": ", e.error.text()});
    }
    std::string operator()(const Parse& e) const {
      return concat({"failed to parse ", display_path(e.path.native()), ": ", e.error.message});
    }
    std::string operator()(const Glob& e) const {
      return concat({"bad model glob `", e.pattern, "`: ", e.error.text()});
    }
    std::string operator()(const ManifestNotFound& e) const {
      return concat({"manifest not found at ", display_path(e.path.native())});
    }
    std::string operator()(const UnsupportedVersion& e) const {
      return concat(
          {"unsupported spec version ", decimal(e.found), " (this build supports version ", decimal(e.supported), ")"});
    }
    std::string operator()(const Stopped&) const { return "load stopped at the caller's request"; }
  };
  return std::visit(Writer{}, detail);
}

std::expected<Project, LoadError> load_project(std::string_view path, StopRequested stop) {
  const yaml::YamlMemoryScope yaml_memory;  // one pool for every file's parser
  const std::string given(path);
  std::string manifest_path = is_directory(given) ? join_path(given, "semantic.yml") : given;
  if (!is_regular_file(manifest_path)) return fail(LoadError::ManifestNotFound{std::move(manifest_path)});
  const std::string root(parent_path(manifest_path));

  auto text = read_text_file(manifest_path);
  if (!text) return fail(LoadError::Read{std::move(manifest_path), std::move(text.error())});
  StopPoll poll(stop);
  auto manifest = read_manifest(*text, poll);
  if (poll.stopped()) return fail(LoadError::Stopped{});
  if (!manifest) return fail(LoadError::Parse{std::move(manifest_path), std::move(manifest.error())});
  if (manifest->tarvex != SUPPORTED_SPEC_VERSION) {
    return fail(LoadError::UnsupportedVersion{manifest->tarvex, SUPPORTED_SPEC_VERSION});
  }

  std::size_t text_size = text->size();
  std::vector<ModelFile> models;
  const auto texts = std::make_shared<TextArena>();  // every model's texts, freed with the last of them
  for (const std::string& entry : manifest->models) {
    if (auto loaded = load_entry(root, entry, models, text_size, texts, poll); !loaded) {
      return std::unexpected(std::move(loaded.error()));
    }
  }
  // Stable, so that a file matched by two entries keeps its load order. Each
  // entry's matches come sorted already, so one entry needs no sort at all.
  const auto by_path = [](const ModelFile& a, const ModelFile& b) {
    return path_less(a.path.native(), b.path.native());
  };
  if (!std::is_sorted(models.begin(), models.end(), by_path)) std::stable_sort(models.begin(), models.end(), by_path);

  return Project{.root = std::filesystem::path(root),
                 .manifest = std::move(*manifest),
                 .models = std::move(models),
                 .text_size = text_size};
}

}  // namespace tarvex

// The directory walk of a compiled glob pattern: literal components are
// looked up, wildcard components matched against each directory's names, in
// path order, each directory entered once per component.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/load/glob.hpp"
#include "core/load/glob_parts.hpp"
#include "core/load/path_order.hpp"

namespace tarvex {
namespace {

using Component = GlobPattern::Component;

std::string join(std::string_view directory, std::string_view name) {
  std::string out;
  out.reserve(directory.size() + 1 + name.size());
  out += directory;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// A path with a NUL byte names no file; the system calls would cut it short.
bool nameable(const std::string& path) {
  return path.find('\0') == std::string::npos;
}

bool exists(const std::string& path) {
  struct stat status;
  return nameable(path) && ::lstat(path.c_str(), &status) == 0;
}

bool is_directory(const std::string& path) {
  struct stat status;
  return nameable(path) && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

struct Entry {
  std::string name;
  unsigned char type;  // d_type
};

// Links are followed: a link to a directory is a directory.
bool entry_is_directory(const std::string& path, const Entry& entry) {
  if (entry.type == DT_DIR) return true;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  return is_directory(path);
}

// A directory as the file system knows it, whatever the route to it, and the
// pattern component that is to be matched inside it.
struct Visit {
  dev_t device;
  ino_t inode;
  std::size_t index;

  bool operator==(const Visit&) const = default;
};

struct VisitHash {
  std::size_t operator()(const Visit& v) const {
    std::size_t h = std::hash<ino_t>{}(v.inode);
    h ^= std::hash<dev_t>{}(v.device) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::size_t>{}(v.index) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

// Every directory (by device and inode) is entered at most once per pattern
// component, so links, however they are arranged, cannot make the walk cost
// more than the directories that exist: a chain of directories each holding
// two links to the next is walked once, not once per route. Directories are
// entered in path order (depth first, names in byte order), so a directory
// with several routes is seen by the one that sorts first, and so are the
// files in it.
class Walker {
 public:
  Walker(const std::vector<Component>& components, bool require_directory, StopPoll& poll)
      : components_(components), require_directory_(require_directory), poll_(poll) {}

  std::expected<std::vector<std::string>, Interrupted> run(std::string scope) {
    tasks_.push_back(Task{std::move(scope), 0, false});
    while (!tasks_.empty()) {
      Task task = std::move(tasks_.back());
      tasks_.pop_back();
      step(task);
      if (stopped_) return std::unexpected(Interrupted{});
      // Children go on the stack last name first, so the first comes off first.
      std::sort(fresh_.begin(), fresh_.end(), [](const Task& a, const Task& b) {
        return a.directory != b.directory ? a.directory > b.directory : a.index > b.index;
      });
      for (Task& child : fresh_) tasks_.push_back(std::move(child));
      fresh_.clear();
    }
    std::sort(matches_.begin(), matches_.end(), [](const std::string& a, const std::string& b) {
      const int order = compare_paths(a, b);
      return order != 0 ? order < 0 : a < b;
    });
    matches_.erase(std::unique(matches_.begin(), matches_.end()), matches_.end());
    return std::move(matches_);
  }

 private:
  // `directory` was a directory when it was found; components from `index`
  // on remain to be matched beneath it.
  struct Task {
    std::string directory;
    std::size_t index;
    bool is_match;  // a trailing `**` matches the directory itself
  };

  // False when the directory is gone or was entered at this component before.
  bool enter(const Task& task) {
    struct stat status;
    const std::string& path = task.directory.empty() ? kHere : task.directory;
    if (!nameable(path) || ::stat(path.c_str(), &status) != 0) return false;
    return visited_.insert(Visit{status.st_dev, status.st_ino, task.index}).second;
  }

  void step(const Task& task) {
    if (poll_.tick()) {
      stopped_ = true;
      return;
    }
    if (!enter(task)) return;
    if (task.is_match) matches_.push_back(task.directory);
    const Component& component = components_[task.index];
    switch (component.kind) {
      case Component::Kind::Literal: match_literal(task.directory, task.index); break;
      case Component::Kind::Wild:
        if (std::optional<std::vector<Entry>> entries = list(task.directory)) {
          match_wild(task.directory, *entries, task.index);
        }
        break;
      case Component::Kind::Recursive: descend(task); break;
    }
  }

  // The names in a directory, but "." and "..". Nothing when the directory
  // cannot be opened or read to the end (such a directory is passed over), or
  // when the caller asks to stop meanwhile.
  std::optional<std::vector<Entry>> list(const std::string& directory) {
    if (!nameable(directory)) return std::nullopt;
    DIR* dir = ::opendir(directory.empty() ? kHere.c_str() : directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<Entry> entries;
    bool complete = true;
    for (;;) {
      if (poll_.tick()) {
        stopped_ = true;
        complete = false;
        break;
      }
      errno = 0;
      const struct dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        complete = errno == 0;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back(Entry{std::string(name), entry->d_type});
    }
    ::closedir(dir);
    if (!complete) return std::nullopt;
    return entries;
  }

  bool is_last(std::size_t index) const { return index + 1 == components_.size(); }

  void match_literal(const std::string& directory, std::size_t index) {
    const std::string& name = components_[index].literal;
    std::string path = join(directory, name);
    // "." and ".." are always there in a directory, even where a listing
    // would not show them.
    const bool special = name == "." || name == "..";
    if (!special && !exists(path)) return;
    if (is_last(index)) {
      if (!require_directory_ || special || is_directory(path)) matches_.push_back(std::move(path));
    } else if (special || is_directory(path)) {
      fresh_.push_back(Task{std::move(path), index + 1, false});
    }
  }

  void match_wild(const std::string& directory, const std::vector<Entry>& entries, std::size_t index) {
    const Component& component = components_[index];
    const bool last = is_last(index);
    for (const Entry& entry : entries) {
      if (!matches_component(component, entry.name)) continue;
      std::string path = join(directory, entry.name);
      if (last) {
        if (!require_directory_ || entry_is_directory(path, entry)) matches_.push_back(std::move(path));
      } else if (entry_is_directory(path, entry)) {
        fresh_.push_back(Task{std::move(path), index + 1, false});
      }
    }
  }

  // `**`: zero or more directory levels below `task.directory`. A trailing
  // `**` matches the directories below, at every depth.
  void descend(const Task& task) {
    std::optional<std::vector<Entry>> entries = list(task.directory);
    if (!entries) return;
    const std::size_t next = task.index + 1;
    if (next < components_.size()) {
      // Zero levels: the next component applies to this directory itself.
      if (components_[next].kind == Component::Kind::Wild) {
        match_wild(task.directory, *entries, next);
      } else {
        match_literal(task.directory, next);
      }
    }
    for (const Entry& entry : *entries) {
      std::string path = join(task.directory, entry.name);
      if (!entry_is_directory(path, entry)) continue;
      fresh_.push_back(Task{std::move(path), task.index, next == components_.size()});
    }
  }

  inline static const std::string kHere = ".";

  const std::vector<Component>& components_;
  bool require_directory_;
  StopPoll& poll_;
  bool stopped_ = false;
  std::vector<Task> tasks_;
  std::vector<Task> fresh_;  // the tasks that the current step found
  std::unordered_set<Visit, VisitHash> visited_;
  std::vector<std::string> matches_;
};

}  // namespace

std::expected<std::vector<std::string>, Interrupted> GlobPattern::walk(StopPoll& poll) const {
  if (components_.empty()) {
    // Only the root itself can match a pattern of separators alone.
    if (absolute_) return std::vector<std::string>{"/"};
    return std::vector<std::string>{};
  }
  if (!start_.empty()) return Walker(components_, require_directory_, poll).run(start_);
  return Walker(components_, require_directory_, poll).run(absolute_ ? "/" : "");
}

std::vector<std::string> GlobPattern::walk() const {
  StopPoll never(nullptr);
  return *walk(never);
}

}  // namespace tarvex

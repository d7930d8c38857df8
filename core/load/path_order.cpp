#include "core/load/path_order.hpp"

#include <algorithm>

namespace tarvex {
namespace {

// Ranks in the order that components sort in.
enum class Rank { Root, CurrentDir, ParentDir, Name };

struct Component {
  Rank rank;
  std::string_view name;
  std::size_t begin;  // byte offset of the component in its path
};

// Walks a path's components. A "." counts only as the very first component
// of a relative path; elsewhere, like empty components between repeated
// separators, it is passed over.
class Components {
 public:
  explicit Components(std::string_view path) : path_(path) {}

  // Resumes after a separator at `start`, where a "." no longer counts.
  Components(std::string_view path, std::size_t start) : path_(path), pos_(start), at_start_(start == 0) {}

  std::optional<Component> next() {
    if (at_start_ && !path_.empty()) {
      at_start_ = false;
      if (path_[0] == '/') {
        while (pos_ < path_.size() && path_[pos_] == '/') ++pos_;
        return Component{Rank::Root, path_.substr(0, 1), 0};
      }
      if (path_[0] == '.' && (path_.size() == 1 || path_[1] == '/')) {
        pos_ = 1;
        return Component{Rank::CurrentDir, path_.substr(0, 1), 0};
      }
    }
    while (pos_ < path_.size()) {
      while (pos_ < path_.size() && path_[pos_] == '/') ++pos_;
      const std::size_t begin = pos_;
      while (pos_ < path_.size() && path_[pos_] != '/') ++pos_;
      const std::string_view name = path_.substr(begin, pos_ - begin);
      if (name.empty() || name == ".") continue;
      if (name == "..") return Component{Rank::ParentDir, name, begin};
      return Component{Rank::Name, name, begin};
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  std::size_t pos_ = 0;
  bool at_start_ = true;
};

}  // namespace

int compare_paths(std::string_view a, std::string_view b) {
  // Components wholly inside the common prefix are equal; start at the one
  // that holds the first difference.
  const std::size_t common =
      static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  if (common == a.size() && common == b.size()) return 0;
  const std::size_t separator = a.substr(0, common).rfind('/');
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  // Most often both paths end in one plain name after that point (the files
  // of one directory): then the names decide, byte by byte.
  const std::string_view a_rest = a.substr(start);
  const std::string_view b_rest = b.substr(start);
  const auto plain_name = [](std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
  };
  if (plain_name(a_rest) && plain_name(b_rest)) return a_rest < b_rest ? -1 : 1;
  Components left(a, start);
  Components right(b, start);
  for (;;) {
    const std::optional<Component> x = left.next();
    const std::optional<Component> y = right.next();
    if (!x || !y) return x ? 1 : (y ? -1 : 0);
    if (x->rank != y->rank) return x->rank < y->rank ? -1 : 1;
    if (x->rank == Rank::Name) {
      if (const int c = x->name.compare(y->name); c != 0) return c < 0 ? -1 : 1;
    }
  }
}

std::optional<std::string_view> strip_path_prefix(std::string_view path, std::string_view prefix) {
  // A leading "." is compared like any component; with nothing to strip, the
  // path stays exactly as it is, "./" and all.
  Components head(prefix);
  std::optional<Component> y = head.next();
  if (!y) return path;
  Components whole(path);
  std::optional<Component> x = whole.next();
  for (; y; y = head.next()) {
    if (!x || x->rank != y->rank || x->name != y->name) return std::nullopt;
    x = whole.next();
  }
  if (!x) return path.substr(path.size());
  return path.substr(x->begin);
}

std::string_view parent_path(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] != '/') --end;
  for (;;) {
    while (end > 1 && path[end - 1] == '/') --end;
    if (end == 1 && path[0] == '/') return path.substr(0, 1);
    if (end >= 2 && path[end - 1] == '.' && path[end - 2] == '/') {
      --end;
      continue;
    }
    return path.substr(0, end);
  }
}

}  // namespace tarvex

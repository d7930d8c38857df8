#include "core/json/json_value.hpp"

#include <algorithm>

namespace tarvex::json {

namespace {

bool key_less(const Object::Entry& entry, std::string_view key) {
  return std::string_view(entry.first) < key;
}

}  // namespace

void Object::insert(std::string key, Value value) {
  if (pending_) {
    append(std::move(key), std::move(value));
    return;
  }
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), std::string_view(key), key_less);
  if (at != entries_.end() && at->first == key) {
    at->second = std::move(value);
    return;
  }
  entries_.emplace(at, std::move(key), std::move(value));
}

void Object::append(std::string key, Value value) {
  // Builders and the reader mostly hand keys over already in order; keeping
  // track of that here lets finish() skip the sort.
  if (!pending_ && !entries_.empty() && !(entries_.back().first < key)) pending_ = true;
  entries_.emplace_back(std::move(key), std::move(value));
}

void Object::finish() {
  if (!pending_) return;
  pending_ = false;
  // A stable sort keeps equal keys in arrival order, so the last of each run
  // is the one that wins.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::size_t kept = 0;
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count;) {
    std::size_t last = i;
    while (last + 1 < count && entries_[last + 1].first == entries_[i].first) ++last;
    if (kept != last) entries_[kept] = std::move(entries_[last]);
    ++kept;
    i = last + 1;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
}

const Value* Object::find(std::string_view key) const {
  if (pending_) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->first == key) return &it->second;
    }
    return nullptr;
  }
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, key_less);
  if (at != entries_.end() && at->first == key) return &at->second;
  return nullptr;
}

bool operator==(const Object& a, const Object& b) {
  return a.entries_ == b.entries_;
}

bool operator==(const Value& a, const Value& b) {
  return a.v_ == b.v_;
}

}  // namespace tarvex::json

// The texts of one model file's records, held in a few large blocks instead
// of one heap string each: reading them is a bump of a pointer and freeing
// them is one step per block, where thousands of small strings would each be
// freed on their own and leave the allocator to walk them.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvex {

class TextArena {
 public:
  // `expected` sizes the first block: about the bytes that will be kept.
  explicit TextArena(std::size_t expected) : next_size_(expected < kMinBlock ? kMinBlock : expected) {}
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // A copy of `text` that lives as long as the arena.
  std::string_view keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > static_cast<std::size_t>(end_ - free_)) grow(text.size());
    char* out = free_;
    free_ += text.size();
    std::memcpy(out, text.data(), text.size());
    return {out, text.size()};
  }

 private:
  static constexpr std::size_t kMinBlock = 256;

  void grow(std::size_t at_least) {
    const std::size_t size = at_least > next_size_ ? at_least : next_size_;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    end_ = free_ + size;
    next_size_ = size * 2;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_size_;
};

}  // namespace tarvex

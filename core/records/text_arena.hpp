// The texts of a load's records, held in a few large blocks instead of one
// heap string each: keeping one is a bump of a pointer, and freeing them all
// is one step per block, where thousands of small strings would each be freed
// on their own and leave the allocator to sort them back into its bins.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/text/lifetime.hpp"

namespace tarvex {

class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // A copy of `text` that lives as long as the arena.
  std::string_view keep(std::string_view text) TARVEX_LIFETIME_BOUND {
    if (text.empty()) return {};
    if (text.size() > static_cast<std::size_t>(end_ - free_)) grow(text.size());
    char* out = free_;
    free_ += text.size();
    std::memcpy(out, text.data(), text.size());
    return {out, text.size()};
  }

 private:
  // Below the allocator's threshold for mapping memory of its own, so that
  // the blocks of one load come from, and go back to, the heap that the next
  // load reuses while it is still in the cache.
  static constexpr std::size_t kBlockSize = 32 * 1024;

  void grow(std::size_t at_least) {
    const std::size_t size = at_least > kBlockSize ? at_least : kBlockSize;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    end_ = free_ + size;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace tarvex

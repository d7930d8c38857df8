#include "core/yaml/yaml_memory.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TARVEX_POISON(start, size) ASAN_POISON_MEMORY_REGION(start, size)
#define TARVEX_UNPOISON(start, size) ASAN_UNPOISON_MEMORY_REGION(start, size)
#else
#define TARVEX_POISON(start, size) ((void)(start), (void)(size))
#define TARVEX_UNPOISON(start, size) ((void)(start), (void)(size))
#endif

namespace tarvex::yaml {

namespace {

// Every block starts with this header, so that free and realloc find the
// block's pool and size from the pointer alone.
struct alignas(16) BlockHeader {
  YamlMemoryPool* pool;  // null: the block came from malloc
  std::size_t size;      // pool blocks: the size class; malloc blocks: the bytes asked for
};

constexpr std::size_t kHeader = sizeof(BlockHeader);
constexpr std::size_t kSmallestBlock = 32;  // header included
constexpr std::size_t kSlabClasses = 12;    // blocks of 32 bytes to 64 KiB, carved from slabs
constexpr std::size_t kClasses = 20;        // and blocks of 128 KiB to 16 MiB, each from malloc
constexpr std::size_t kSlabSize = 256 * 1024;

constexpr std::size_t block_size(std::size_t size_class) {
  return kSmallestBlock << size_class;
}
constexpr std::size_t capacity(std::size_t size_class) {
  return block_size(size_class) - kHeader;
}

// The smallest class whose blocks hold `bytes`, or kClasses when none does.
std::size_t class_for(std::size_t bytes) {
  if (bytes > capacity(kClasses - 1)) return kClasses;
  std::size_t whole = bytes + kHeader;
  if (whole <= kSmallestBlock) return 0;
  return static_cast<std::size_t>(std::bit_width(whole - 1)) - std::countr_zero(kSmallestBlock);
}

BlockHeader* header_of(void* payload) {
  return static_cast<BlockHeader*>(payload) - 1;
}

void* from_malloc(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(kHeader + bytes));
  if (header == nullptr) return nullptr;
  header->pool = nullptr;
  header->size = bytes;
  return header + 1;
}

thread_local YamlMemoryPool* current_pool = nullptr;

}  // namespace

class YamlMemoryPool {
 public:
  YamlMemoryPool() = default;
  ~YamlMemoryPool() {
    for (char* slab : slabs_) std::free(slab);
  }
  YamlMemoryPool(const YamlMemoryPool&) = delete;
  YamlMemoryPool& operator=(const YamlMemoryPool&) = delete;

  // Most calls find a free block of their class; the rest, kept out of
  // line, carve a new one or go to malloc.
  void* allocate(std::size_t bytes) {
    const std::size_t size_class = class_for(bytes);
    if (size_class < kClasses) {
      BlockHeader* header = free_[size_class];
      if (header != nullptr) [[likely]] {
        TARVEX_UNPOISON(header, block_size(size_class));
        free_[size_class] = next_free(header);
        return hand_out(header, size_class);
      }
    }
    return allocate_fresh(bytes, size_class);
  }

  void release(BlockHeader* header) {
    std::size_t size_class = header->size;
    next_free(header) = free_[size_class];
    free_[size_class] = header;
    TARVEX_POISON(header, block_size(size_class));
  }

 private:
  void* hand_out(BlockHeader* header, std::size_t size_class) {
    header->pool = this;
    header->size = size_class;
    return header + 1;
  }

  [[gnu::noinline]] void* allocate_fresh(std::size_t bytes, std::size_t size_class) {
    if (size_class == kClasses) return from_malloc(bytes);
    const std::size_t size = block_size(size_class);
    BlockHeader* header = size_class < kSlabClasses ? carve(size) : own<BlockHeader>(size);
    return header != nullptr ? hand_out(header, size_class) : nullptr;
  }

  // A free block keeps the next free block of its class where its payload was.
  static BlockHeader*& next_free(BlockHeader* header) { return *reinterpret_cast<BlockHeader**>(header + 1); }

  BlockHeader* carve(std::size_t bytes) {
    if (left_ < bytes) {
      char* slab = own(kSlabSize);
      if (slab == nullptr) return nullptr;
      next_ = slab;
      left_ = kSlabSize;
    }
    auto* header = reinterpret_cast<BlockHeader*>(next_);
    next_ += bytes;
    left_ -= bytes;
    return header;
  }

  // Memory from malloc that the pool keeps until it ends: a slab, or one
  // block too large to carve.
  template <class T = char>
  T* own(std::size_t bytes) {
    char* memory = static_cast<char*>(std::malloc(bytes));
    if (memory == nullptr) return nullptr;
    try {
      slabs_.push_back(memory);
    } catch (...) {
      std::free(memory);
      return nullptr;
    }
    return reinterpret_cast<T*>(memory);
  }

  std::array<BlockHeader*, kClasses> free_{};
  std::vector<char*> slabs_;  // every slab and every large block
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

YamlMemoryScope::YamlMemoryScope() {
  if (current_pool == nullptr) {
    owned_ = std::make_unique<YamlMemoryPool>();
    current_pool = owned_.get();
  }
}

YamlMemoryScope::~YamlMemoryScope() {
  if (owned_ != nullptr) current_pool = nullptr;
}

namespace {

void* allocate(std::size_t bytes) {
  return current_pool != nullptr ? current_pool->allocate(bytes) : from_malloc(bytes);
}

void release(void* payload) {
  if (payload == nullptr) return;
  BlockHeader* header = header_of(payload);
  if (header->pool != nullptr) {
    header->pool->release(header);
  } else {
    std::free(header);
  }
}

void* reallocate(void* payload, std::size_t bytes) {
  if (payload == nullptr) return allocate(bytes);
  BlockHeader* header = header_of(payload);
  if (header->pool == nullptr) {
    if (bytes > SIZE_MAX - kHeader) return nullptr;
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, kHeader + bytes));
    if (moved == nullptr) return nullptr;
    moved->size = bytes;
    return moved + 1;
  }
  std::size_t held = capacity(header->size);
  if (bytes <= held) return payload;
  void* grown = allocate(bytes);
  if (grown == nullptr) return nullptr;  // the old block stays the caller's
  std::memcpy(grown, payload, held);
  release(payload);
  return grown;
}

}  // namespace

BlockSource::BlockSource() : pool_(current_pool) {}

void* BlockSource::allocate(std::size_t bytes) const {
  return pool_ != nullptr ? pool_->allocate(bytes) : from_malloc(bytes);
}

void BlockSource::release(void* block) {
  yaml::release(block);
}

}  // namespace tarvex::yaml

// The names that the build gives libyaml's own calls of malloc, realloc, free
// and strdup.
extern "C" void* tarvex_yaml_malloc(std::size_t bytes) {
  return tarvex::yaml::allocate(bytes);
}

extern "C" void* tarvex_yaml_realloc(void* payload, std::size_t bytes) {
  return tarvex::yaml::reallocate(payload, bytes);
}

extern "C" void tarvex_yaml_free(void* payload) {
  tarvex::yaml::release(payload);
}

extern "C" char* tarvex_yaml_strdup(const char* text) {
  std::size_t bytes = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(tarvex::yaml::allocate(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

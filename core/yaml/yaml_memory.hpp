// The memory that libyaml works in, and that each document's events take.
//
// libyaml allocates and frees several small blocks for every token (a plain
// scalar alone takes four 16-byte strings, most of them freed at once), and
// in a plain load that traffic through malloc costs about a sixth of the
// parse. The build renames libyaml's four allocation calls to the functions
// below, which serve blocks from the pool of the thread's live
// `YamlMemoryScope`: power-of-two blocks kept on free lists, carved from a
// few large slabs (blocks above 64 KiB each from malloc, but kept too), all
// returned when the scope ends. Outside every scope, and for blocks above
// 16 MiB, they fall through to malloc.
//
// A load parses file after file, each needing the same few large buffers
// (the parser's input buffers, the event list, the copied texts); with one
// scope around the load, every file after the first finds them on the free
// lists, and malloc sees none of that traffic.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace tarvex::yaml {

class YamlMemoryPool;

// Where a document's own storage comes from: the pool of the scope that is
// live when the source is made, or malloc when none is. A block goes back to
// where it came from; one taken from a pool must go back before that pool's
// scope ends, so a document parsed inside a scope is dropped inside it.
class BlockSource {
 public:
  BlockSource();

  // At least `bytes`, aligned to 16; null when memory is short.
  void* allocate(std::size_t bytes) const;
  static void release(void* block);

  bool operator==(const BlockSource&) const = default;

 private:
  YamlMemoryPool* pool_;
};

// A standard allocator over a BlockSource, for the containers of a document.
template <class T>
class PoolAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>& other) : source_(other.source()) {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= 16);
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* block = source_.allocate(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { BlockSource::release(block); }

  const BlockSource& source() const { return source_; }
  template <class U>
  bool operator==(const PoolAllocator<U>& other) const {
    return source_ == other.source();
  }

 private:
  BlockSource source_;
};

// Keeps a pool current on this thread for its lifetime. A scope opened while
// another is live shares that one's pool, so one scope around a whole load
// serves every file's parser. Every libyaml object, and every Document, made
// inside a scope must be released before the scope ends.
class YamlMemoryScope {
 public:
  YamlMemoryScope();
  ~YamlMemoryScope();
  YamlMemoryScope(const YamlMemoryScope&) = delete;
  YamlMemoryScope& operator=(const YamlMemoryScope&) = delete;

 private:
  std::unique_ptr<YamlMemoryPool> owned_;  // empty when an outer scope's pool serves
};

}  // namespace tarvex::yaml

// What libyaml's calls of malloc, realloc, free and strdup are renamed to.
extern "C" {
void* tarvex_yaml_malloc(std::size_t bytes);
void* tarvex_yaml_realloc(void* block, std::size_t bytes);
void tarvex_yaml_free(void* block);
char* tarvex_yaml_strdup(const char* text);
}

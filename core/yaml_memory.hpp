// The memory that libyaml works in.
//
// libyaml allocates and frees several small blocks for every token (a plain
// scalar alone takes four 16-byte strings, most of them freed at once), and
// in a plain load that traffic through malloc costs about a sixth of the
// parse. The build renames libyaml's four allocation calls to the functions
// below, which serve blocks from the pool of the thread's live
// `YamlMemoryScope`: power-of-two blocks kept on free lists, carved from a
// few large slabs, all returned when the scope ends. Outside every scope, and
// for large blocks, they fall through to malloc.
#pragma once

#include <cstddef>
#include <memory>

namespace tarvex::yaml {

class YamlMemoryPool;

// Keeps a pool current on this thread for its lifetime. A scope opened while
// another is live shares that one's pool, so one scope around a whole load
// serves every file's parser. Every libyaml object made inside a scope must
// be released before the scope ends.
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

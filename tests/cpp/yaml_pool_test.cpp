// The allocator that libyaml's calls are renamed to: blocks from the pool of
// the live scope or from malloc, kept intact through growth and reuse, and
// every libyaml parse made inside a scope.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/yaml/yaml_events.hpp"
#include "core/yaml/yaml_memory.hpp"

namespace tarvex::yaml {
namespace {

void fill(void* block, std::size_t bytes, char seed) {
  auto* out = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(seed + i * 7);
}

bool holds(const void* block, std::size_t bytes, char seed) {
  const auto* in = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (in[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  }
  return true;
}

TEST(YamlPoolTest, BlocksOfEverySizeKeepTheirBytesThroughGrowth) {
  for (bool pooled : {false, true}) {
    std::optional<YamlMemoryScope> scope;
    if (pooled) scope.emplace();
    // Sizes around every class edge, past the largest slab class, and past
    // the largest class.
    for (std::size_t bytes : {1, 15, 16, 17, 48, 49, 1000, 16384, 49152, 65520, 65521, 200000, 17000000}) {
      void* block = tarvex_yaml_malloc(bytes);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
      fill(block, bytes, 3);
      void* grown = tarvex_yaml_realloc(block, bytes * 3);
      ASSERT_NE(grown, nullptr);
      EXPECT_TRUE(holds(grown, bytes, 3)) << bytes << (pooled ? " pooled" : " malloc");
      fill(grown, bytes * 3, 5);
      void* shrunk = tarvex_yaml_realloc(grown, bytes);
      ASSERT_NE(shrunk, nullptr);
      EXPECT_TRUE(holds(shrunk, bytes, 5));
      tarvex_yaml_free(shrunk);
    }
    tarvex_yaml_free(nullptr);
  }
}

TEST(YamlPoolTest, FreedBlocksAreReusedWithoutDisturbingLiveOnes) {
  struct Live {
    void* block;
    std::size_t bytes;
    char seed;
  };
  YamlMemoryScope scope;
  std::vector<Live> live;
  for (int round = 0; round < 50; ++round) {
    for (std::size_t bytes = 1; bytes < 3000; bytes += 97) {
      Live entry{tarvex_yaml_malloc(bytes), bytes, static_cast<char>(round + bytes)};
      fill(entry.block, bytes, entry.seed);
      live.push_back(entry);
    }
    // Free every other block; the next round reuses them.
    std::vector<Live> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      if (i % 2 == 0) {
        tarvex_yaml_free(live[i].block);
      } else {
        kept.push_back(live[i]);
      }
    }
    live = std::move(kept);
  }
  for (const Live& entry : live) {
    EXPECT_TRUE(holds(entry.block, entry.bytes, entry.seed));
    tarvex_yaml_free(entry.block);
  }
}

TEST(YamlPoolTest, BlocksCrossScopesSafely) {
  // A malloc block freed inside a scope, and a pool block freed inside an
  // inner scope, which shares the outer pool.
  void* outside = tarvex_yaml_malloc(40);
  char* copy = nullptr;
  {
    YamlMemoryScope outer;
    tarvex_yaml_free(outside);
    void* inner_block;
    {
      YamlMemoryScope inner;
      inner_block = tarvex_yaml_malloc(40);
      copy = tarvex_yaml_strdup("anchor");
    }
    EXPECT_STREQ(copy, "anchor");
    tarvex_yaml_free(copy);
    tarvex_yaml_free(inner_block);
  }
  void* after = tarvex_yaml_malloc(40);  // no scope: from malloc again
  tarvex_yaml_free(after);
}

TEST(YamlPoolTest, BlockSourcesServeFromThePoolLiveWhenMade) {
  const BlockSource outside;  // malloc
  std::optional<BlockSource> inside;
  void* from_malloc = outside.allocate(100);
  std::vector<void*> kept;
  {
    YamlMemoryScope scope;
    inside.emplace();
    EXPECT_FALSE(*inside == outside);
    // A large block goes back to the pool and is handed out again.
    void* large = inside->allocate(300000);
    ASSERT_NE(large, nullptr);
    fill(large, 300000, 1);
    BlockSource::release(large);
    void* again = inside->allocate(280000);
    EXPECT_EQ(again, large);
    kept.push_back(again);
    void* small = inside->allocate(24);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
    kept.push_back(small);
    // A malloc block may be released inside a scope.
    fill(from_malloc, 100, 2);
    EXPECT_TRUE(holds(from_malloc, 100, 2));
    BlockSource::release(from_malloc);
    for (void* block : kept) BlockSource::release(block);
  }
  void* after = BlockSource().allocate(50);  // no scope: malloc again
  ASSERT_NE(after, nullptr);
  BlockSource::release(after);
}

TEST(YamlPoolTest, RepeatedParsesInOneScopeKeepEveryText) {
  YamlMemoryScope scope;
  std::string big = "- " + std::string(300000, 'x') + "\n";
  for (int i = 0; i < 20; ++i) {
    Document small = Document::parse("a: [1, 'two', \"three\", &x four, *x]\nb: |\n  text\n");
    EXPECT_EQ(small.events()[small.events().size() - 2].kind, EventKind::MappingEnd);
    Document large = Document::parse(big);
    EXPECT_EQ(large.events()[1].text.size(), 300000u);
  }
}

}  // namespace
}  // namespace tarvex::yaml

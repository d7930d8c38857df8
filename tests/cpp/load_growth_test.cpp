// How the work of a load grows with the number of manifest entries. Counting
// the bytes that the load asks of the allocator shows a loop that copies
// everything loaded so far once per entry, at sizes small enough for every
// run, where a timing would need thousands of files to tell.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/load/load.hpp"
#include "tests/cpp/temp_tree.hpp"

// Every form of plain new and delete is replaced, so that each pair meets
// (the sorts take their scratch buffers through the nothrow form); the
// compiler cannot see that the replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::size_t> allocated_bytes{0};

void* counted_malloc(std::size_t size) noexcept {
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = counted_malloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted_malloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_malloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_malloc(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace tarvex {
namespace {

using testing::TempTree;

std::string model(std::size_t i) {
  return "version: 1\nsource:\n  format: parquet\ntable:\n  name: t" + std::to_string(i) +
         "\ncolumns:\n  - name: id\n    type: int64\n";
}

// Writes `count` model files and a manifest that names each of them.
void write_project(TempTree& tree, std::size_t count) {
  std::string each = "tarvex: 1\nproject:\n  name: p\nmodels:\n";
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "models/t" + std::to_string(i) + ".yml";
    tree.write(name, model(i));
    each += "  - " + name + "\n";
  }
  tree.write("each.yml", each);
}

// Bytes allocated while loading the manifest `name`.
std::size_t load_bytes(const TempTree& tree, const char* name, std::size_t expected_models) {
  const std::size_t before = allocated_bytes.load();
  auto project = load_project(tree.path(name));
  const std::size_t after = allocated_bytes.load();
  EXPECT_TRUE(project.has_value()) << project.error().message();
  if (project) {
    EXPECT_EQ(project->models.size(), expected_models);
  }
  return after - before;
}

TEST(LoadGrowth, OneEntryPerFileGrowsLinearly) {
  constexpr std::size_t kSmall = 300;
  TempTree small;
  TempTree large;
  write_project(small, kSmall);
  write_project(large, 4 * kSmall);

  const double each_small = static_cast<double>(load_bytes(small, "each.yml", kSmall));
  const double each_large = static_cast<double>(load_bytes(large, "each.yml", 4 * kSmall));
  // Four times the entries ask four times the memory; sixteen times, were
  // the work quadratic.
  EXPECT_LT(each_large, 5.0 * each_small);
}

}  // namespace
}  // namespace tarvex

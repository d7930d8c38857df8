// How much memory reading takes while it refuses a document that replays
// aliases beyond its budget. Every allocation of this test program is
// counted, so the peak of live bytes during one read can be measured.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/records/model_yaml.hpp"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* counted_allocation(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  std::size_t now = live_bytes += malloc_usable_size(block);
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return block;
}

void counted_release(void* block) noexcept {
  if (block == nullptr) return;
  live_bytes -= malloc_usable_size(block);
  std::free(block);
}

// The peak of live bytes above those already live when `read` starts.
template <class Read>
std::size_t peak_while(Read read) {
  const std::size_t base = live_bytes.load();
  peak_bytes = base;
  read();
  return peak_bytes.load() - base;
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_allocation(size);
}
void* operator new[](std::size_t size) {
  return counted_allocation(size);
}
void operator delete(void* block) noexcept {
  counted_release(block);
}
void operator delete[](void* block) noexcept {
  counted_release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  counted_release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  counted_release(block);
}

namespace tarvex {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// 200,000 tags replayed as the synonyms of 50,000 columns: 2.4 MB of text
// whose aliases would expand to ten billion items.
std::string synonyms_of_many_columns(std::size_t tags, std::size_t columns) {
  std::string text = "version: 1\nsource: {format: csv}\ntable:\n  name: t\n  tags: &s [";
  text.reserve(2 * tags + 40 * columns + 100);
  for (std::size_t i = 0; i < tags; ++i) text += i ? ",s" : "s";
  text += "]\ncolumns:\n";
  for (std::size_t i = 0; i < columns; ++i) text += "  - {name: c, type: t, synonyms: *s}\n";
  return text;
}

TEST(AliasMemoryTest, ARefusedDocumentNeverHoldsItsExpansion) {
  const std::string text = synonyms_of_many_columns(200'000, 50'000);
  std::string message;
  const std::size_t peak = peak_while([&] {
    auto model = read_model(text);
    message = model ? "(loaded)" : model.error().message;
  });
  EXPECT_EQ(message, "repetition limit exceeded");
  EXPECT_LT(peak, 256 * kMiB) << "peak of " << peak / kMiB << " MiB for " << text.size() / 1024 << " KiB of text";
}

TEST(AliasMemoryTest, AnErrorBeforeTheBudgetRunsOutIsStillReported) {
  // The replays would exceed the budget, but the reader stops at the
  // undeclared key of the third column first.
  std::string text = synonyms_of_many_columns(20'000, 0);
  text += "  - {name: c, type: t, synonyms: *s}\n  - {name: c, type: t, synonyms: *s}\n  - {nme: c}\n";
  for (int i = 0; i < 1000; ++i) text += "  - {name: c, type: t, synonyms: *s}\n";
  auto model = read_model(text);
  ASSERT_FALSE(model);
  EXPECT_EQ(model.error().message,
            "columns[2]: unknown field `nme`, expected one of `name`, `type`, `description`, `classification`, "
            "`synonyms`, `primary_key`, `time_dimension`, `deprecated` at line 9 column 6");
}

TEST(AliasMemoryTest, AcceptedDocumentsKeepEveryReplayedValue) {
  std::string text = synonyms_of_many_columns(3, 0);
  text += "  - {name: a, type: t, synonyms: *s}\n  - {name: b, type: t, synonyms: *s}\n";
  auto model = read_model(text);
  ASSERT_TRUE(model) << model.error().message;
  ASSERT_EQ(model->columns.size(), 2u);
  EXPECT_EQ(model->columns[1].name, "b");
  EXPECT_EQ(model->columns[1].synonyms, (std::vector<RecordText>{"s", "s", "s"}));
  EXPECT_EQ(model->table.tags.size(), 3u);
}

}  // namespace
}  // namespace tarvex

// Edge coverage for g++-instrumented code, in the form libFuzzer reads.
//
// g++ -fsanitize-coverage=trace-pc calls __sanitizer_cov_trace_pc at the start
// of every basic block. Each call hashes the block's address, mixes it with
// the previous block's into an edge, and bumps that edge's counter. The
// counters live in the section that libFuzzer scans for extra counters, so
// every new edge (and every new bucket of hit counts) is a new feature.
#include <cstdint>

namespace {
constexpr std::uintptr_t kEdgeBits = 17;
constexpr std::uintptr_t kEdgeMask = (std::uintptr_t{1} << kEdgeBits) - 1;
thread_local std::uintptr_t previous_block;
}  // namespace

extern "C" {

__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t tarvex_edge_counters[kEdgeMask + 1];

__attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uintptr_t block = (pc * 0x9E3779B97F4A7C15ull) >> (64 - kEdgeBits);
  tarvex_edge_counters[(block ^ previous_block) & kEdgeMask]++;
  previous_block = block >> 1;
}

// g++ reports floating-point comparisons too; libFuzzer has no use for them.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}
}

// The HUD's per-frame work: a phone clock, the home-page indicator, a pie menu, a radial fill
// and upright radial-menu elements, stepped together; a steady frame should allocate nothing.

#include <benchmark/benchmark.h>

#include "bench/allocation_report.h"
#include "bench/goals.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

void BM_HudFrame(benchmark::State& state) {
    testing::HudFrame scene(int(state.range(0)));
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) scene.step();
    reportAllocationsPerIteration(state, before, "allocs/frame");
}
BENCHMARK(BM_HudFrame)->Arg(8)->Arg(64);

KELO_GOAL_COUNTER("4. HUD frame (clock, home page, pie menu, 64 radial elements), allocations", "BM_HudFrame/64", "allocs/frame", 0);

}  // namespace
}  // namespace kelo

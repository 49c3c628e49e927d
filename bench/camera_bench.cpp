// The cameras and movers over a crowd: every avatar walks and floats, an orbit camera is dragged
// and zoomed around the first avatar's head with a wall in the way, a second one glides to
// another avatar, a follow camera scrolls and a minimap follows; a steady frame should allocate
// nothing.

#include <benchmark/benchmark.h>

#include "bench/allocation_report.h"
#include "bench/goals.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

void BM_CameraFrame(benchmark::State& state) {
    testing::CameraFrame scene(int(state.range(0)));
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) scene.step();
    reportAllocationsPerIteration(state, before, "allocs/frame");
}
BENCHMARK(BM_CameraFrame)->Arg(10)->Arg(100);

KELO_GOAL_COUNTER("4. Camera frame (orbit, minimap, 100 walking avatars), allocations", "BM_CameraFrame/100", "allocs/frame", 0);

}  // namespace
}  // namespace kelo

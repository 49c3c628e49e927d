// The whole game scene over a crowd: walking avatars with jiggle, swaying ponytails, a DNA
// timeline and a body each, shop doorways that notice them, the orbit, follow and minimap
// cameras, the HUD and a state-machine graph running the vibration, motion-effect, look-at and
// touch actions. A steady frame allocates nothing, and ten times the crowd costs at most about
// ten times the frame. Beside it, trigger volumes with a visitor each: the physics phase's
// overlap tests at crowd scale, which must grow with the crowd, not with its square.

#include <benchmark/benchmark.h>

#include "bench/allocation_report.h"
#include "bench/goals.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

void BM_CrowdSceneFrame(benchmark::State& state) {
    testing::CrowdScene scene(int(state.range(0)));
    for (int i = 0; i < 5; ++i) scene.step();
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) scene.step();
    reportAllocationsPerIteration(state, before, "allocs/frame");
    state.counters["avatars"] = double(state.range(0));
}
BENCHMARK(BM_CrowdSceneFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TriggerFrame(benchmark::State& state) {
    testing::TriggerWorld scene(int(state.range(0)));
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) scene.step();
    reportAllocationsPerIteration(state, before, "allocs/frame");
}
BENCHMARK(BM_TriggerFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

KELO_GOAL_COUNTER("4. Whole scene frame of 100 avatars, allocations", "BM_CrowdSceneFrame/100", "allocs/frame", 0);
KELO_GOAL_COUNTER("4. Whole scene frame of 1,000 avatars, allocations", "BM_CrowdSceneFrame/1000", "allocs/frame", 0);
KELO_GOAL_AT_MOST("4. Whole scene frame cost, 1,000 avatars / 100", "BM_CrowdSceneFrame/1000", "BM_CrowdSceneFrame/100", 11);
KELO_GOAL_AT_MOST("4. Trigger volumes and visitors, 1,000 / 100", "BM_TriggerFrame/1000", "BM_TriggerFrame/100", 11);

}  // namespace
}  // namespace kelo

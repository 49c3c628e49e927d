// The engine's frame loop: what one frame costs with many live components and a deep
// transform hierarchy, and with trigger volumes and their visitors; a steady frame allocates
// nothing (the allocation table in tests/allocations/ holds both to it).

#include <benchmark/benchmark.h>

#include "bench/allocation_report.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

template <class Scene>
void BM_WorldStep(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) scene.step();
    reportAllocationsPerIteration(state, before, "allocs/frame");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldStep<testing::SpinningWorld>)->Arg(100)->Arg(1000);
BENCHMARK(BM_WorldStep<testing::TriggerWorld>)->Arg(10)->Arg(100);

}  // namespace
}  // namespace kelo

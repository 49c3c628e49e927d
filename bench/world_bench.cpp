// The engine's frame loop: what one frame costs with many live components and a deep
// transform hierarchy, and that a steady frame allocates nothing.

#include <benchmark/benchmark.h>

#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

void BM_WorldStep(benchmark::State& state) {
    testing::SpinningWorld scene(int(state.range(0)));
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) scene.step();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing::allocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldStep)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace kelo

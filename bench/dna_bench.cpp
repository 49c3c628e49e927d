// Reshaping a body from DNA: one converter run on a built avatar, and a whole DNA-only update of
// the avatar component (bones back to rest, converter, updated event). Neither may allocate.

#include <benchmark/benchmark.h>

#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/avatar_component.h"
#include "platform/world.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

void reportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs/op"] =
        benchmark::Counter(double(testing::allocationCount() - before), benchmark::Counter::kAvgIterations);
}

using Converter = void (*)(AvatarData&, Skeleton&);

void BM_Converter(benchmark::State& state, const char* race, Converter convert) {
    testing::DnaOnlyUpdate built(race);
    AvatarData& data = *built.avatar.data();
    uint64_t before = testing::allocationCount();
    for (auto _ : state) convert(data, *data.skeleton);
    reportAllocations(state, before);
}
BENCHMARK_CAPTURE(BM_Converter, Female, "HumanFemale", &HumanFemaleDNAConverterBehaviour::UpdateKeloFemaleDNABones);
BENCHMARK_CAPTURE(BM_Converter, Male, "HumanMale", &HumanMaleDNAConverterBehaviour::UpdateKeloMaleDNABones);

void BM_DnaOnlyUpdate(benchmark::State& state) {
    testing::DnaOnlyUpdate update("HumanFemale");
    uint64_t before = testing::allocationCount();
    for (auto _ : state) update.step();
    reportAllocations(state, before);
}
BENCHMARK(BM_DnaOnlyUpdate);

}  // namespace
}  // namespace kelo

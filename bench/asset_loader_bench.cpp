// What loading a player's asset file costs as its rig grows: a rig of N bones and a race whose
// T-pose names every one of them. The reported complexity should read O(N) (up to a log factor
// for the name tables), never O(N^2).

#include <benchmark/benchmark.h>

#include <string>

#include "assets/asset_loader.h"
#include "platform/avatar/asset_index.h"

namespace kelo {
namespace {

std::string riggedRace(int64_t bones) {
    std::string rig = R"({"rigs": [{"name": "BigRig", "bones": [)";
    std::string tPose;
    for (int64_t i = 0; i < bones; ++i) {
        const std::string name = "Bone" + std::to_string(i);
        rig += (i ? "," : "") + std::string(R"({"name": ")") + name + "\"" +
               (i ? R"(, "parent": "Bone)" + std::to_string(i - 1) + "\"" : std::string()) + "}";
        tPose += (i ? "," : "") + std::string("\"Human") + std::to_string(i) + "\": \"" + name + "\"";
    }
    return rig + R"(]}], "races": [{"raceName": "BigRace", "rig": "BigRig", "tPose": {)" + tPose + "}}]}";
}

void BM_RaceWithATPoseOfEveryRigBone(benchmark::State& state) {
    const std::string text = riggedRace(state.range(0));
    for (auto _ : state) {
        AssetIndex index;
        loadAssets({{"player.json", text}}, index);
        benchmark::DoNotOptimize(index);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RaceWithATPoseOfEveryRigBone)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelo

// Secondary motion over a crowd: every avatar wears the long hair and has breast, buttock and
// belly jiggle and a swaying ponytail, and the whole crowd moves every frame. The bare spring
// steps run beside them over flat arrays, as the floor the components are measured against.
// A steady frame should allocate nothing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "assets/asset_loader.h"
#include "bench/allocation_report.h"
#include "bench/goals.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "motion/jiggle_regions.h"
#include "motion/sway_bone.h"
#include "platform/avatar/asset_index.h"
#include "platform/avatar/avatar_component.h"
#include "platform/world.h"
#include "startup/start_up.h"
#include "tests/support/allocation_counter.h"

namespace kelo {
namespace {

// Arguments: avatars, and 1 for the fixed simulation rate.
void BM_SecondaryMotionFrame(benchmark::State& state) {
    startUp();
    World world;
    auto hair = AssetIndex::instance().get<WardrobeRecipe>("FemaleLongHair01");
    std::vector<AvatarComponent*> crowd;
    for (int64_t i = 0; i < state.range(0); ++i) {
        AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar.racePreset = i % 2 ? "HumanFemale" : "o3n Female";
        avatar.setSlot(hair);
        crowd.push_back(&avatar);
    }
    world.step(1.0f / 60, 1);
    const bool fixedRate = state.range(1) != 0;
    for (AvatarComponent* avatar : crowd) {
        SceneObject& o = avatar->sceneObject();
        o.addComponent<Kelo_JiggleBreasts>().simulationRate.fixedRate = fixedRate;
        o.addComponent<Kelo_JiggleButt>().simulationRate.fixedRate = fixedRate;
        o.addComponent<Kelo_JiggleBelly>().simulationRate.fixedRate = fixedRate;
        avatar->transform().findDeep("PonytailRoot")->sceneObject().addComponent<SwayRootBone>();
    }
    for (int i = 0; i < 3; ++i) world.step(1.0f / 60, 1);

    int frame = 0;
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) {
        const float sway = std::sin(float(++frame) * 0.1f) * 0.2f;
        for (size_t i = 0; i < crowd.size(); ++i) crowd[i]->transform().setPosition({float(i % 32) * 2 + sway, 0, float(i / 32) * 2});
        world.step(1.0f / 60, 1);
    }
    reportAllocationsPerIteration(state, before, "allocs/frame");
    state.counters["avatars"] = double(crowd.size());
}
BENCHMARK(BM_SecondaryMotionFrame)->Args({100, 0})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// The same number of springs as the crowd's jiggle (five bones per avatar), stepped over flat
// arrays: the arithmetic alone.
struct JiggleKernel {
    const JiggleSpring spring{0.15f, 0.9f, 0.15f, 0.75f};
    std::vector<Vector3> targets;
    std::vector<JiggleMotion> motion;

    explicit JiggleKernel(int64_t avatars) : targets(size_t(avatars) * 5), motion(targets.size()) {
        for (size_t i = 0; i < targets.size(); ++i) targets[i] = {float(i % 7), 1, float(i % 5)};
    }
    void step() {
        for (size_t i = 0; i < targets.size(); ++i) motion[i] = stepJiggleSpring(spring, targets[i], motion[i]);
        benchmark::DoNotOptimize(motion.data());
    }
};

// Three ponytail bones per avatar, stepped over flat arrays.
struct SwayKernel {
    const SwaySpring spring{2, 0.75f, 0.16f, false};
    std::vector<Vector3> rest;
    std::vector<SwayMotion> motion;

    explicit SwayKernel(int64_t avatars) : rest(size_t(avatars) * 3), motion(rest.size()) {
        for (size_t i = 0; i < rest.size(); ++i) rest[i] = {float(i % 7), 1, float(i % 5)};
    }
    void step() {
        for (size_t i = 0; i < rest.size(); ++i) benchmark::DoNotOptimize(stepSway(spring, rest[i], rest[i], SwayRootBone::step, motion[i]));
    }
};

void BM_JiggleSpringsFlat(benchmark::State& state) {
    JiggleKernel jiggle(state.range(0));
    for (auto _ : state) jiggle.step();
}
BENCHMARK(BM_JiggleSpringsFlat)->Arg(1000);

void BM_SwaySpringsFlat(benchmark::State& state) {
    SwayKernel sway(state.range(0));
    for (auto _ : state) sway.step();
}
BENCHMARK(BM_SwaySpringsFlat)->Arg(1000);

// Both kernels, as one frame of the crowd's secondary motion would run them with nothing else.
void BM_SecondaryMotionFlat(benchmark::State& state) {
    JiggleKernel jiggle(state.range(0));
    SwayKernel sway(state.range(0));
    for (auto _ : state) {
        jiggle.step();
        sway.step();
    }
}
BENCHMARK(BM_SecondaryMotionFlat)->Arg(1000);

// The crowd frame is a whole world step (every avatar's components, not only the springs) over
// a three-bone ponytail, not yet the goal's twelve-bone chain; see bench/README.md.
KELO_GOAL_AT_MOST("3. Secondary-motion frame, 1,000 avatars / flat spring kernels", "BM_SecondaryMotionFrame/1000/0",
                  "BM_SecondaryMotionFlat/1000", 2);
KELO_GOAL_AT_MOST("4. Secondary-motion frame cost, 1,000 avatars / 100", "BM_SecondaryMotionFrame/1000/0",
                  "BM_SecondaryMotionFrame/100/0", 11);
KELO_GOAL_COUNTER("4. Secondary-motion frame of 1,000 avatars, allocations", "BM_SecondaryMotionFrame/1000/0", "allocs/frame", 0);
KELO_GOAL_COUNTER("4. Secondary-motion frame of 1,000 avatars at the fixed rate, allocations",
                  "BM_SecondaryMotionFrame/1000/1", "allocs/frame", 0);

}  // namespace
}  // namespace kelo

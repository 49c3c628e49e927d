// Secondary motion at crowd scale (tests/support/frame_scenes.h builds the crowd): every avatar
// has breast, buttock and belly jiggle (five bones) and a twelve-bone braid swaying from its
// head. What each side measures:
//
// - BM_CrowdMotionSteps: one world frame of the standing crowd with one physics step, that is,
//   the engine's frame loop over the crowd, each jiggle controller's step (read its bones'
//   parents, step the springs, write the poses back) and each sway root's physics step (read the
//   chain's local poses and states, step the chain, write the positions back). Nothing else has
//   work in that frame, and no body moves, so the hierarchy has nothing to catch up.
// - BM_CrowdMotionKernel: the same arithmetic over flat arrays of the same inputs, taken from the
//   same crowd: the same pure jiggle and chain steps, the jiggle's corrective turns worked out
//   once, the chains' new local positions written back into the flat links. No engine, no bones.
// - BM_SwayChainDepth: the physics step of a thousand twelve-bone chains, each hung 10 or 40
//   parents deep below still ancestors; the frame is the same, so its time compares per bone.
// - BM_SecondaryMotionFrame: the crowd walking (every avatar moved each frame), at 100 and 1,000
//   avatars, jiggling once per frame or at a fixed rate: the frame counts the moves, the
//   hierarchies catching up (each bone the springs read worked out again from the moved avatar)
//   and the steps. A steady frame allocates nothing.

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "bench/allocation_report.h"
#include "bench/goals.h"
#include "motion/jiggle_regions.h"
#include "motion/sway_bone.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

using testing::SecondaryMotionCrowd;

void BM_CrowdMotionSteps(benchmark::State& state) {
    SecondaryMotionCrowd crowd(int(state.range(0)), false);
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) crowd.step();
    reportAllocationsPerIteration(state, before, "allocs/frame");
    state.counters["bones"] = double(state.range(0) * (5 + SecondaryMotionCrowd::kBraidBones));
}

// The crowd's jiggle bones and sway chains as flat arrays, stepped by the same functions the
// components run.
class SecondaryMotionKernel {
public:
    explicit SecondaryMotionKernel(const SecondaryMotionCrowd& crowd) {
        for (const AvatarComponent* avatar : crowd.crowd) {
            const SceneObject& o = avatar->sceneObject();
            for (const JiggleRegion* region : {static_cast<const JiggleRegion*>(o.getComponent<Kelo_JiggleBreasts>()),
                                               static_cast<const JiggleRegion*>(o.getComponent<Kelo_JiggleButt>())})
                for (const JiggleElement& e : region->_jigglers)
                    addJiggle(*e.Bone, region->setupOf(e), {e.Force, e.Acceleration, e.Velocity, e.DynamicPosition});
            const auto* belly = o.getComponent<Kelo_JiggleBelly>();
            addJiggle(*belly->monitoredBone(), belly->boneSetup(), {{}, {}, belly->velocity(), belly->dynamicPosition()});
            addChain(*avatar->transform().findDeep("Braid")->sceneObject().getComponent<SwayRootBone>());
        }
    }

    void step() {
        for (size_t i = 0; i < places_.size(); ++i)
            runJiggleBone(places_[i], setups_[i], turns_[i], StepPlan{}, jiggles_[i], histories_[i], false, poses_[i]);
        const std::span<SwayLink> links(links_);
        for (size_t c = 0; c < roots_.size(); ++c) {
            const size_t first = c * kChain;
            stepSwayChain(roots_[c], links.subspan(first, kChain), SwayRootBone::step,
                          std::span(sways_).subspan(first, kChain), std::span(positions_).subspan(first, kChain),
                          std::span(chainPoses_).subspan(first, kChain), std::span(results_).subspan(first, kChain));
            for (size_t i = first; i < first + kChain; ++i) links_[i].localPosition = positions_[i];
        }
        benchmark::DoNotOptimize(poses_.data());
        benchmark::DoNotOptimize(links_.data());
    }

    size_t bones() const { return places_.size() + links_.size(); }

private:
    static constexpr size_t kChain = SecondaryMotionCrowd::kBraidBones;

    void addJiggle(const Transform& bone, const JiggleBoneSetup& setup, const JiggleMotion& motion) {
        places_.push_back(gatherJiggleBone(bone));
        setups_.push_back(setup);
        turns_.push_back(Quaternion::euler(setup.extraRotation));
        jiggles_.push_back(motion);
        histories_.emplace_back();
        poses_.emplace_back();
    }
    void addChain(const SwayRootBone& root) {
        const Transform& top = root.transform();
        roots_.push_back({top.localToWorld(), top.rotation()});
        const size_t first = links_.size();
        for (const Ref<SwayBone>& ref : root.SwayBones) {
            const SwayBone& bone = *ref;
            const Transform& t = bone.transform();
            int parent = -1;
            for (size_t j = first; j < links_.size(); ++j)
                if (&root.SwayBones[j - first]->transform() == t.parent()) parent = int(j - first);
            links_.push_back({parent, t.localPosition(), t.localRotation(), t.localScale(), bone.localRestingPos,
                              {bone.elasticity, bone.inertia, bone.MaxDistance, bone.OrientOnly}});
            sways_.push_back({bone.LastWorldPos, bone.currentForce});
        }
        if (links_.size() - first != kChain) throw std::logic_error("the braid is not a chain of twelve bones");
        positions_.resize(links_.size());
        chainPoses_.resize(links_.size());
        results_.resize(links_.size());
    }

    std::vector<JiggleBonePlace> places_;
    std::vector<JiggleBoneSetup> setups_;
    std::vector<Quaternion> turns_;
    std::vector<JiggleMotion> jiggles_;
    std::vector<JiggleHistory> histories_;
    std::vector<JiggleBonePose> poses_;
    std::vector<SwayPose> roots_;
    std::vector<SwayLink> links_;
    std::vector<SwayMotion> sways_;
    std::vector<Vector3> positions_;
    std::vector<SwayPose> chainPoses_;
    std::vector<SwayStepResult> results_;
};

void BM_CrowdMotionKernel(benchmark::State& state) {
    const SecondaryMotionCrowd crowd(int(state.range(0)), false);
    SecondaryMotionKernel kernel(crowd);
    for (auto _ : state) kernel.step();
    state.counters["bones"] = double(kernel.bones());
}
// Each pair runs side by side, so that a machine whose load changes slows both sides alike.
BENCHMARK(BM_CrowdMotionSteps)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdMotionKernel)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdMotionSteps)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdMotionKernel)->Arg(100)->Unit(benchmark::kMillisecond);

// A thousand braids, each hung from the last of `depth` still ancestors.
void BM_SwayChainDepth(benchmark::State& state) {
    testing::AvatarWorld scene;
    World& world = scene.world;
    constexpr int kChains = 1000;
    for (int c = 0; c < kChains; ++c) {
        Transform* above = &world.createObject("Ancestor").transform();
        above->setPosition({float(c % 32), 2, float(c / 32)});
        for (int d = 1; d < state.range(0); ++d) {
            Transform& next = world.createObject("Ancestor").transform();
            next.setParent(above, false);
            next.setLocalPosition({0, 0.01f, 0});
            above = &next;
        }
        testing::hangBraid(world, *above, SecondaryMotionCrowd::kBraidBones);
    }
    for (int i = 0; i < 3; ++i) world.step(1.0f / 60, 1);
    for (auto _ : state) world.step(1.0f / 60, 1);
    state.counters["bones"] = kChains * SecondaryMotionCrowd::kBraidBones;
    state.counters["per bone"] = benchmark::Counter(kChains * SecondaryMotionCrowd::kBraidBones,
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwayChainDepth)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// Arguments: avatars, and 1 for the jiggle's fixed simulation rate.
void BM_SecondaryMotionFrame(benchmark::State& state) {
    SecondaryMotionCrowd crowd(int(state.range(0)), true, state.range(1) != 0);
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) crowd.step();
    reportAllocationsPerIteration(state, before, "allocs/frame");
    state.counters["avatars"] = double(state.range(0));
}
BENCHMARK(BM_SecondaryMotionFrame)->Args({1000, 0})->Args({100, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

KELO_GOAL_AT_MOST("3. Jiggle and sway steps of 1,000 avatars / flat kernel of the same arithmetic", "BM_CrowdMotionSteps/1000",
                  "BM_CrowdMotionKernel/1000", 2);
KELO_GOAL_AT_MOST("3. Sway step per bone, 40 parents deep / 10 deep", "BM_SwayChainDepth/40", "BM_SwayChainDepth/10", 1.25);
KELO_GOAL_AT_MOST("4. Secondary-motion frame cost, 1,000 walking avatars / 100", "BM_SecondaryMotionFrame/1000/0",
                  "BM_SecondaryMotionFrame/100/0", 11);
KELO_GOAL_COUNTER("4. Secondary-motion frame of 1,000 avatars, allocations", "BM_SecondaryMotionFrame/1000/0", "allocs/frame", 0);
KELO_GOAL_COUNTER("4. Secondary-motion frame of 1,000 avatars at the fixed rate, allocations",
                  "BM_SecondaryMotionFrame/1000/1", "allocs/frame", 0);

}  // namespace
}  // namespace kelo

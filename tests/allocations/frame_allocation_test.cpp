// What the game does every frame allocates nothing once warm. Each row is a scene that repeats
// one frame's work; after a few warm-up steps, a hundred more may not ask the heap for a byte.
// A subsystem with per-frame work adds its scene to tests/support/frame_scenes.h and a row here.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo::testing {
namespace {

struct Row {
    const char* name;
    std::function<std::unique_ptr<FrameScene>()> make;
};

const Row kRows[] = {
    {"a steady world frame (1000 spinning components in chains)", [] { return std::make_unique<SpinningWorld>(1000); }},
    {"a steady world frame of trigger volumes entered and left", [] { return std::make_unique<TriggerWorld>(100); }},
    {"a DNA-only update of a female avatar", [] { return std::make_unique<DnaOnlyUpdate>("HumanFemale"); }},
    {"a DNA-only update of a male avatar", [] { return std::make_unique<DnaOnlyUpdate>("HumanMale"); }},
    {"a HUD frame (clock, pages, pie menu, radial menu of 64)", [] { return std::make_unique<HudFrame>(64); }},
    {"camera and mover frames over 10 avatars (orbit with a wall, a glide, follow, minimap)",
     [] { return std::make_unique<CameraFrame>(10); }},
    {"a frame of secondary motion, jiggling once per frame", [] { return std::make_unique<SecondaryMotionFrame>(false); }},
    {"a frame of secondary motion, jiggling at a fixed rate", [] { return std::make_unique<SecondaryMotionFrame>(true); }},
    {"a walking crowd of 20 with jiggle and twelve-bone braids",
     [] { return std::make_unique<SecondaryMotionCrowd>(20, true); }},
    {"a DNA-only update of a jiggling avatar and its frame",
     [] { return std::make_unique<JigglingDnaUpdate>("HumanFemaleHighPoly"); }},
    {"level-of-detail labels over 64 avatars, the camera circling", [] { return std::make_unique<LodLabelFrame>(64); }},
    {"the whole scene over 100 walking avatars (secondary motion, timelines, cameras, HUD, a graph of four actions)",
     [] { return std::make_unique<CrowdScene>(100); }},
};

TEST(FrameAllocations, EveryPerFrameRowAllocatesNothingAfterWarmUp) {
    constexpr int kWarmUp = 5;
    constexpr int kSteps = 100;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<FrameScene> scene = row.make();
        for (int i = 0; i < kWarmUp; ++i) scene->step();
        AllocationWatch watch;
        for (int i = 0; i < kSteps; ++i) scene->step();
        EXPECT_EQ(watch.count(), 0u) << watch.total() << " bytes over " << kSteps << " steps";
    }
}

// The whole scene's zero above counts only if every part of it is at work in those frames.
TEST(FrameAllocations, TheWholeSceneHasEveryPartAtWork) {
    CrowdScene scene(4);
    std::vector<Vector3> before;
    for (AvatarComponent* avatar : scene.crowd) before.push_back(avatar->transform().position());
    const float bellyBefore = scene.hero->dnaMap().at("belly").get();
    const Vector3 beaconBefore = scene.beacon->transform().position();
    for (int i = 0; i < 30; ++i) scene.step();

    for (size_t i = 0; i < scene.crowd.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT((scene.crowd[i]->transform().position() - before[i]).length(), 0.1f) << "every avatar walks";
        EXPECT_NE(scene.crowd[i]->transform().findDeep("PonytailRoot"), nullptr) << "every avatar wears the long hair";
    }
    EXPECT_GT(scene.hero->dnaMap().at("belly").get(), bellyBefore) << "the DNA timeline fills the belly out";
    EXPECT_EQ(scene.graph->activeState()->name(), "Crowd");
    EXPECT_TRUE(scene.graph->errorLog().empty());
    for (const auto& action : scene.graph->activeState()->actions())
        EXPECT_FALSE(action->finished()) << action->typeName() << " runs every frame";
    EXPECT_NE(scene.beacon->transform().position(), beaconBefore) << "the beacon bobs";
    const Vector3 toHero = scene.hero->transform().position() - scene.spotlight->transform().position();
    EXPECT_GT(dot(scene.spotlight->transform().forward(), projectOnPlane(toHero, Vector3::up()).normalized()), 0.99f)
        << "the spotlight faces the hero";
    const Vector3 touched = scene.graph->variables().get<Vector3>("touchPoint");
    const Vector3 head = scene.hero->transform().findDeep("Head")->position();
    EXPECT_LT((touched - head).length(), 0.35f) << "the resting finger touches the hero's head";
    EXPECT_EQ(scene.graph->variables().get<int>("finger"), 1);
    for (const SceneObject* prompt : scene.shopPrompts) EXPECT_TRUE(prompt->activeSelf()) << "someone walked into the shop";
}

// The counter itself sees what the heap is asked for, so a zero above means something.
TEST(FrameAllocations, TheCounterSeesAnAllocation) {
    static std::unique_ptr<int> held;  // kept where the compiler cannot see it unused
    AllocationWatch watch;
    held = std::make_unique<int>(7);
    EXPECT_EQ(watch.count(), 1u);
    EXPECT_EQ(watch.largest(), sizeof(int));
}

}  // namespace
}  // namespace kelo::testing

/*
 * Counts memory allocations while avatars with secondary motion run, and expects none once
 * everything has warmed up. Each test adds its components, runs a few uncounted frames so that
 * first-time work is over, and only then creates the AllocationWatch. Whatever may allocate for
 * the test's own sake, such as traces and look-ups, has to stay ahead of the watch.
 */
#include <gtest/gtest.h>

#include "motion/global_force_applier.h"
#include "motion/jiggle_bone_diagnostic.h"
#include "motion/jiggle_regions.h"
#include "motion/sway_bone.h"
#include "platform/headless/recorded_log.h"
#include "tests/motion/motion_scene.h"
#include "tests/support/allocation_counter.h"

namespace kelo {
namespace {

using MotionAllocationTest = testing::MotionScene;

TEST_F(MotionAllocationTest, SteadyFramesOfEverySecondaryMotionAllocateNothing) {
    for (bool fixedRate : {false, true}) {
        SCOPED_TRACE(fixedRate ? "fixed rate" : "once per frame");
        AvatarComponent& avatar = addAvatar();
        avatar.setSlot(recipe("FemaleLongHair01"));
        frame();
        SceneObject& o = avatar.sceneObject();
        o.addComponent<Kelo_JiggleBreasts>().simulationRate.fixedRate = fixedRate;
        o.addComponent<Kelo_JiggleButt>().simulationRate.fixedRate = fixedRate;
        o.addComponent<Kelo_JiggleBelly>().simulationRate.fixedRate = fixedRate;
        auto& diagnostic = bone(avatar, "LeftOuterBreast").sceneObject().addComponent<Kelo_JiggleBoneDiagnostic>();
        diagnostic.boneAxis = {0, 0, 1};
        diagnostic.upDirection = {-1, 0, 0};
        diagnostic.simulationRate.fixedRate = fixedRate;
        bone(avatar, "PonytailRoot").sceneObject().addComponent<SwayRootBone>();
        auto& forces = o.addComponent<KeloGlobalForceApplier>();
        forces.MovementTracker = &avatar.transform();
        forces.AttachedRigidBody = &world.createObject("Loose").addComponent<PhysicsBody>();

        for (int i = 0; i < 3; ++i) world.step(1 / 60.0f, 1);  // warm-up: starts, first steps, debug lines
        testing::AllocationWatch watch;
        for (int i = 0; i < 20; ++i) {
            avatar.transform().setPosition({0.01f * float(i), 0, 0});
            // Frame length alternates and the number of physics steps cycles through 0, 1 and 2,
            // so twenty frames meet all six pairings at least three times, including frames with
            // no physics step.
            world.step(i % 2 ? 1 / 144.0f : 1 / 30.0f, i % 3);
        }
        EXPECT_EQ(watch.total(), 0u);
        EXPECT_TRUE(RecordedLog::lines().empty());
        o.destroy();
        // Runs the frame that completes the destruction, so the next round starts without this
        // avatar's components.
        frame();
    }
}

TEST_F(MotionAllocationTest, ReshapingAJigglingAvatarEveryFrameAllocatesNothing) {
    AvatarComponent& avatar = addAvatar("HumanFemaleHighPoly");
    frame();
    SceneObject& o = avatar.sceneObject();
    o.addComponent<Kelo_JiggleBreasts>();
    o.addComponent<Kelo_JiggleButt>();
    o.addComponent<Kelo_JiggleBelly>();
    // Fetched once up front, which keeps the look-up by name out of the counted frames.
    const DnaSetter belly = avatar.getDna().at("belly");
    for (int i = 0; i < 3; ++i) {
        avatar.forceUpdate(true, false, false);
        frame();
    }
    testing::AllocationWatch watch;
    for (int i = 0; i < 10; ++i) {
        belly.set(0.4f + 0.01f * float(i));  // as a DNA clip does every frame
        avatar.forceUpdate(true, false, false);
        frame();
    }
    EXPECT_EQ(watch.total(), 0u);
    // The last pass sets 0.4 + 0.09 = 0.49. Seeing it in the factor proves the reshaping reached
    // the component, so the zero count does not come from idle frames.
    EXPECT_NEAR(o.getComponent<Kelo_JiggleBelly>()->anatomyScaleFactor(), 2 * 0.49f, 1e-6f);
}

}  // namespace
}  // namespace kelo

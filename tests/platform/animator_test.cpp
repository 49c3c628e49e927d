/*
 * Checks an animator's layers, states and parameters on a two-layer controller stepped by hand.
 * The fixture attaches the controller, starts recording and runs one frame, so each test begins
 * with an animator that has already started. Tests then play states or set values, step the world
 * where time matters, and read the outcome from the animator, its recording or the shared log.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animator.h"
#include "platform/headless/animator_recording.h"
#include "platform/headless/recorded_log.h"
#include "platform/world.h"

namespace kelo {
namespace {

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
        auto controller = std::make_shared<AnimatorController>();
        controller->name = "Locomotion";
        controller->layers = {{"Base", {"Idle", "Walk"}}, {"Upper", {"Wave", "Point"}}};
        animator = &world.createObject("Hero").addComponent<Animator>();
        animator->setController(controller);
        AnimatorRecording::watch(*animator);
        world.step(0.1f);  // start
    }
    World world;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, LayersStartInTheirFirstState) {
    EXPECT_EQ(animator->layerCount(), 2);
    EXPECT_EQ(animator->currentState(0), "Idle");
    EXPECT_EQ(animator->currentState(1), "Wave");
    EXPECT_EQ(animator->layerWeight(0), 1.0f);
    // Only the base layer starts at full weight; Upper has a current state but weight 0 until it
    // is raised.
    EXPECT_EQ(animator->layerWeight(1), 0.0f);
    animator->setLayerWeight(1, 1);
    EXPECT_EQ(animator->layerWeight(1), 1.0f);
    // Two layers have indices 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(animator->currentState(2), ConfigurationError);
}

TEST_F(AnimatorTest, PlayingTheCurrentStateContinuesIt) {
    animator->play("Walk");
    EXPECT_TRUE(animator->isInState(0, "Walk"));  // current at once
    world.step(0.25f);
    animator->play("Walk");
    world.step(0.25f);
    // Playing the current state again keeps its clock: 0.25 + 0.25 = 0.5. A restart would have
    // left 0.25.
    EXPECT_FLOAT_EQ(animator->stateTime(0), 0.5f);
    animator->play("Idle");
    EXPECT_EQ(animator->stateTime(0), 0.0f);
    // Each play call is recorded, even the one that changed nothing, in the order Walk, Walk,
    // Idle. The frame run by the fixture adds no record.
    ASSERT_EQ(AnimatorRecording::records(*animator).size(), 3u);
    EXPECT_TRUE(AnimatorRecording::records(*animator)[0].restarted);
    EXPECT_FALSE(AnimatorRecording::records(*animator)[1].restarted);
}

TEST_F(AnimatorTest, StateIsFoundInAnyLayer) {
    // No layer is given, and Point exists only in Upper, so the search has to go past Base and
    // leave its state alone.
    animator->play("Point");
    EXPECT_EQ(animator->currentState(1), "Point");
    EXPECT_EQ(animator->currentState(0), "Idle");
}

TEST_F(AnimatorTest, UnknownStateWarnsAndChangesNothing) {
    animator->play("Run");
    EXPECT_EQ(animator->currentState(0), "Idle");
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning, "Animator on Hero has no state named 'Run'."));
}

TEST_F(AnimatorTest, DampedParameterApproachesItsTarget) {
    animator->setFloat("Speed", 3);
    EXPECT_EQ(animator->getFloat("Speed"), 3.0f);
    EXPECT_EQ(animator->getFloat("Never"), 0.0f);
    animator->setFloat("Direction", 1, 0.25f, 0.25f);
    // An unset parameter starts from 0. With damping time and time step equal, one call covers 1 -
    // e^-1 of the gap, about 0.632.
    EXPECT_NEAR(animator->getFloat("Direction"), 1 - std::exp(-1.0f), 1e-6f);
    // Zero damping time jumps straight to the target, whatever value the parameter had reached.
    animator->setFloat("Direction", 1, 0, 0.1f);
    EXPECT_EQ(animator->getFloat("Direction"), 1.0f);
}

TEST_F(AnimatorTest, PausedGameHoldsStateTime) {
    const float before = animator->stateTime(0);
    world.setTimeScale(0);
    world.step(0.5f);
    EXPECT_EQ(animator->stateTime(0), before);
}

}  // namespace
}  // namespace kelo

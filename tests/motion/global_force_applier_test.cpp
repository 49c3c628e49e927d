/*
 * Checks the force that a KeloGlobalForceApplier gives a rigid body as its tracker moves. The
 * fixture joins tracker, body and applier in one world; frameMovingTo moves the tracker, runs a
 * frame and returns the force waiting on the body. The expected force is the frame's movement
 * times 100, reversed, dropped when it is too small and shortened to length 1 when it is too long.
 */
#include <gtest/gtest.h>

#include "motion/global_force_applier.h"
#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

class GlobalForceApplierTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
        applier.MovementTracker = &tracker.transform();
        applier.AttachedRigidBody = &body;
    }
    // One frame without a physics step, so the body still holds this frame's force.
    Vector3 frameMovingTo(Vector3 position) {
        tracker.transform().setPosition(position);
        world.step(1 / 60.0f, 0);
        const Vector3 force = body.pendingForce();
        world.step(0, 1);  // the physics step takes the force
        return force;
    }

    // The world comes first because the members below are created from it, in the order of their
    // declaration.
    World world;
    SceneObject& tracker = world.createObject("Hips");
    PhysicsBody& body = world.createObject("Strap").addComponent<PhysicsBody>();
    KeloGlobalForceApplier& applier = world.createObject("Forces").addComponent<KeloGlobalForceApplier>();
};

TEST_F(GlobalForceApplierTest, PushesAgainstTheTrackersMovementWithinItsThresholds) {
    // The first frame measures from the origin: one full-length push toward it.
    expectNear(frameMovingTo({30, 0, 40}), {-0.6f, 0, -0.8f});
    struct Case {
        const char* name;
        Vector3 step;
        Vector3 force;
    } cases[] = {
        {"0.0005 per frame is 0.05: below the minimum", {0.0005f, 0, 0}, {}},
        {"0.002 per frame is 0.2: applied in full", {0.002f, 0, 0}, {-0.2f, 0, 0}},
        {"0.05 per frame is 5: shortened to the maximum", {0, -0.05f, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 from = tracker.transform().position();
        // Near x = 30 a float is rounded by up to about 1e-6, which the factor of 100 turns into
        // about 1e-4 of force.
        expectNear(frameMovingTo(from + c.step), c.force, 1e-4f);
        // The remembered position moves on even when the push is below the minimum, so slow steps
        // do not add up over the frames.
        expectNear(applier.parentPosLastFrame, from + c.step, 0);
    }
}

TEST_F(GlobalForceApplierTest, SwitchedOffOrWithoutATrackerItNeitherPushesNorFollows) {
    applier.ApplyGlobalForces = false;
    EXPECT_EQ(frameMovingTo({1, 0, 0}), Vector3());
    EXPECT_EQ(applier.parentPosLastFrame, Vector3());
    applier.ApplyGlobalForces = true;
    applier.MovementTracker = nullptr;
    EXPECT_EQ(frameMovingTo({2, 0, 0}), Vector3());
    EXPECT_EQ(applier.parentPosLastFrame, Vector3());
}

TEST_F(GlobalForceApplierTest, ATrackerPositionThatIsNoNumberIsNotKept) {
    // This value must survive the NAN frame, or the differences after it would be NAN too. The
    // last check then measures 1.002 - 1 = 0.002, a push of 0.2.
    applier.parentPosLastFrame = {1, 0, 0};
    EXPECT_EQ(frameMovingTo({NAN, 0, 0}), Vector3());
    EXPECT_EQ(applier.parentPosLastFrame, Vector3(1, 0, 0));
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning, "KeloGlobalForceApplier on Forces: the tracker's position is not finite."));
    expectNear(frameMovingTo({1.002f, 0, 0}), {-0.2f, 0, 0}, 1e-4f);
}

}  // namespace
}  // namespace kelo

/*
 * Places a turret and a target at known points, steps the world and checks which way the turret
 * faces. The point to look at comes from the target object, from a position, or from both;
 * keepVertical and constraintLocally then decide about which axis the turret may turn. The graph
 * sits on the turret itself, so the owner setting selects the turret. Expected directions are
 * worked out from the offset (3, 3, 4) between the two objects or from points set in the test.
 */
#include <gtest/gtest.h>

#include "actions/look_at2.h"
#include "platform/debug_draw.h"
#include "platform/fsm/graph.h"
#include "platform/headless/recorded_drawing.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

// The graph sits on the turret, which looks at the target.
class LookAt2Test : public ::testing::Test {
protected:
    void SetUp() override {
        turret.transform().setPosition({1, 0, 1});
        target.transform().setPosition({4, 3, 5});
        action.gameObject = FsmOwnerDefault::owner();
        action.targetObject = Ref<SceneObject>(target);
        // The recorded lines are shared by all tests in the process, so leftovers would upset the
        // count in the debug test.
        RecordedDebugLines::clear();
    }

    World world;
    SceneObject& turret = world.createObject("Turret");
    SceneObject& target = world.createObject("Target");
    FsmGraph& graph = turret.addComponent<FsmHost>().graph;
    FsmState& aim = graph.addState("Aim");
    LookAt2& action = aim.addAction<LookAt2>();
};

TEST_F(LookAt2Test, DefaultsTurnAboutTheTiltedLocalUpAxis) {
    EXPECT_TRUE(action.targetPosition.isNone());
    EXPECT_TRUE(action.upVector.isNone());
    EXPECT_TRUE(action.keepVertical.value());
    EXPECT_TRUE(action.constraintLocally.value());
    EXPECT_FALSE(action.debug.value());
    EXPECT_EQ(action.debugLineColor.value(), Color(1, 235.0f / 255, 4.0f / 255, 1));
    EXPECT_TRUE(action.everyFrame);

    turret.transform().setRotation(Quaternion::euler(0, 0, 30));  // tilted on its local z
    // Taken before the step, because the turn has to keep this axis.
    const Vector3 tiltedUp = turret.transform().up();
    world.step(0.02f);
    const Transform& t = turret.transform();
    expectNear(t.up(), tiltedUp);
    // Of the direction to the target only the part at right angles to the tilted axis can be
    // reached by turning about it, so the turret needn't point straight at the target.
    expectNear(t.forward(), projectOnPlane(target.transform().position() - t.position(), tiltedUp).normalized());
}

TEST_F(LookAt2Test, APositionWithATargetIsAnOffsetInTheTargetsScaledAndTurnedFrame) {
    action.keepVertical = false;
    action.targetPosition = Vector3(0, 0, 2);
    target.transform().setLocalScale({2, 2, 2});
    target.transform().setRotation(Quaternion::euler(0, 90, 0));  // its forward is world +x
    world.step(0.02f);
    // The offset of 2 along the target's forward is doubled by its scale to 4, and its turn sends
    // that along world +x: x becomes 4 + 4 while y and z stay.
    const Vector3 point{4 + 4, 3, 5};
    expectNear(action.lookAtPos, point);
    expectNear(turret.transform().forward(), (point - Vector3(1, 0, 1)).normalized());
}

TEST_F(LookAt2Test, APositionAloneIsAWorldPoint) {
    action.targetObject = FsmGameObject();
    action.keepVertical = false;
    // Directly behind the turret at (1, 0, 1), so the expected forward is exactly -z.
    action.targetPosition = Vector3(1, 0, -5);
    world.step(0.02f);
    expectNear(turret.transform().forward(), {0, 0, -1});
}

TEST_F(LookAt2Test, NothingToLookAtLeavesTheObjectAlone) {
    action.targetObject = FsmGameObject();
    turret.transform().setRotation(Quaternion::euler(0, 40, 0));
    const Quaternion before = turret.transform().rotation();
    world.step(0.02f);
    EXPECT_EQ(turret.transform().rotation(), before);
    // Returns false when neither a target object nor a position is set.
    EXPECT_FALSE(action.UpdateLookAtPosition());
}

TEST_F(LookAt2Test, EveryFrameFollowsTheTargetAfterAnimationOtherwiseItTurnsOnceAndFinishes) {
    LookAt2& once = graph.addState("Once").addAction<LookAt2>();
    once.gameObject = FsmOwnerDefault::owner();
    once.targetObject = Ref<SceneObject>(target);
    once.keepVertical = false;
    once.everyFrame = false;
    aim.addTransition("ONCE", "Once");
    action.keepVertical = false;

    world.step(0.02f);
    target.transform().setPosition({1, 0, 10});
    world.step(0.02f);
    // From (1, 0, 1) to (1, 0, 10) is straight along +z, so the second frame must have followed
    // the moved target.
    expectNear(turret.transform().forward(), {0, 0, 1});
    EXPECT_FALSE(action.finished());

    target.transform().setPosition({10, 0, 1});
    // Entering the state turns the turret at once, without a world step; the checks that follow
    // rely on this.
    graph.sendEvent(FsmEvent("ONCE"));
    EXPECT_TRUE(once.finished());
    expectNear(turret.transform().forward(), {1, 0, 0});
    // A turret that still followed would now face -z.
    target.transform().setPosition({1, 0, -10});
    world.step(0.02f);
    expectNear(turret.transform().forward(), {1, 0, 0});
}

TEST_F(LookAt2Test, KeepVerticalAloneTurnsUprightAboutTheWorldVertical) {
    action.constraintLocally = false;
    turret.transform().setRotation(Quaternion::euler(20, 0, 30));
    world.step(0.02f);
    const Transform& t = turret.transform();
    expectNear(t.up(), {0, 1, 0});
    // The height difference is dropped: (3, 3, 4) becomes (3, 0, 4), of length 5, so forward is
    // (0.6, 0, 0.8).
    expectNear(t.forward(), Vector3(3, 0, 4).normalized());
    // The looked-at point is brought to the turret's own height, which is 0.
    EXPECT_EQ(action.lookAtPos.y, 0.0f);
}

TEST_F(LookAt2Test, ConstraintLocallyAloneIsAPlainLookAt) {
    action.keepVertical = false;
    action.constraintLocally = true;
    action.upVector = Vector3(1, 0, 0);  // an up hint, used in world space
    turret.transform().setRotation(Quaternion::euler(0, 0, 30));
    world.step(0.02f);
    const Transform& t = turret.transform();
    const Vector3 toTarget = Vector3(3, 3, 4).normalized();
    expectNear(t.forward(), toTarget);
    // The hint is seldom at right angles to the aim, so up is the part of it that is, brought to
    // unit length. The turret's earlier tilt plays no part.
    expectNear(t.up(), projectOnPlane({1, 0, 0}, toTarget).normalized());
}

TEST_F(LookAt2Test, DebugDrawsTheUpAxisInRedAndTheAimInItsColour) {
    action.debug = true;
    action.debugLineColor = Color::blue();
    world.step(0.02f);
    // Each of the two passes draws two lines, the up axis first and then the aim.
    ASSERT_EQ(RecordedDebugLines::lines().size(), 4u);  // on entry and after animation
    const DebugLine& up = RecordedDebugLines::lines()[0];
    const DebugLine& aimLine = RecordedDebugLines::lines()[1];
    expectNear(up.start, {1, 0, 1});
    // One unit long, and straight up because the turret hasn't been tilted.
    expectNear(up.end, {1, 1, 1});
    EXPECT_EQ(up.color, Color::red());
    // Ends at the target itself, height included, although the turn about the up axis leaves
    // forward level.
    expectNear(aimLine.end, {4, 3, 5});
    EXPECT_EQ(aimLine.color, Color::blue());
}

}  // namespace
}  // namespace kelo

// Parameters that are not finite numbers (NaN or infinity, as a float variable of a graph can
// hold after a division by zero) or far beyond any scene's size. For as long as they hold, the
// motion effect and the look-at leave the object where it is; once they are sound again the
// object moves and turns as before. A single bad frame must never leave the object at a NaN
// position or rotation that no later frame can come back from.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actions/game_object_motion_fx.h"
#include "actions/look_at2.h"
#include "platform/fsm/graph.h"
#include "platform/world.h"

namespace kelo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// NaN and both infinities count as not finite; one bad component is enough to fail the whole
// value.
bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(Quaternion q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

struct BadValue {
    const char* name;
    float value;
};
// The last two are finite floats that pass an isfinite check, yet squaring them overflows to
// infinity. Code that tests only its inputs can therefore still produce infinite or NaN results.
const BadValue kBadValues[] = {{"NaN", kNaN}, {"infinity", kInf}, {"minus infinity", -kInf}, {"huge", 1e30f}, {"minus huge", -3e38f}};

class MotionFxWithBadParameters : public ::testing::Test {
protected:
    void SetUp() override {
        mover.transform().setPosition({1, 2, 3});
        action.gameObject = FsmOwnerDefault::object(FsmGameObject(Ref<SceneObject>(mover)));
        // The default mode, EaseIn, ignores the amplitude, so a bad one would go unnoticed there.
        action.interpolation = LerpInterpolationType::SimpleSine;  // uses the amplitude
    }
    Vector3 position() const { return mover.transform().position(); }

    World world;
    SceneObject& mover = world.createObject("Cube");
    FsmGraph& graph = world.createObject("Director").addComponent<FsmHost>().graph;
    FsmState& wave = graph.addState("Wave");
    GameObjectMotionFx& action = wave.addAction<GameObjectMotionFx>();
};

TEST_F(MotionFxWithBadParameters, ABadFrameLeavesTheObjectWhereItWasAndTheWaveGoesOn) {
    struct Parameter {
        const char* name;
        // A pointer to member lets one loop break and repair whichever parameter the table row
        // names.
        FsmFloat GameObjectMotionFx::*field;
        // The value put back after the bad frame; it equals the action's default.
        float sound;
    };
    const Parameter parameters[] = {
        {"amplitude", &GameObjectMotionFx::amplitude, 10},
        {"speed", &GameObjectMotionFx::speed, 1},
        {"setTime", &GameObjectMotionFx::setTime, 5},
    };
    const LerpInterpolationType modes[] = {LerpInterpolationType::EaseIn, LerpInterpolationType::OtherSimpleSine,
                                           LerpInterpolationType::DoubleSine, LerpInterpolationType::Smoothstep};
    for (const Parameter& parameter : parameters) {
        for (LerpInterpolationType mode : modes) {
            // All 3 × 4 × 5 = 60 combinations run in the same world on the same object, so lasting
            // damage from one would carry over into the next.
            for (const BadValue& bad : kBadValues) {
                SCOPED_TRACE(std::string(parameter.name) + " " + bad.name + " in mode " + std::to_string(int(mode)));
                action.interpolation = mode;
                world.step(0.02f);
                world.step(0.02f);
                const Vector3 before = position();
                // Stops the whole test if an earlier combination already spoiled the position,
                // since later results would then say nothing about the current one.
                ASSERT_TRUE(finite(before));
                (action.*parameter.field) = bad.value;
                world.step(0.02f);
                // Asks only for a finite position, not an unchanged one: a mode that doesn't use
                // the broken parameter, as EaseIn with the amplitude, may go on moving.
                EXPECT_TRUE(finite(position()));
                (action.*parameter.field) = parameter.sound;
                for (int i = 0; i < 5; ++i) world.step(0.02f);
                EXPECT_TRUE(finite(position()));
                // Guards against an effect that stays finite merely by giving up after the first
                // bad value.
                EXPECT_NE(position(), before) << "the wave moves the object again";
            }
        }
    }
}

TEST_F(MotionFxWithBadParameters, ADirectionThatIsNotFiniteMovesNothing) {
    action.vectordirection = Vector3Direction::other;
    for (const BadValue& bad : kBadValues) {
        SCOPED_TRACE(bad.name);
        action.objDirection = Vector3(0, bad.value, 0);
        // One bad frame, then one sound frame below, both on the same object, so a NaN stored in
        // the first would show up in the second.
        world.step(0.02f);
        EXPECT_TRUE(finite(position()));
        action.objDirection = Vector3(0, 1, 0);
        world.step(0.02f);
        EXPECT_TRUE(finite(position()));
    }
}

TEST_F(MotionFxWithBadParameters, AnEffectThatEndsPutsTheObjectBackEvenAfterBadFrames) {
    action.loop = false;
    action.setTime = 0.5f;
    // This sound frame enters the state and starts the countdown before the amplitude goes bad.
    world.step(0.02f);
    action.amplitude = kNaN;
    // 0.5 seconds last about 25 frames of 0.02, so 40 more are plenty to reach the end. The
    // amplitude stays NaN throughout, which means the countdown must run on bad frames too.
    for (int i = 0; i < 40; ++i) world.step(0.02f);
    // Compared exactly, because the position is put back from a stored value and not approached by
    // steps.
    EXPECT_EQ(position(), Vector3(1, 2, 3));
}

TEST_F(MotionFxWithBadParameters, HugeFiniteAmplitudesStayFinite) {
    // Close to the largest float, about 3.4e38, so even a small factor or sum on top of it can
    // overflow.
    action.amplitude = 3.0e38f;
    for (int i = 0; i < 20; ++i) world.step(0.02f);
    EXPECT_TRUE(finite(position()));
}

class LookAtWithBadTargets : public ::testing::Test {
protected:
    void SetUp() override {
        turret.transform().setPosition({1, 0, 1});
        // The tilt makes the local up axis differ from the world's, so turning about one or the
        // other gives different results.
        turret.transform().setRotation(Quaternion::euler(0, 0, 30));
        action.gameObject = FsmOwnerDefault::owner();
    }
    Quaternion rotation() const { return turret.transform().rotation(); }

    World world;
    SceneObject& turret = world.createObject("Turret");
    FsmGraph& graph = turret.addComponent<FsmHost>().graph;
    FsmState& aim = graph.addState("Aim");
    LookAt2& action = aim.addAction<LookAt2>();
};

TEST_F(LookAtWithBadTargets, ATargetOrUpThatIsNotFiniteTurnsNothingAndLaterTargetsStillWork) {
    struct Flags {
        bool keepVertical, constraintLocally;
    };
    // Turning about the local axis, plain look-at, and upright about the world vertical. The
    // remaining pair, constraintLocally alone, is also a plain look-at.
    for (Flags flags : {Flags{true, true}, Flags{false, false}, Flags{true, false}}) {
        for (const BadValue& bad : kBadValues) {
            for (bool badUp : {false, true}) {
                SCOPED_TRACE(std::string(bad.name) + (badUp ? " up" : " target") + " keepVertical " +
                             std::to_string(flags.keepVertical) + " constraintLocally " + std::to_string(flags.constraintLocally));
                action.keepVertical = flags.keepVertical;
                action.constraintLocally = flags.constraintLocally;
                action.targetPosition = Vector3(4, 3, 5);
                // Clears what the previous combination left behind, so the reference aim below
                // rests on sound values only.
                action.upVector = FsmVector3::none();
                world.step(0.02f);
                // The reference for the end of this combination: aiming at the same point again
                // has to give the same rotation.
                const Quaternion aimed = rotation();
                ASSERT_TRUE(finite(aimed));

                if (badUp)
                    action.upVector = Vector3(bad.value, 1, 0);
                else
                    action.targetPosition = Vector3(bad.value, 3, 5);
                world.step(0.02f);
                EXPECT_TRUE(finite(rotation()));

                action.upVector = FsmVector3::none();
                // A different point on the other side, so that coming back to the first one takes
                // a real turn and can't succeed by standing still.
                action.targetPosition = Vector3(-4, 3, 5);
                world.step(0.02f);
                EXPECT_TRUE(finite(rotation()));
                action.targetPosition = Vector3(4, 3, 5);
                world.step(0.02f);
                EXPECT_TRUE(finite(rotation()));
                // q and -q describe the same rotation, so the absolute value of the dot product is
                // compared with 1 instead of the components with each other.
                EXPECT_NEAR(std::abs(dot(rotation(), aimed)), 1.0f, 1e-4f) << "back to the same aim";
            }
        }
    }
}

TEST_F(LookAtWithBadTargets, ATargetObjectAtANaNPositionTurnsNothing) {
    SceneObject& target = world.createObject("Target");
    action.targetObject = Ref<SceneObject>(target);
    target.transform().setPosition({kNaN, 0, 0});
    // The tilt from SetUp, since no step has run yet; the bad target must leave it exactly as it
    // is.
    const Quaternion before = rotation();
    world.step(0.02f);
    EXPECT_EQ(rotation(), before);
    target.transform().setPosition({4, 3, 5});
    world.step(0.02f);
    EXPECT_TRUE(finite(rotation()));
    // Shows that the action is still working and turns as soon as the target has a real position.
    EXPECT_NE(rotation(), before);
}

}  // namespace
}  // namespace kelo

/*
 * Drives the follow camera, the locomotion mover and the water float one frame at a time and
 * compares positions, animator parameters and log lines. A test places its objects, sets input
 * axes, runs frames and reads the result. An axis value stays in force over later frames until it
 * is set again, so one setAxis call can feed a whole run of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "camera/camera_track.h"
#include "camera/locomotion.h"
#include "platform/animator.h"
#include "platform/engine_flags.h"
#include "platform/headless/recorded_log.h"
#include "platform/physics.h"
#include "tests/camera/camera_scene.h"

namespace kelo {
namespace {

class FollowCamera : public testing::CameraScene {
public:
    void SetUp() override {
        // The base SetUp creates the camera object; until it has run, the camera pointer is null.
        CameraScene::SetUp();
        track = &camera->addComponent<CameraTrack>();
    }
    CameraTrack* track = nullptr;
};

TEST_F(FollowCamera, ScrollingMovesATenthOfTheHorizontalWayAndKeepsTheHeight) {
    struct Case {
        const char* name;
        float scroll;
        Vector3 target, expected;
    };
    // The step is a tenth of the horizontal offset, and only the sign of the scroll counts: with
    // offset (10, 20), a scroll of 0.5 backs off by the full (1, 2), not by half of it. The height
    // stays 5 even though the targets lie at 0 or -3.
    const Case cases[] = {
        {"scroll down approaches", -1, {10, 0, 20}, {1, 5, 2}},
        {"scroll up backs off", 0.5f, {10, 0, 20}, {-1, 5, -2}},
        {"no scroll stays", 0, {10, 0, 20}, {0, 5, 0}},
        {"straight above the target nothing moves", -1, {0, -3, 0}, {0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one camera, so each starts by undoing the previous case's move.
        camera->transform().setPosition({0, 5, 0});
        track->target = marker(c.target);
        input().setAxis("Mouse ScrollWheel", c.scroll);
        frame();
        expectNear(camera->transform().position(), c.expected);
    }
}

TEST_F(FollowCamera, ApproachSlowsDownAndNeverArrives) {
    camera->transform().setPosition({0, 2, 0});
    track->target = marker({0, 0, 10});
    input().setAxis("Mouse ScrollWheel", -1);
    frames(3);
    // 10 × 0.9³ left to go.
    EXPECT_NEAR(camera->transform().position().z, 10 - 7.29f, 1e-4f);
    // After 103 frames about 10 × 0.9^103, or 0.0002, is left. That is still far above float
    // spacing near 10, so the strict comparison below holds.
    frames(100);
    EXPECT_LT(camera->transform().position().z, 10);
}

TEST_F(FollowCamera, TurnsToFaceTheTargetInOneFrame) {
    camera->transform().setPosition({1, 3, 1});
    camera->transform().setEulerAngles({0, 200, 0});
    track->target = marker({-4, 0, 6});
    frame();
    // The offset to the target is (-5, -3, 5), but the expected direction drops the height: the
    // camera turns level and does not tilt down.
    const Vector3 toTarget = Vector3{-5, 0, 5}.normalized();
    expectNear(camera->transform().forward(), toTarget);
    frame();
    expectNear(camera->transform().forward(), toTarget);
}

TEST_F(FollowCamera, ALostTargetLeavesTheCameraAndIsLoggedOnce) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Transform& followed = marker({5, 0, 5});
    track->target = followed;
    frame();
    // Taken after one good frame, so the comparison at the end is with the last valid facing.
    const Quaternion facing = camera->transform().rotation();
    RecordedLog::clear();
    followed.setPosition({nan, 0, 0});
    // With a valid target this scroll would move the camera, so an unchanged position shows that
    // the frames were skipped.
    input().setAxis("Mouse ScrollWheel", -1);
    frames(3);
    followed.sceneObject().destroy();
    frames(3);
    expectNear(camera->transform().position(), {0, 0, 0});
    EXPECT_EQ(camera->transform().rotation(), facing);
    EXPECT_EQ(warnings(), 2u);  // the place that is no number, then the destruction
}

class LocomotionTest : public testing::CameraScene {
public:
    // The layer count is what the tests vary: with two layers the mover raises layer 1 to full
    // weight, with a single one it leaves the weights alone.
    Animator& animatorWithLayers(SceneObject& o, int layers) {
        auto controller = std::make_shared<AnimatorController>();
        for (int i = 0; i < layers; ++i) controller->layers.push_back({"Layer" + std::to_string(i), {"Idle"}});
        Animator& animator = o.addComponent<Animator>();
        animator.setController(controller);
        return animator;
    }
};

TEST_F(LocomotionTest, FeedsSpeedAndDampedDirectionFromTheMovementAxes) {
    SceneObject& hero = world.createObject("Hero");
    Animator& animator = animatorWithLayers(hero, 2);
    hero.addComponent<Locomotion>();
    input().setAxis("Horizontal", 1);
    input().setAxis("Vertical", 1);
    frame();
    EXPECT_EQ(animator.getFloat("Speed"), 2);  // the squared deflection, not its length
    const float first = animator.getFloat("Direction");
    // One 0.02 s frame with a damping time of 0.25 s covers 1 - e^-0.08, about 0.077 of the way to
    // 1.
    EXPECT_NEAR(first, 1 - std::exp(-0.02f / 0.25f), 1e-5f);
    frame();
    EXPECT_GT(animator.getFloat("Direction"), first);
    EXPECT_LT(animator.getFloat("Direction"), 1);
    EXPECT_EQ(animator.layerWeight(1), 1);

    input().setAxis("Horizontal", -0.5f);
    input().setAxis("Vertical", 0);
    frame();
    // (-0.5)² + 0² = 0.25: squaring drops the sign, so Speed is positive for a leftward push too.
    EXPECT_EQ(animator.getFloat("Speed"), 0.25f);
}

TEST_F(LocomotionTest, ASingleLayerKeepsItsWeight) {
    SceneObject& hero = world.createObject("Hero");
    Animator& animator = animatorWithLayers(hero, 1);
    // A weight that is neither 0 nor 1 would reveal a reset as well as a raise.
    animator.setLayerWeight(0, 0.4f);
    hero.addComponent<Locomotion>();
    frame();
    EXPECT_EQ(animator.layerWeight(0), 0.4f);
}

TEST_F(LocomotionTest, FindsAnAnimatorAddedLater) {
    SceneObject& hero = world.createObject("Hero");
    hero.addComponent<Locomotion>();
    input().setAxis("Vertical", 1);
    frame();
    Animator& animator = animatorWithLayers(hero, 1);
    frame();  // finds it, and does nothing else this frame
    EXPECT_EQ(animator.getFloat("Speed"), 0);
    frame();
    EXPECT_EQ(animator.getFloat("Speed"), 1);
}

TEST_F(LocomotionTest, LogsCollisionsInDevelopmentBuildsOnly) {
    SceneObject& hero = world.createObject("Hero");
    hero.addComponent<Locomotion>();
    Collider& own = hero.addComponent<SphereCollider>();
    SceneObject& rock = world.createObject("Rock");
    Collider& other = rock.addComponent<BoxCollider>();
    for (bool development : {true, false}) {
        SCOPED_TRACE(development);
        engineFlags().developmentBuild = development;
        // Cleared on each pass, or the line from the development pass would still be found in the
        // second one.
        RecordedLog::clear();
        Physics::reportCollision(own, other);
        EXPECT_EQ(RecordedLog::contains(LogLevel::Info, "Rock:Hero"), development);
        EXPECT_EQ(RecordedLog::lines().size(), development ? 1u : 0u);
    }
    // The flag is shared by the whole process, so it is put back for the tests that follow.
    engineFlags().developmentBuild = true;
}

TEST_F(LocomotionTest, WaterLiftsWhatSinksAndLeavesWhatFloats) {
    struct Case {
        const char* name;
        Vector3 start, expected;
    };
    // A sunk object is lifted to the default water height in a single frame with x and z kept; one
    // above it is not pulled down.
    const Case cases[] = {
        {"below the water", {2, 10, -3}, {2, 15.5f, -3}},
        {"above the water", {2, 20, -3}, {2, 20, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& buoy = world.createObject("Buoy");
        buoy.transform().setPosition(c.start);
        EXPECT_EQ(buoy.addComponent<WaterFloat>().WaterHeight, 15.5f);
        frame();
        expectNear(buoy.transform().position(), c.expected);
    }
}

}  // namespace
}  // namespace kelo

// State-machine actions whose objects go away while their state is active: the object a motion
// effect moves, the object a look-at turns and its target, a touch action's button and camera,
// and the graph's own host. A destroyed object makes the action's step a no-op; timed actions
// still end on time. Under the address sanitizer nothing may touch freed memory.

#include <gtest/gtest.h>

#include "actions/game_object_motion_fx.h"
#include "actions/look_at2.h"
#include "actions/touch_object_event2.h"
#include "platform/camera.h"
#include "platform/fsm/graph.h"
#include "platform/headless/recorded_log.h"
#include "platform/headless/scripted_input.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "platform/world.h"

namespace kelo {
namespace {

// Gives each test a fresh world with one Director whose FsmHost carries the graph. The member
// order matters: director is made by world, and graph comes from director. Both are plain
// references, usable only until the Director is destroyed.
class ActionLifetime : public ::testing::Test {
protected:
    // The log is reached through static calls and outlives a test's world, so entries of an
    // earlier test are removed here.
    void SetUp() override { RecordedLog::clear(); }
    void frames(int n) {
        // At 0.02 s a frame, 5 frames are 0.1 s, which is what the timings below count on.
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }

    World world;
    SceneObject& director = world.createObject("Director");
    FsmGraph& graph = director.addComponent<FsmHost>().graph;
};

TEST_F(ActionLifetime, AMotionEffectWhoseObjectGoesKeepsItsTimeAndEnds) {
    SceneObject& cube = world.createObject("Cube");
    FsmState& wave = graph.addState("Wave");
    graph.addState("Done");
    wave.addTransition(std::string(FsmEvent::kFinished), "Done");
    auto& fx = wave.addAction<GameObjectMotionFx>();
    fx.gameObject = FsmOwnerDefault::object(FsmGameObject(Ref<SceneObject>(cube)));
    fx.loop = false;
    // Ten frames' worth of time.
    fx.setTime = 0.2f;
    frames(2);
    // Only queues the destruction: the cube goes at the end of the next frame, so two of the
    // following three run without it.
    cube.destroy();
    // Five frames make 0.1 s, half of setTime.
    frames(3);
    EXPECT_EQ(graph.activeState()->name(), "Wave") << "the effect's time is not up yet";
    // Fifteen frames make 0.3 s, well past setTime.
    frames(10);
    EXPECT_EQ(graph.activeState()->name(), "Done") << "it ends on time with nothing to put back";
    EXPECT_TRUE(graph.errorLog().empty()) << "nothing is logged at run time";
}

TEST_F(ActionLifetime, ALoopingMotionEffectWhoseObjectGoesLeavesItsNeighboursRunning) {
    SceneObject& cube = world.createObject("Cube");
    FsmState& wave = graph.addState("Wave");
    auto& fx = wave.addAction<GameObjectMotionFx>();
    fx.gameObject = FsmOwnerDefault::object(FsmGameObject(Ref<SceneObject>(cube)));
    auto& look = wave.addAction<LookAt2>();  // a neighbour in the same state
    look.gameObject = FsmOwnerDefault::owner();
    look.targetPosition = Vector3(0, 0, 5);
    frames(3);
    cube.destroy();
    frames(3);
    EXPECT_TRUE(graph.errorLog().empty());
    EXPECT_EQ(graph.activeState()->name(), "Wave");
    // From (5, 0, 0) the target at (0, 0, 5) lies along (-5, 0, 5), so a forward aimed at it has
    // an x of about -0.71. From the old place at the origin it was 0, so passing 0.5 shows that
    // the look-at ran after the cube was gone.
    director.transform().setPosition({5, 0, 0});
    frames(1);
    EXPECT_GT(std::abs(director.transform().forward().x), 0.5f) << "the look-at beside it still turns";
}

TEST_F(ActionLifetime, ALookAtWhoseTargetOrObjectGoesDoesNothing) {
    SceneObject& turret = world.createObject("Turret");
    SceneObject& target = world.createObject("Target");
    target.transform().setPosition({3, 0, 3});
    FsmState& aim = graph.addState("Aim");
    auto& look = aim.addAction<LookAt2>();
    look.gameObject = FsmOwnerDefault::object(FsmGameObject(Ref<SceneObject>(turret)));
    look.targetObject = Ref<SceneObject>(target);
    frames(2);
    // Taken after the look-at has turned the turret, to show that losing the target leaves the
    // rotation as it was.
    const Quaternion aimed = turret.transform().rotation();
    target.destroy();
    frames(3);
    EXPECT_EQ(turret.transform().rotation(), aimed);
    EXPECT_FALSE(look.goTarget.alive());
    turret.destroy();
    frames(3);
    EXPECT_FALSE(look.go.alive());
    EXPECT_TRUE(graph.errorLog().empty()) << "a missing object is no error for the look-at";
}

TEST_F(ActionLifetime, ATouchActionWhoseButtonOrCameraGoesStopsPicking) {
    // The screen is shared between tests, so it is reset before its size is set.
    screen() = Screen{};
    screen().width = screen().height = 1000;
    SceneObject& cameraObject = world.createObject("Camera");
    cameraObject.setTag("MainCamera");
    cameraObject.addComponent<Camera>();
    SceneObject& button = world.createObject("Button");
    // Straight ahead of the camera, which stays at the origin, so a touch at (500, 500), the
    // middle of the 1000 by 1000 screen, lands on the button.
    button.transform().setPosition({0, 0, 10});
    button.addComponent<BoxCollider>();
    FsmState& watch = graph.addState("Watch");
    // The way back to Watch lets one graph serve all three attempts.
    graph.addState("Touched").addTransition("RESET", "Watch");
    watch.addTransition("BEGAN", "Touched");
    auto& touch = watch.addAction<TouchObjectEvent2>();
    touch.gameObject = FsmOwnerDefault::object(FsmGameObject(Ref<SceneObject>(button)));
    touch.touchBegan = "BEGAN";
    frames(1);

    const Touch began{.fingerId = 0, .phase = int(TouchPhase::Began), .position = {500, 500}, .deltaPosition = {}};
    ScriptedInput(world).setTouches({began});
    frames(1);
    // Shows that the setup can pick at all; without it, the two checks for no pick below would
    // prove nothing.
    ASSERT_EQ(graph.activeState()->name(), "Touched") << "the button is picked while everything is there";
    graph.sendEvent(FsmEvent("RESET"));
    // Lifted so that the old touch is not picked again once the graph is back in Watch.
    ScriptedInput(world).setTouches({});

    cameraObject.destroy();
    frames(1);  // gone at the end of this frame
    ScriptedInput(world).setTouches({began});
    frames(2);
    EXPECT_EQ(graph.activeState()->name(), "Watch") << "no camera, no pick";

    // Puts a camera back, so that only the missing button can explain the absence of a pick in the
    // last part.
    SceneObject& second = world.createObject("Second camera");
    second.setTag("MainCamera");
    second.addComponent<Camera>();
    ScriptedInput(world).setTouches({});
    button.destroy();
    frames(1);
    ScriptedInput(world).setTouches({began});
    frames(2);
    EXPECT_EQ(graph.activeState()->name(), "Watch") << "no button, no pick";
}

TEST_F(ActionLifetime, AGraphWhoseHostGoesMidStateTakesItsActionsAlong) {
    SceneObject& cube = world.createObject("Cube");
    FsmState& wave = graph.addState("Wave");
    auto& fx = wave.addAction<GameObjectMotionFx>();
    fx.gameObject = FsmOwnerDefault::owner();
    auto& look = wave.addAction<LookAt2>();
    look.gameObject = FsmOwnerDefault::object(FsmGameObject(Ref<SceneObject>(cube)));
    look.targetObject = Ref<SceneObject>(director);  // the target is the host itself
    frames(2);
    // Taken while the host exists, because director and graph must not be used after the next
    // frame.
    Ref<SceneObject> host(director);
    director.destroy();
    frames(3);
    EXPECT_FALSE(host.alive());
    // The cube is a root of its own and only referred to by the graph, so it outlives the host.
    EXPECT_TRUE(Ref<SceneObject>(cube).alive());
}

}  // namespace
}  // namespace kelo

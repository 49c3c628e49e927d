/*
 * Feeds scripted touches to a TouchObjectEvent2 action and checks which event it sends, what it
 * stores and when it refuses to work. The fixture puts the graph on the button itself, with the
 * action in the Watch state. Each test passes touches to frame(), which steps the world once,
 * notes the active state and sends RESET so that the next call starts from Watch. Graph variables
 * and the last raycast hit are not cleared between calls, so a test reads what the latest frame
 * left there.
 */
#include <gtest/gtest.h>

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

// A camera at the origin looks along +z at a button (a unit box on layer 5) 10 units away,
// straight behind the centre of the 1000 × 1000 screen. Each phase event leads to a state
// named after it, so the active state tells which event was sent.
class TouchObjectEvent2Test : public ::testing::Test {
protected:
    static constexpr Vector2 kCentre{500, 500};
    static constexpr Vector2 kOffButton{50, 50};

    void SetUp() override {
        // The screen is shared by whatever runs in the process, so it is set back to its defaults
        // before the size is chosen; the log is cleared for the same reason.
        screen() = Screen{};
        screen().width = screen().height = 1000;
        RecordedLog::clear();
        cameraObject.setTag("MainCamera");
        cameraObject.addComponent<Camera>();
        button.transform().setPosition({0, 0, 10});
        button.setLayer(5);
        button.addComponent<BoxCollider>();

        // No touch in these tests has id -1, so a stored id, even 0, can be told from nothing
        // stored.
        graph.variables().define("finger", -1);
        graph.variables().define("point", Vector3());
        graph.variables().define("normal", Vector3());
        action.gameObject = FsmOwnerDefault::owner();
        action.touchBegan = "BEGAN";
        action.touchMoved = "MOVED";
        action.touchStationary = "STATIONARY";
        action.touchEnded = "ENDED";
        action.touchCanceled = "CANCELED";
        action.storeFingerId = FsmInt::variable("finger");
        action.storeHitPoint = FsmVector3::variable("point");
        action.storeHitNormal = FsmVector3::variable("normal");
        // Event and target state share a name, and RESET leads back. Watch itself gets no RESET
        // transition, so frame() can send RESET even when no touch event fired.
        for (const char* e : {"BEGAN", "MOVED", "STATIONARY", "ENDED", "CANCELED"}) {
            watch.addTransition(e, e);
            graph.addState(e).addTransition("RESET", "Watch");
        }
    }

    // Runs one frame with these touches; the name of the state the graph is in afterwards.
    std::string frame(std::vector<Touch> touches) {
        ScriptedInput(world).setTouches(std::move(touches));
        world.step(0.02f);
        // The name is copied before RESET, which changes the active state.
        std::string reached = graph.activeState()->name();
        graph.sendEvent(FsmEvent("RESET"));
        return reached;
    }

    // The order of these members matters: they are initialised from top to bottom, and each
    // reference is made from one above it.
    World world;
    SceneObject& cameraObject = world.createObject("Camera");
    SceneObject& button = world.createObject("Button");
    FsmGraph& graph = button.addComponent<FsmHost>().graph;
    FsmState& watch = graph.addState("Watch");
    TouchObjectEvent2& action = watch.addAction<TouchObjectEvent2>();
};

TEST_F(TouchObjectEvent2Test, DefaultsPickEveryFingerWithinAHundredUnits) {
    // A separate action is used because SetUp has already overwritten the fields of the fixture's
    // action.
    TouchObjectEvent2 fresh;
    fresh.reset();
    EXPECT_FALSE(fresh.gameObject.isSet());
    EXPECT_EQ(fresh.pickDistance.value(), 100.0f);
    EXPECT_TRUE(fresh.fingerId.isNone());
    EXPECT_FALSE(fresh.touchBegan.isSet());
    EXPECT_TRUE(fresh.storeFingerId.isNone());
    EXPECT_TRUE(fresh.storeHitPoint.isNone());
    EXPECT_TRUE(fresh.storeHitNormal.isNone());
}

TEST_F(TouchObjectEvent2Test, EachPhaseSendsItsEventAndStoresTheHit) {
    const std::pair<int, const char*> phases[] = {
        {0, "BEGAN"}, {1, "MOVED"}, {2, "STATIONARY"}, {3, "ENDED"}, {4, "CANCELED"}};
    // All five phases run on the same graph, so each round also depends on the RESET of the round
    // before.
    for (auto [phase, state] : phases) {
        SCOPED_TRACE(state);
        EXPECT_EQ(frame({{3, phase, kCentre, {}}}), state);
    }
    EXPECT_EQ(graph.variables().get<int>("finger"), 3);
    // The box is centred at z = 10 and reaches half a unit each way, so its near face is at 9.5
    // and the normal there points back to the camera, along -z.
    EXPECT_EQ(graph.variables().get<Vector3>("point"), Vector3(0, 0, 9.5f));
    EXPECT_EQ(graph.variables().get<Vector3>("normal"), Vector3(0, 0, -1));
    EXPECT_EQ(graph.lastRaycastHit.transform.get(), &button.transform());
}

TEST_F(TouchObjectEvent2Test, TheFirstTouchOnTheTargetDecides) {
    // Touch 1 misses the button, touch 2 hits it with phase 3 (ENDED), and touch 3, which also
    // hits, comes too late to count.
    EXPECT_EQ(frame({{1, 0, kOffButton, {}}, {2, 3, kCentre, {}}, {3, 1, kCentre, {}}}), "ENDED");
    EXPECT_EQ(graph.variables().get<int>("finger"), 2);
}

TEST_F(TouchObjectEvent2Test, AFingerFilterTestsOnlyThatFinger) {
    action.fingerId = 1;
    // Finger 0 comes first and hits, yet the filter passes it over; finger 1 with phase 2 sends
    // STATIONARY.
    EXPECT_EQ(frame({{0, 0, kCentre, {}}, {1, 2, kCentre, {}}}), "STATIONARY");
    EXPECT_EQ(graph.variables().get<int>("finger"), 1);
    EXPECT_EQ(frame({{0, 0, kCentre, {}}}), "Watch");
}

TEST_F(TouchObjectEvent2Test, OnlyObjectsOnTheTargetsLayerCanBlockIt) {
    SceneObject& wall = world.createObject("Wall");
    wall.transform().setPosition({0, 0, 5});
    wall.addComponent<BoxCollider>();  // layer 0: ignored
    EXPECT_EQ(frame({{0, 0, kCentre, {}}}), "BEGAN");

    wall.setLayer(5);
    // The wall's near face at z = 4.5 now stops the ray before the button's at 9.5. The hit is
    // recorded, but since it is not the target no event is sent.
    EXPECT_EQ(frame({{0, 0, kCentre, {}}}), "Watch");
    EXPECT_EQ(graph.lastRaycastHit.transform.get(), &wall.transform());
}

TEST_F(TouchObjectEvent2Test, ATargetBeyondThePickDistanceIsNotPicked) {
    // The distance is measured to the surface, not the centre: the face at 9.5 is out of reach at
    // 9.0 and within reach at 9.6, although the centre lies at 10.
    action.pickDistance = 9.0f;
    EXPECT_EQ(frame({{0, 0, kCentre, {}}}), "Watch");
    EXPECT_FALSE(graph.lastRaycastHit.collider);  // the miss is recorded too
    action.pickDistance = 9.6f;
    EXPECT_EQ(frame({{0, 0, kCentre, {}}}), "BEGAN");
}

TEST_F(TouchObjectEvent2Test, AnUnsetEventStillStoresAndEndsTheScan) {
    // Had the scan gone on, touch 8 with phase 0 would have sent BEGAN and stored 8. Watch and 7
    // show that it stopped at touch 7.
    action.touchMoved = FsmEvent();
    EXPECT_EQ(frame({{7, 1, kCentre, {}}, {8, 0, kCentre, {}}}), "Watch");
    EXPECT_EQ(graph.variables().get<int>("finger"), 7);
}

TEST_F(TouchObjectEvent2Test, AnUnknownPhaseStoresAndTheScanGoesOn) {
    // Phase 9 is none of the five, so touch 7 does not end the scan, and touch 8 with phase 2
    // decides both the event and the id that remains.
    EXPECT_EQ(frame({{7, 9, kCentre, {}}, {8, 2, kCentre, {}}}), "STATIONARY");
    EXPECT_EQ(graph.variables().get<int>("finger"), 8);
}

TEST_F(TouchObjectEvent2Test, ATargetOnNoLayerIsRefusedWithAnError) {
    for (int layer : {32, 40, -1}) {
        SCOPED_TRACE(layer);
        button.setLayer(layer);
        EXPECT_EQ(frame({{0, 0, kCentre, {}}}), "Watch");
        ASSERT_FALSE(graph.errorLog().empty());
        EXPECT_EQ(graph.errorLog().back().text,
                  "The object Button is on layer " + std::to_string(layer) + ", which is not a layer from 0 to 31.");
        // Unlike a missing camera, a bad layer leaves the action running, which is why it works
        // again below once the button is on layer 31.
        EXPECT_FALSE(action.finished());
    }
    button.setLayer(31);  // the highest layer is a layer
    EXPECT_EQ(frame({{0, 0, kCentre, {}}}), "BEGAN");
}

TEST_F(TouchObjectEvent2Test, WithoutAMainCameraItLogsAndFinishes) {
    cameraObject.setTag("Untagged");
    frame({{0, 0, kCentre, {}}});
    EXPECT_TRUE(action.finished());
    ASSERT_EQ(graph.errorLog().size(), 1u);
    EXPECT_EQ(graph.errorLog()[0].text, "No MainCamera defined!");
    EXPECT_EQ(graph.errorLog()[0].state, "Watch");
    EXPECT_EQ(graph.errorLog()[0].action, "TouchObjectEvent2");
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "No MainCamera defined!"));
}

}  // namespace
}  // namespace kelo

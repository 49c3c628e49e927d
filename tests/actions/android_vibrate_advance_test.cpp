/*
 * Runs the AndroidVibrateAdvance action in a small state graph on an emulated device and checks
 * what comes out: the recorded vibrator calls, the graph variable written, and the state the graph
 * lands in. Parameters are set before the first world step, because that step enters the state and
 * the action makes its vibration call on entry. Engine flags, screen and emulated device outlive a
 * single test, so the fixture resets them beforehand and restores the flags and the vibrator
 * afterwards.
 */
#include <gtest/gtest.h>

#include "actions/android_vibrate_advance.h"
#include "platform/engine_flags.h"
#include "platform/fsm/graph.h"
#include "platform/headless/emulated_android.h"
#include "platform/screen.h"
#include "platform/world.h"

namespace kelo {
namespace {

using Kind = VibratorCall::Kind;

// Graph: "Buzz" (the action) → CANCELLED → "Cancelled", NO VIBRATOR → "Desktop",
// FINISHED → "Finished". Variables: cancel (bool), noAndroid (bool).
class AndroidVibrateAdvanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFlags = engineFlags();
        engineFlags().android = true;
        screen().sleepTimeout = Screen::kSystemSetting;
        device().clearVibratorCalls();
        graph.variables().define("cancel", false);
        // Starts as true, the opposite of what the action writes on Android, so a test can tell a
        // written false from a value nobody touched.
        graph.variables().define("noAndroid", true);
        buzz.addTransition("CANCELLED", "Cancelled")
            .addTransition("NO VIBRATOR", "Desktop")
            .addTransition(std::string(FsmEvent::kFinished), "Finished");
        graph.addState("Cancelled");
        graph.addState("Desktop");
        graph.addState("Finished");
        action.cancelVibrator = FsmBool::variable("cancel");
        action.notAndroid = FsmBool::variable("noAndroid");
        action.vibratorCancelled = "CANCELLED";
        action.notAndroidEvent = "NO VIBRATOR";
    }
    void TearDown() override {
        // Tests change the flags and may remove the vibrator; both are shared with whatever runs
        // next in the process.
        engineFlags() = savedFlags;
        device().hasVibrator = true;
    }

    static AndroidDevice& device() { return AndroidDevice::emulated(); }
    std::string active() const { return graph.activeState()->name(); }

    EngineFlags savedFlags;
    // Declaration order matters: the references below are initialised from the world and from each
    // other, so world must come first, then graph, buzz and action. Buzz is also the first state
    // added, and the graph starts there unless told otherwise.
    World world;
    FsmGraph& graph = world.createObject("Phone").addComponent<FsmHost>().graph;
    FsmState& buzz = graph.addState("Buzz");
    AndroidVibrateAdvance& action = buzz.addAction<AndroidVibrateAdvance>();
};

TEST_F(AndroidVibrateAdvanceTest, DefaultsVibrateAnEmptyPatternOnceAndStayActive) {
    AndroidVibrateAdvance& plain = graph.addState("Plain").addAction<AndroidVibrateAdvance>();
    EXPECT_TRUE(plain.milliseconds.isNone());
    EXPECT_EQ(plain.repeat.value(), -1);
    EXPECT_TRUE(plain.setPattern.empty());
    EXPECT_FALSE(plain.cancelVibrator.value());
    EXPECT_TRUE(plain.disableSleepTimeout.value());
    EXPECT_FALSE(plain.notAndroidEvent.isSet());
    // Buzz would be entered otherwise, and its action would make the recorded call instead of this
    // one.
    graph.setStartState("Plain");

    world.step(0.02f);
    world.step(0.02f);
    // Two frames but one call: the vibration is requested on entry and not repeated while the
    // state stays active. With milliseconds unset, the pattern call is used even though the
    // pattern is empty.
    EXPECT_EQ(device().vibratorCalls(), (std::vector<VibratorCall>{{Kind::VibratePattern, 0, {}, -1}}));
    EXPECT_EQ(screen().sleepTimeout, Screen::kNeverSleep);
    EXPECT_FALSE(plain.finished());
    EXPECT_EQ(active(), "Plain");
}

TEST_F(AndroidVibrateAdvanceTest, MillisecondsVibrateThroughTheSingleLongCall) {
    // A positive duration wins: the pattern and repeat set below must leave no trace in the
    // recorded call, which keeps repeat at -1 rather than 0.
    action.milliseconds = 250;
    action.setPattern = {0, 100};
    action.repeat = 0;
    world.step(0.02f);
    EXPECT_EQ(device().vibratorCalls(), (std::vector<VibratorCall>{{Kind::Vibrate, 250, {}, -1}}));
}

TEST_F(AndroidVibrateAdvanceTest, ZeroMillisecondsUsesThePatternWidenedWithItsSign) {
    graph.variables().define("pause", 40);
    action.milliseconds = 0;
    // Mixes constants with a variable to show that each element is resolved at the call: pause
    // becomes 40, and the negative entry arrives as -1, not as a large unsigned number.
    action.setPattern = {0, 200, FsmInt::variable("pause"), -1};
    action.repeat = 1;
    world.step(0.02f);
    EXPECT_EQ(device().vibratorCalls(), (std::vector<VibratorCall>{{Kind::VibratePattern, 0, {0, 200, 40, -1}, 1}}));
}

TEST_F(AndroidVibrateAdvanceTest, TurningTheSharedCancelOnCancelsOnTheNextFrameAndReportsOnce) {
    action.milliseconds = 1000;
    world.step(0.02f);
    graph.variables().set("cancel", true);
    world.step(0.02f);
    // The extra frame would record a second Cancel if the action went on polling after it had
    // reported.
    world.step(0.02f);
    EXPECT_EQ(device().vibratorCalls(),
              (std::vector<VibratorCall>{{Kind::Vibrate, 1000, {}, -1}, {Kind::Cancel, 0, {}, -1}}));
    EXPECT_TRUE(action.finished());
    EXPECT_EQ(active(), "Cancelled");
}

TEST_F(AndroidVibrateAdvanceTest, CancellingWithoutAnEventFinishesTheState) {
    action.milliseconds = 1000;
    // With no event to send, the action only finishes, and the graph then leaves through its
    // FINISHED transition.
    action.vibratorCancelled = FsmEvent();
    world.step(0.02f);
    graph.variables().set("cancel", true);
    world.step(0.02f);
    EXPECT_EQ(active(), "Finished");
}

TEST_F(AndroidVibrateAdvanceTest, ACancellingEntryOnlyCancels) {
    // Set before the first step, so the action already sees it on entry: no vibration starts, and
    // the sleep timeout stays as it was although disableSleepTimeout is true by default.
    graph.variables().set("cancel", true);
    action.milliseconds = 500;
    world.step(0.02f);
    EXPECT_EQ(device().vibratorCalls(), (std::vector<VibratorCall>{{Kind::Cancel, 0, {}, -1}}));
    EXPECT_EQ(screen().sleepTimeout, Screen::kSystemSetting);
    EXPECT_EQ(active(), "Cancelled");
}

TEST_F(AndroidVibrateAdvanceTest, OnAndroidTheNotAndroidOutputReadsFalseAndItsEventIsNeverSent) {
    world.step(0.02f);
    world.step(0.02f);
    EXPECT_FALSE(graph.variables().get<bool>("noAndroid"));
    EXPECT_EQ(active(), "Buzz");
}

TEST_F(AndroidVibrateAdvanceTest, ElsewhereItReportsNotAndroidAndFinishesWithoutVibrating) {
    engineFlags().android = false;
    // Starts as false here, so the true expected below must have been written by the action.
    graph.variables().set("noAndroid", false);
    action.milliseconds = 250;
    action.disableSleepTimeout = false;
    world.step(0.02f);
    EXPECT_TRUE(device().vibratorCalls().empty());
    EXPECT_TRUE(graph.variables().get<bool>("noAndroid"));
    EXPECT_TRUE(action.finished());
    EXPECT_EQ(active(), "Desktop");
    EXPECT_EQ(screen().sleepTimeout, Screen::kSystemSetting);
}

TEST_F(AndroidVibrateAdvanceTest, AnAndroidDeviceWithoutAVibratorIsTreatedAsNotAndroidOnEveryEntry) {
    graph.variables().set("noAndroid", false);
    device().hasVibrator = false;
    buzz.addTransition("AGAIN", "Buzz");
    // Desktop needs a way back, since the first pass ends there and the second has to enter Buzz
    // again.
    graph.findState("Desktop")->addTransition("AGAIN", "Buzz");
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        // The first pass enters Buzz through the graph's start; the second needs the event to
        // leave Desktop.
        if (entry) graph.sendEvent("AGAIN");
        world.step(0.02f);
        EXPECT_TRUE(device().vibratorCalls().empty());
        EXPECT_TRUE(graph.variables().get<bool>("noAndroid"));
        EXPECT_TRUE(action.finished());
        EXPECT_EQ(active(), "Desktop");
    }
    // A missing vibrator is an ordinary outcome and must not be logged as an error.
    EXPECT_TRUE(graph.errorLog().empty());

    device().hasVibrator = true;  // a vibrator that turns up is used
    graph.sendEvent("AGAIN");
    world.step(0.02f);
    EXPECT_EQ(active(), "Buzz");
    // The earlier entries recorded nothing, so this single call belongs to the third entry. It
    // also shows that the absence of a vibrator is not remembered from one entry to the next.
    EXPECT_EQ(device().vibratorCalls().size(), 1u);
}

TEST_F(AndroidVibrateAdvanceTest, TheHandlesToAndroidAreAcquiredOnceForTheProcess) {
    const auto& handles = AndroidVibrateAdvance::android();
    // Comparing addresses proves that both calls return the same object, not two equal ones.
    EXPECT_EQ(&handles, &AndroidVibrateAdvance::android());
    EXPECT_EQ(handles.playerClass.name(), kJavaPlayerClass);
    EXPECT_EQ(handles.vibrator.className(), "android.os.Vibrator");
}

}  // namespace
}  // namespace kelo

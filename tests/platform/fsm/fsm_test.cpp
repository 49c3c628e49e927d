/*
 * Runs a small state graph through whole world frames and checks when its actions' hooks run, when
 * transitions are taken and how errors are reported. The fixture owns a world with one host
 * object, and its probe actions append their label and hook name to one shared list that the tests
 * compare with the expected sequence. A probe is configured after it is added and before the first
 * step, because preprocessing and entering happen within that step. Errors are read from the
 * graph's own log and from the recorded log, which is cleared before each test. The curve tests at
 * the end need no world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation_curve.h"
#include "platform/fsm/graph.h"
#include "platform/headless/recorded_log.h"
#include "platform/world.h"

namespace kelo {
namespace {

// Records its hooks into a shared list; can finish, send events and throw on request.
class Probe final : public FsmStateAction {
    KELO_FSM_ACTION(Probe)
public:
    std::string label = "probe";
    // Null means nothing is recorded, so hooks that run while the action is being added leave no
    // trace.
    std::vector<std::string>* calls = nullptr;
    FsmInt counter;                // read each frame into `seen`
    FsmOwnerDefault target;
    // Counted down before the comparison with zero: 3 goes 2, 1, 0 and finishes on the third
    // update, while -1 moves further below zero.
    int finishAfterUpdates = -1;   // finish on this per-frame call (1 = the first); -1 never
    FsmEvent sendOnEnter;
    FsmEvent sendOnUpdate;
    bool wantsAfterAnimation = false;
    bool throwOnUpdate = false;
    std::vector<int> seen;
    // Stays null until the state is entered, and also afterwards if the target is unset.
    SceneObject* resolved = nullptr;
    int resets = 0;

    const FsmActionInfo& info() const override {
        static const FsmActionInfo kInfo{"Tests", "Records its calls.", {{.name = "counter", .help = "A number."}}};
        return kInfo;
    }
    // The names given here come back as the prefix of binding errors, as in "counter: Variable has
    // another type: flag".
    void visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) override {
        visit("counter", &counter);
        visit("target", &target);
    }
    void reset() override { ++resets; }
    // The flag is read here and nowhere else, so a test has to set it before the first step.
    void onPreprocess() override {
        record("preprocess");
        if (wantsAfterAnimation) requestAfterAnimation();
    }
    // The second record comes after the send, which shows that sending an event does not cut the
    // hook short.
    void onEnter() override {
        record("enter");
        resolved = resolve(target);
        sendEvent(sendOnEnter);
        record("enter done");
    }
    // The call and the counter are recorded before the throw, so a failing update still shows up
    // in both lists. The throw skips the countdown and the event.
    void onUpdate() override {
        record("update");
        seen.push_back(counter.value());
        if (throwOnUpdate) throw ConfigurationError("probe failed");
        if (--finishAfterUpdates == 0) finish();
        sendEvent(sendOnUpdate);
    }
    void onAfterAnimation() override { record("after animation"); }
    // An empty string means there is nothing to report.
    std::string errorCheck() const override { return target.isSet() ? "" : "Need target"; }

private:
    void record(const std::string& what) {
        if (calls) calls->push_back(label + " " + what);
    }
};

class FsmGraphTest : public ::testing::Test {
protected:
    void SetUp() override { RecordedLog::clear(); }

    // The action's reset has already run when this returns, with the default label and no list;
    // only later hooks are recorded.
    Probe& probe(FsmState& state, std::string label) {
        Probe& p = state.addAction<Probe>();
        p.label = std::move(label);
        p.calls = &calls;
        return p;
    }

    // Members are initialised in this order, and each of the next three is reached through the one
    // before it, so the order must stay.
    World world;
    SceneObject& owner = world.createObject("Owner");
    FsmHost& host = owner.addComponent<FsmHost>();
    FsmGraph& graph = host.graph;
    std::vector<std::string> calls;
};

TEST_F(FsmGraphTest, RunsHooksInListOrderThroughTheFrame) {
    FsmState& idle = graph.addState("Idle");
    probe(idle, "a").wantsAfterAnimation = true;
    probe(idle, "b");

    world.step(0.1f);
    // Both actions are preprocessed before either is entered, and one action's enter is complete
    // before the next begins. Only "a" asked for the after-animation hook, yet "b" gets it too:
    // the request counts for the whole graph.
    EXPECT_EQ(calls, (std::vector<std::string>{"a preprocess", "b preprocess", "a enter", "a enter done", "b enter",
                                               "b enter done", "a update", "b update", "a after animation",
                                               "b after animation"}));
    EXPECT_EQ(graph.activeState(), &idle);
}

TEST_F(FsmGraphTest, AddingAnActionRunsItsReset) {
    EXPECT_EQ(probe(graph.addState("Idle"), "a").resets, 1);
}

TEST_F(FsmGraphTest, AfterAnimationHooksRunOnlyWhenAnActionAskedForThem) {
    probe(graph.addState("Idle"), "a");
    world.step(0.1f);
    // The probe overrides the hook, but overriding alone does not subscribe the graph to that
    // phase.
    EXPECT_FALSE(graph.handlesAfterAnimation());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a after animation"), 0);
}

TEST_F(FsmGraphTest, FinishedActionsGetNoMoreHooksAndTheStateRaisesFinishedOnce) {
    FsmState& work = graph.addState("Work");
    Probe& quick = probe(work, "quick");
    // "quick" finishes in frame 1 and "slow" in frame 3, so the state has to wait through frames 1
    // and 2 with one action already finished.
    quick.finishAfterUpdates = 1;
    quick.wantsAfterAnimation = true;
    Probe& slow = probe(work, "slow");
    slow.finishAfterUpdates = 3;
    work.addTransition(std::string(FsmEvent::kFinished), "Done");
    probe(graph.addState("Done"), "done");
    calls.clear();

    world.step(0.1f);
    EXPECT_EQ(graph.activeState(), &work);
    world.step(0.1f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "quick update"), 1);
    // It finished during the update, so even the after-animation hook of that same frame is
    // withheld.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "quick after animation"), 0);
    EXPECT_EQ(graph.activeState(), &work);
    world.step(0.1f);  // slow finishes on its third frame: the state is finished
    EXPECT_EQ(graph.activeState(), graph.findState("Done"));
    // The transition is taken during the update, early enough for the new state to get this
    // frame's after-animation hook. "done" never asked for it; the request made by "quick" serves
    // it.
    EXPECT_EQ(calls.back(), "done after animation");
}

TEST_F(FsmGraphTest, AnEventSentInAHookIsTakenWhenTheHookReturns) {
    FsmState& idle = graph.addState("Idle");
    Probe& first = probe(idle, "first");
    // The event is sent from the first action's enter, before the second action has been entered.
    first.sendOnEnter = "GO";
    probe(idle, "second");
    idle.addTransition("GO", "Next");
    probe(graph.addState("Next"), "next");
    calls.clear();

    world.step(0.1f);
    // The sending hook runs to its end; the rest of the state is skipped.
    EXPECT_EQ(calls, (std::vector<std::string>{"first preprocess", "second preprocess", "next preprocess",
                                               "first enter", "first enter done", "next enter", "next enter done",
                                               "next update"}));
}

TEST_F(FsmGraphTest, TheFirstEventSentDecidesAndUnknownOrUnsetEventsDoNothing) {
    FsmState& idle = graph.addState("Idle");
    Probe& p = probe(idle, "p");
    p.sendOnEnter = "NOWHERE";  // no transition for it
    p.sendOnUpdate = "";        // unset
    idle.addTransition("A", "StateA").addTransition("B", "StateB");
    graph.addState("StateA");
    graph.addState("StateB");
    world.step(0.1f);
    EXPECT_EQ(graph.activeState(), &idle);

    // The probe reads this field on every update, so the change takes effect in the next frame
    // without entering the state again.
    p.sendOnUpdate = "A";
    world.step(0.1f);
    EXPECT_EQ(graph.activeState(), graph.findState("StateA"));

    // The transition for B belongs to Idle, and transitions of a state that is no longer active do
    // not count.
    graph.sendEvent(FsmEvent("B"));  // StateA has no transition for B
    EXPECT_EQ(graph.activeState(), graph.findState("StateA"));
}

TEST_F(FsmGraphTest, EventsFromOutsideTakeTheTransitionAtOnce) {
    // The first state added is the one the graph starts in.
    graph.addState("Idle").addTransition("GO", "Next");
    probe(graph.addState("Next"), "next");
    world.step(0.1f);
    calls.clear();
    // The new state is entered inside this call, but it gets no update until the world steps. Its
    // preprocess already ran in the first step.
    graph.sendEvent(FsmEvent("GO"));
    EXPECT_EQ(graph.activeState(), graph.findState("Next"));
    EXPECT_EQ(calls, (std::vector<std::string>{"next enter", "next enter done"}));
}

TEST_F(FsmGraphTest, ALoopOfEmptyStatesStopsForTheFrameWithAnError) {
    // A state without actions is finished as soon as it is entered, so these two would pass
    // control back and forth forever within one step if the graph set no limit.
    graph.addState("Ping").addTransition(std::string(FsmEvent::kFinished), "Pong");
    graph.addState("Pong").addTransition(std::string(FsmEvent::kFinished), "Ping");
    world.step(0.1f);
    ASSERT_EQ(graph.errorLog().size(), 1u);
    EXPECT_EQ(graph.errorLog()[0].graph, "FSM");
    EXPECT_NE(graph.errorLog()[0].text.find("Too many transitions"), std::string::npos);
}

TEST_F(FsmGraphTest, WrappersReadTheLiveVariableAndWriteBack) {
    graph.variables().define("count", 7);
    FsmState& idle = graph.addState("Idle");
    Probe& p = probe(idle, "p");
    // The wrapper holds the variable's name, not a copy of its value, so one binding reads 7 in
    // the first frame and 9 in the second.
    p.counter = FsmInt::variable("count");
    world.step(0.1f);
    graph.variables().set("count", 9);
    world.step(0.1f);
    EXPECT_EQ(p.seen, (std::vector<int>{7, 9}));

    p.counter.setValue(11);
    EXPECT_EQ(graph.variables().get<int>("count"), 11);
}

TEST(FsmWrapper, NoneReadsAsZeroAndIgnoresWrites) {
    FsmFloat none = FsmFloat::none();
    EXPECT_TRUE(none.isNone());
    none.setValue(3.0f);
    EXPECT_EQ(none.value(), 0.0f);

    FsmFloat literal = 2.5f;
    EXPECT_FALSE(literal.isNone());
    literal.setValue(4.0f);
    EXPECT_EQ(literal.value(), 4.0f);
    // A wrapper that names a variable is not none, even with no graph here to define that
    // variable.
    EXPECT_FALSE(FsmFloat::variable("speed").isNone());
}

TEST_F(FsmGraphTest, MissingOrMistypedVariablesAreLoggedWithGraphStateAndAction) {
    graph.setName("Door");
    graph.variables().define("flag", true);
    Probe& p = probe(graph.addState("Closed"), "p");
    // The variable exists but holds a bool, while the counter needs an int.
    p.counter = FsmInt::variable("flag");
    world.step(0.1f);
    ASSERT_EQ(graph.errorLog().size(), 1u);
    const FsmLogEntry& e = graph.errorLog()[0];
    EXPECT_EQ(e.graph, "Door");
    EXPECT_EQ(e.state, "Closed");
    EXPECT_EQ(e.action, "Probe");
    EXPECT_EQ(e.text, "counter: Variable has another type: flag");
    EXPECT_EQ(p.seen, std::vector<int>{0});  // the unbound wrapper reads as zero
}

TEST_F(FsmGraphTest, AnErrorInAHookEndsThatHookOnlyAndIsLoggedWithItsTags) {
    Probe& p = probe(graph.addState("Idle"), "p");
    p.throwOnUpdate = true;
    world.step(0.1f);
    world.step(0.1f);
    // The throw leaves the action and its state active, so the second frame calls the hook again
    // and logs a second error.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p update"), 2);
    ASSERT_EQ(graph.errorLog().size(), 2u);
    EXPECT_EQ(graph.errorLog()[0].state, "Idle");
    EXPECT_EQ(graph.errorLog()[0].action, "Probe");
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "probe failed"));
}

TEST_F(FsmGraphTest, OwnerDefaultResolvesToTheOwnerOrTheNamedObject) {
    SceneObject& other = world.createObject("Other");
    graph.variables().define("thing", Ref<SceneObject>(other));
    FsmState& idle = graph.addState("Idle");
    Probe& unset = probe(idle, "unset");
    Probe& owned = probe(idle, "owned");
    owned.target = FsmOwnerDefault::owner();
    Probe& named = probe(idle, "named");
    named.target = FsmOwnerDefault::object(FsmGameObject::variable("thing"));
    world.step(0.1f);
    // Resolving an unset target yields null without stopping the hook; the mistake is reported by
    // the error check below.
    EXPECT_EQ(unset.resolved, nullptr);
    EXPECT_EQ(owned.resolved, &owner);
    EXPECT_EQ(named.resolved, &other);

    auto errors = graph.errorCheck();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "Need target");
}

TEST_F(FsmGraphTest, ACopiedHostRunsItsOwnGraphWithItsOwnVariables) {
    graph.variables().define("count", 1);
    Probe& p = probe(graph.addState("Idle"), "p");
    p.counter = FsmInt::variable("count");
    // This stands for whichever object hosts the graph, so the copied action must resolve to the
    // copy and not to the original owner.
    p.target = FsmOwnerDefault::owner();
    SceneObject& copy = world.instantiate(owner);
    FsmGraph& copied = copy.getComponent<FsmHost>()->graph;
    // The copy has its own variables: this write must leave the original reading 1.
    copied.variables().set("count", 5);
    world.step(0.1f);
    // The cast is unchecked and relies on the copy keeping the order and the types of the states
    // and actions.
    auto& copiedProbe = static_cast<Probe&>(*copied.states()[0]->actions()[0]);
    EXPECT_EQ(p.seen, std::vector<int>{1});
    EXPECT_EQ(copiedProbe.seen, std::vector<int>{5});
    EXPECT_EQ(copiedProbe.resolved, &copy);
}

struct CurveCase {
    const char* name;
    float time;
    float expected;
};

TEST(AnimationCurve, EvaluatesHermiteSegmentsBetweenKeysAndHoldsOutside) {
    // 0 at t=0 leaving with slope 0, 1 at t=2 arriving with slope 0: a smooth ease.
    AnimationCurve ease({{0, 0, 0, 0}, {2, 1, 0, 2}, {3, 3, 2, 2}});
    // Keys list time, value, arriving slope and leaving slope. For the quarter case, t = 0.5 in a
    // span of 2 gives s = 0.25, so 3 · 0.0625 − 2 · 0.015625 = 0.15625.
    const CurveCase cases[] = {
        {"before first key", -1, 0},
        {"at a key", 2, 1},
        {"ease midpoint", 1, 0.5f},
        {"ease quarter", 0.5f, 0.15625f},  // 3s² − 2s³ at s = 0.25
        {"linear segment", 2.5f, 2.0f},    // slope 2 on both ends of a rise of 2 over 1 second
        {"after last key", 9, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ease.evaluate(c.time), c.expected, 1e-5f);
    }
    // A curve without keys evaluates to zero.
    EXPECT_EQ(AnimationCurve().evaluate(1), 0.0f);
}

TEST(AnimationCurve, TangentsShapeTheSegment) {
    // Both keys have the value 0, so any height in between comes from the leaving slope of 4
    // alone.
    AnimationCurve steep({{0, 0, 0, 4}, {1, 0, 0, 0}});
    // h10(s) · span · 4 at s = 0.5: 0.125 · 4 = 0.5
    EXPECT_NEAR(steep.evaluate(0.5f), 0.5f, 1e-6f);
    // From 1 at t=0 to 5 at t=2 the slope is 2, so t=1.5 gives 1 + 3 = 4.
    EXPECT_NEAR(AnimationCurve::linear(0, 1, 2, 5).evaluate(1.5f), 4.0f, 1e-5f);
}

}  // namespace
}  // namespace kelo

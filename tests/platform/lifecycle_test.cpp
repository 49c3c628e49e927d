/*
 * Steps a world by hand and checks when component callbacks, routines, destruction and copying
 * take place relative to each other. The components append an entry for each callback to a list
 * owned by the fixture, and a test usually clears that list after its setup, steps the world and
 * compares what was added. The second argument of a step sets how many fixed steps the frame runs;
 * without it the number follows from the elapsed time. Objects that are destroyed go away at the
 * end of a frame, so tests that look at them afterwards use references that can tell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/recorded_log.h"
#include "platform/world.h"

namespace kelo {
namespace {

// Records every callback it receives, tagged with its own name.
class Probe final : public Component {
    KELO_COMPONENT(Probe)
public:
    std::string label = "probe";
    // Null until a test sets it, so callbacks that run inside addComponent are not recorded.
    std::vector<std::string>* calls = nullptr;
    Ref<SceneObject> other;  // for the copy tests
    bool throwOnUpdate = false;

    // The body runs up to the first wait as soon as the routine is started. With 2 frames it
    // records "routine 0" at the start, "routine 1" in the next frame and "routine end" in the one
    // after.
    Routine countFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            record("routine " + std::to_string(i));
            co_await nextFrame();
        }
        record("routine end");
    }
    // Follows `other` every frame, noting when it has gone.
    Routine watchOther() {
        while (other) co_await nextFrame();
        record("other gone");
        // Waits on forever, so this routine is still pending when its component is destroyed.
        for (;;) co_await nextFrame();
    }
    // The wait puts the throw into a later frame, where the world resumes the routine, and not
    // into the call that starts it.
    Routine failAfterOneFrame() {
        co_await nextFrame();
        throw ConfigurationError("routine failed");
    }

protected:
    void onCreated() override { record("created"); }
    void onEnabled() override { record("enabled"); }
    void onDisabled() override { record("disabled"); }
    void onStart() override { record("start"); }
    void onAfterStart() override { record("after start"); }
    void onFixedStep() override { record("fixed"); }
    // Recorded before the throw, so the list shows the call even when it fails.
    void onUpdate() override {
        record("update");
        if (throwOnUpdate) throw ConfigurationError("update failed");
    }
    void onAfterAnimation() override { record("after animation"); }

private:
    void record(const std::string& what) {
        if (calls) calls->push_back(label + " " + what);
    }
};

// A component written without the component macro: it overrides two callbacks by hand.
class HandWritten final : public Component {
public:
    // The callbacks use this without a null check, so it must be set before the first step that
    // reaches them.
    std::vector<std::string>* calls = nullptr;
    std::string_view typeName() const override { return "HandWritten"; }

protected:
    // Copies the list pointer as well, so a clone would report to the same list as its source.
    std::unique_ptr<Component> clone() const override { return std::make_unique<HandWritten>(*this); }
    void onFixedStep() override { calls->push_back("hand fixed"); }
    void onAfterAnimation() override { calls->push_back("hand after animation"); }
};

// Overrides no frame callback at all.
class Idle : public Component {
    KELO_COMPONENT(Idle)
};

// Derived from Idle without a component line of its own, and updating.
class UpdatesLikeIdle final : public Idle {
public:
    std::vector<std::string>* calls = nullptr;

protected:
    // Idle has no update, so this callback is reached only if the world takes notice of overrides
    // added below the class that carries the component line.
    void onUpdate() override { calls->push_back("derived update"); }
};

// Steps after animation and asks, ahead of each step, for what the step will reach.
class FetchesAhead final : public Component {
    KELO_COMPONENT(FetchesAhead)
public:
    std::string label;
    std::vector<std::string>* calls = nullptr;
    // Makes the phase bits readable from a test, which compares them with the masks in detail.
    uint8_t declared() const { return framePhases(); }

protected:
    // The method is const, but the list is reached through a pointer and can still be appended to.
    void fetchAhead() const noexcept override { calls->push_back(label + " fetch"); }
    void fetchAheadNear() const noexcept override { calls->push_back(label + " near"); }
    void onAfterAnimation() override { calls->push_back(label + " after animation"); }
};

// Steps after animation with no fetch of its own.
class StepsWithoutFetching final : public Component {
    KELO_COMPONENT(StepsWithoutFetching)
public:
    uint8_t declared() const { return framePhases(); }

protected:
    // The body is empty, but the override still puts the component among those that step after
    // animation.
    void onAfterAnimation() override {}
};

class LifecycleTest : public ::testing::Test {
protected:
    // The recorded log is shared between tests, and an error left by an earlier one could satisfy
    // a later check.
    void SetUp() override { RecordedLog::clear(); }
    Probe& probeOn(SceneObject& o, std::string label) {
        // Added before configuring, as a scene would be loaded: callbacks of the add go to a
        // throwaway list.
        Probe& p = o.addComponent<Probe>();
        p.label = std::move(label);
        p.calls = &calls;
        return p;
    }
    World world;
    std::vector<std::string> calls;
};

TEST_F(LifecycleTest, FrameRunsCallbacksInTheDocumentedOrder) {
    SceneObject& o = world.createObject("probe");
    probeOn(o, "a");
    calls.clear();
    world.step(0.02f, 1);
    // A component's start and after-start come in its first frame, ahead of the fixed step.
    EXPECT_EQ(calls, (std::vector<std::string>{"a start", "a after start", "a fixed", "a update", "a after animation"}));
    calls.clear();
    world.step(0.02f, 2);
    // Two fixed steps run back to back before the single update, and start does not run again.
    EXPECT_EQ(calls, (std::vector<std::string>{"a fixed", "a fixed", "a update", "a after animation"}));
}

TEST_F(LifecycleTest, EachPhaseCallsItsComponentsInCreationOrderWhateverTheirKind) {
    SceneObject& o = world.createObject();
    probeOn(o, "a");
    o.addComponent<Idle>();
    o.addComponent<HandWritten>().calls = &calls;
    o.addComponent<UpdatesLikeIdle>().calls = &calls;
    probeOn(o, "b");
    // Gets the starts out of the way, so the next frame holds the repeating callbacks only.
    world.step(0.02f, 0);
    calls.clear();
    world.step(0.02f, 1);
    // Order within a phase is the order in which the components were added, across different
    // classes. The plain Idle component appears nowhere, since it overrides no callback.
    EXPECT_EQ(calls, (std::vector<std::string>{"a fixed", "hand fixed", "b fixed", "a update", "derived update", "b update",
                                               "a after animation", "hand after animation", "b after animation"}));
}

TEST_F(LifecycleTest, AfterStartRunsOnceEveryStartOfTheFrameHasRun) {
    SceneObject& o = world.createObject();
    probeOn(o, "a");
    probeOn(o, "b");
    calls.clear();
    world.step(0.02f, 0);
    // Both starts come before the first after-start, so an after-start can rely on its neighbours
    // having started.
    EXPECT_EQ(calls[0], "a start");
    EXPECT_EQ(calls[1], "b start");
    EXPECT_EQ(calls[2], "a after start");
    EXPECT_EQ(calls[3], "b after start");
}

TEST_F(LifecycleTest, StartsAndRoutinesKeepCreationOrderInAWideWorldWhoseComponentsAreDestroyed) {
    // More components than the frame's bookkeeping keeps in one word, some waiting disabled for
    // their start, a fifth of them destroyed before the others start or run routines.
    constexpr int kCount = 150;
    std::vector<Probe*> probes;
    for (int i = 0; i < kCount; ++i) {
        Probe& p = probeOn(world.createObject(), "p" + std::to_string(i));
        // Disabled before its first frame, so its start is still owed when the others have had
        // theirs.
        if (i % 4 == 1) p.setEnabled(false);
        probes.push_back(&p);
    }
    // The calls of one kind, whoever made them.
    auto callsOf = [&](std::string_view what) {
        // Labels contain no space, so whatever follows the first space of an entry is the kind of
        // call.
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (std::string_view(call).substr(call.find(' ') + 1) == what) found.push_back(call);
        return found;
    };
    std::vector<std::string> expected;
    for (int i = 0; i < kCount; ++i)
        if (i % 4 != 1) expected.push_back("p" + std::to_string(i) + " start");
    // Drops the entries made while the probes were being disabled.
    calls.clear();
    world.step(0.02f, 0);
    EXPECT_EQ(callsOf("start"), expected);

    // Routines run on through the frame that destroys some of their neighbours.
    std::vector<std::string> starts, resumes;
    for (int i = 0; i < kCount; ++i) {
        Probe& p = *probes[size_t(i)];
        // Routines go to enabled probes whose index divides by 3. p3 gets one and p9 does not,
        // because 9 % 4 is 1 and it is still disabled.
        if (i % 4 == 1 || i % 3 != 0) continue;
        p.startRoutine(p.countFrames(3));
        // "routine 0" is recorded here, "routine 1" falls in the next step and "routine 2" in the
        // step after. Probes whose index divides by 5 are destroyed before that: p15 starts a
        // routine but is not expected to reach its third entry.
        if (i % 5 != 0) resumes.push_back(p.label + " routine 2");
    }
    // Marks 30 of the 150 objects; they are gone once the following step ends, and their pointers
    // in the list must not be used after that.
    for (int i = 0; i < kCount; i += 5) probes[size_t(i)]->sceneObject().destroy();
    world.step(0.02f, 0);

    for (int i = 1; i < kCount; i += 4) {
        // Some of the waiting probes, such as p5 and p25, were destroyed in the last step, so
        // their pointers are skipped before being followed.
        if (i % 5 == 0) continue;
        probes[size_t(i)]->setEnabled(true);
        starts.push_back(probes[size_t(i)]->label + " start");
    }
    calls.clear();
    world.step(0.02f, 0);
    // The late starts still come in creation order, although the probes around them have gone.
    EXPECT_EQ(callsOf("start"), starts);
    EXPECT_EQ(callsOf("routine 2"), resumes);
}

TEST_F(LifecycleTest, CreatedIsDeferredUntilTheObjectFirstBecomesActive) {
    SceneObject& parent = world.createObject("parent");
    // An inactive parent makes the child inactive in the hierarchy, although the child itself was
    // never switched off.
    parent.setActive(false);
    SceneObject& child = world.createObject("child");
    child.transform().setParent(&parent.transform());
    Probe& p = child.addComponent<Probe>();
    // Set only after the add. Had the created callback run during the add it would have gone
    // unrecorded, so finding it below proves that it was deferred.
    p.calls = &calls;
    world.step(0.02f, 0);
    EXPECT_TRUE(calls.empty());
    parent.setActive(true);
    // Both callbacks run inside setActive, without waiting for a step.
    EXPECT_EQ(calls, (std::vector<std::string>{"probe created", "probe enabled"}));
}

TEST_F(LifecycleTest, DisablingStopsCallbacksAndReEnablingCallsEnabledAgain) {
    SceneObject& o = world.createObject();
    Probe& p = probeOn(o, "a");
    world.step(0.02f, 0);
    calls.clear();
    p.setEnabled(false);
    world.step(0.02f, 0);
    p.setEnabled(true);
    world.step(0.02f, 0);
    // The disabled frame adds nothing between the first two entries, and enabling again does not
    // repeat the start.
    EXPECT_EQ(calls, (std::vector<std::string>{"a disabled", "a enabled", "a update", "a after animation"}));
}

TEST_F(LifecycleTest, DestructionWaitsForTheEndOfTheFrame) {
    SceneObject& parent = world.createObject("parent");
    SceneObject& child = world.createObject("child");
    child.transform().setParent(&parent.transform());
    Probe& p = probeOn(child, "c");
    // These references outlive their targets and can be asked whether the target is still there,
    // which a plain C++ reference cannot.
    Ref<Probe> ref(p);
    Ref<SceneObject> childRef(child);
    world.step(0.02f, 0);
    calls.clear();

    parent.destroy();
    EXPECT_EQ(parent.transform().childCount(), 1) << "still a child until the frame ends";
    EXPECT_TRUE(ref.alive());
    // From here on the parent, child and probe are gone, so the checks below go through the two
    // references and the world.
    world.step(0.02f, 0);
    EXPECT_FALSE(ref.alive());
    EXPECT_FALSE(childRef.alive());
    EXPECT_EQ(calls.back(), "c disabled");
    // Following a reference to a destroyed object throws instead of reading memory that has been
    // released.
    EXPECT_THROW((void)ref->label, MissingReferenceError);
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(LifecycleTest, AnErrorEndsOnlyTheCallbackThatThrewAndIsLogged) {
    SceneObject& o = world.createObject();
    Probe& a = probeOn(o, "a");
    probeOn(o, "b");
    a.throwOnUpdate = true;
    world.step(0.02f, 0);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "update failed"));
    // The error stops neither the next component's update nor the later callbacks of the component
    // that threw.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "b update"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "a after animation"), calls.end());
}

TEST_F(LifecycleTest, RoutineRunsAtOnceThenResumesOncePerFrame) {
    SceneObject& o = world.createObject();
    Probe& p = probeOn(o, "a");
    world.step(0.02f, 0);
    calls.clear();
    p.startRoutine(p.countFrames(2));
    // The first part of the routine has run before startRoutine returns.
    EXPECT_EQ(calls, (std::vector<std::string>{"a routine 0"}));
    calls.clear();
    world.step(0.02f, 0);
    // Routines resume between the update and the after-animation callback.
    EXPECT_EQ(calls, (std::vector<std::string>{"a update", "a routine 1", "a after animation"}));
    calls.clear();
    world.step(0.02f, 0);
    // The second resume leaves the loop, so the routine ends in this frame and is no longer
    // counted.
    EXPECT_EQ(calls, (std::vector<std::string>{"a update", "a routine end", "a after animation"}));
    EXPECT_FALSE(p.hasRoutines());
}

TEST_F(LifecycleTest, ARoutineStartedAfterTheLastOneEndedResumesToo) {
    Probe& p = probeOn(world.createObject(), "a");
    p.startRoutine(p.countFrames(1));
    // The routine ends in this step, and the next step passes with no routine at all. The
    // component therefore has to be picked up again when a new one starts.
    world.step(0.02f, 0);
    world.step(0.02f, 0);
    ASSERT_FALSE(p.hasRoutines());
    p.startRoutine(p.countFrames(1));
    calls.clear();
    world.step(0.02f, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a update", "a routine end", "a after animation"}));
}

TEST_F(LifecycleTest, RoutinesEndWhenStoppedOrDisabledAndErrorsAreLogged) {
    SceneObject& o = world.createObject();
    Probe& p = probeOn(o, "a");
    p.startRoutine(p.countFrames(5));
    // Stops a routine that is waiting in the middle of its count, before any frame has resumed it.
    p.stopAllRoutines();
    EXPECT_FALSE(p.hasRoutines());

    p.startRoutine(p.countFrames(5));
    // Disabling ends the component's routines rather than pausing them.
    p.setEnabled(false);
    EXPECT_FALSE(p.hasRoutines());

    p.setEnabled(true);
    p.startRoutine(p.failAfterOneFrame());
    // Resumes the routine once, which makes it throw; the error is logged and the routine is
    // dropped.
    world.step(0.02f, 0);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "routine failed"));
    EXPECT_FALSE(p.hasRoutines());
}

TEST_F(LifecycleTest, RoutinesNoticeDestroyedTargetsAndEndWithTheirComponent) {
    SceneObject& watcher = world.createObject("watcher");
    SceneObject& target = world.createObject("target");
    Probe& p = probeOn(watcher, "w");
    p.other = target;
    p.startRoutine(p.watchOther());
    target.destroy();
    // The target lives until the end of this step, so the routine can still find it here and
    // notices the loss in the step that follows.
    world.step(0.02f, 0);
    world.step(0.02f, 0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "w other gone"), calls.end());

    watcher.destroy();
    // The watcher goes at the end of this step, with its routine still waiting. The second step
    // would resume that routine if it had been left behind.
    world.step(0.02f, 0);
    world.step(0.02f, 0);  // the routine's frame went with its component
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(LifecycleTest, TimeScaleZeroFreezesFrameTimeAndFixedSteps) {
    SceneObject& o = world.createObject();
    probeOn(o, "a");
    world.setTimeScale(0);
    // Half a second passes, but scaled by zero it yields no frame time and no fixed steps.
    world.step(0.5f);
    EXPECT_EQ(world.deltaTime(), 0.0f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a fixed"), 0);
    world.setTimeScale(1);
    world.step(0.05f);
    // The 0.05 seconds hold two whole fixed steps. The frozen half second was not saved up, or
    // there would be many more.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a fixed"), 2);
    // The frozen frame adds nothing here either: the clock counts scaled time, and unloading the
    // scene sets it back to zero.
    EXPECT_FLOAT_EQ(world.time().timeSinceSceneLoad, 0.05f);
    world.unloadScene();
    EXPECT_EQ(world.time().timeSinceSceneLoad, 0.0f);
}

TEST_F(LifecycleTest, CopyRemapsReferencesInsideTheTemplateOnly) {
    // template
    // ├── label
    // outside
    SceneObject& tmpl = world.createObject("template");
    SceneObject& label = world.createObject("label");
    label.transform().setParent(&tmpl.transform());
    SceneObject& outside = world.createObject("outside");
    Probe& inner = tmpl.addComponent<Probe>();
    // Points inside the copied tree, so the copy must point to its own label. The other probe
    // points outside the tree and must keep its target.
    inner.other = label;
    Probe& outer = label.addComponent<Probe>();
    outer.other = outside;
    // The copy takes over the inactive state, which holds back its callbacks until it is
    // activated.
    tmpl.setActive(false);

    SceneObject& copy = world.instantiate(tmpl, {1, 2, 3}, Quaternion::identity());
    EXPECT_FALSE(copy.activeSelf());
    EXPECT_EQ(copy.transform().position(), Vector3(1, 2, 3));
    Probe* copiedInner = copy.getComponent<Probe>();
    ASSERT_NE(copiedInner, nullptr);
    ASSERT_EQ(copy.transform().childCount(), 1);
    EXPECT_EQ(copiedInner->other.get(), &copy.transform().child(0).sceneObject());
    EXPECT_EQ(copy.transform().child(0).sceneObject().getComponent<Probe>()->other.get(), &outside);

    // Only the root's probe gets the list. The copied label has a probe too, but its calls go
    // unrecorded, so a single pair is expected.
    copiedInner->calls = &calls;
    copy.setActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"probe created", "probe enabled"}));
}

TEST_F(LifecycleTest, ComponentsAreFoundByTypeNameAndInChildren) {
    SceneObject& root = world.createObject("root");
    SceneObject& child = world.createObject("child");
    child.transform().setParent(&root.transform());
    child.addComponent<Probe>();
    EXPECT_NE(child.getComponent("Probe"), nullptr);
    EXPECT_EQ(child.getComponent("Nothing"), nullptr);
    EXPECT_NE(root.getComponentInChildren<Probe>(), nullptr);
    child.setActive(false);
    // The search passes over inactive objects unless the argument asks for them.
    EXPECT_EQ(root.getComponentInChildren<Probe>(), nullptr);
    EXPECT_NE(root.getComponentInChildren<Probe>(true), nullptr);
}

TEST_F(LifecycleTest, AComponentFetchesAheadOnceBeforeEachOfItsCallbacksAndInNoOtherPhase) {
    // More fetching components than the loop looks ahead, between components that do not fetch,
    // and one disabled: each live one is asked once per frame, before its own callback.
    SceneObject& o = world.createObject();
    std::vector<std::string> labels;
    // Twelve fetching components, with probes after numbers 0, 3, 6 and 9 and non-fetching ones
    // after 1, 5 and 9, so the fetching ones are unevenly spaced.
    for (int i = 0; i < 12; ++i) {
        FetchesAhead& f = o.addComponent<FetchesAhead>();
        f.label = "f" + std::to_string(i);
        f.calls = &calls;
        labels.push_back(f.label);
        if (i % 3 == 0) probeOn(o, "p" + std::to_string(i));
        if (i % 4 == 1) o.addComponent<StepsWithoutFetching>();
    }
    FetchesAhead& off = o.addComponent<FetchesAhead>();
    off.label = "off";
    off.calls = &calls;
    off.setEnabled(false);
    // Uses up the starts, so that both measured frames hold repeating callbacks only.
    world.step(0.02f, 0);
    for (int frame = 0; frame < 2; ++frame) {
        calls.clear();
        world.step(0.02f, 1);
        const auto at = [&](const std::string& entry) { return std::find(calls.begin(), calls.end(), entry) - calls.begin(); };
        // p9 is the last probe added, so its update is the last one recorded. The base of the
        // reverse iterator points one past the match, which makes this the first index after the
        // update phase.
        const auto lastUpdate = std::find(calls.rbegin(), calls.rend(), "p9 update").base() - calls.begin();
        for (const std::string& label : labels) {
            SCOPED_TRACE(label);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), label + " fetch"), 1);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), label + " near"), 1);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), label + " after animation"), 1);
            // The second stage follows the first, and both come before the callback.
            EXPECT_LT(at(label + " fetch"), at(label + " near"));
            EXPECT_LT(at(label + " near"), at(label + " after animation"));
            EXPECT_GE(at(label + " fetch"), lastUpdate);  // not in the fixed step or the update
        }
        // The disabled component is left out of both fetch stages as well as the callback.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "off fetch"), 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "off near"), 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "off after animation"), 0);
    }
    // The loop asks only the types that override the fetch.
    EXPECT_TRUE(off.declared() & detail::kFetchesAhead);
    // The bits describe what the type overrides, so they are set even though this component is
    // disabled.
    EXPECT_TRUE(off.declared() & detail::kFetchesNear);
    EXPECT_FALSE(o.getComponent<StepsWithoutFetching>()->declared() & detail::kFetchesAhead);
    EXPECT_FALSE(o.getComponent<StepsWithoutFetching>()->declared() & detail::kFetchesNear);
}

}  // namespace
}  // namespace kelo

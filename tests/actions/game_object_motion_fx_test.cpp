/*
 * Drives GameObjectMotionFx frame by frame and compares the moved object with positions computed
 * independently here. Each frame the wave gives a distance d along a direction, and the object
 * goes a fraction k = dt × setTime, clamped to 0..1, of the way from where it is to start +
 * direction × d. Because the result depends on the previous position, the expected path has to be
 * followed step by step. Further tests cover the end of the effect, curve mode and the main
 * camera, which moves in a later phase of the frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "actions/game_object_motion_fx.h"
#include "platform/fsm/graph.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

using Mode = LerpInterpolationType;
using Dir = Vector3Direction;

// The wave value of each mode as the game's designers wrote them down.
float waveValue(Mode mode, float T, float a, float speed, float setTime) {
    switch (mode) {
        // Runs from 0 to 2 and ignores the amplitude: at T = 0.5 and speed 1 the cosine is 0 and
        // the value is 1.
        case Mode::EaseIn: return 1 - std::cos(T * kPi * speed);
        case Mode::EaseOut: return std::sin(T * kPi * speed);
        case Mode::Smoothstep: {
            // u stays within 0..1, so the smoothstep below stays between 0 and the amplitude.
            float u = (1 - std::cos(T * kPi * speed)) / 2;
            return a * u * u * (3 - 2 * u);
        }
        case Mode::SimpleSine: return a * std::sin(T);
        case Mode::OtherSimpleSine: return a * std::sin(T * speed * a);
        case Mode::DoubleSine: return a * std::sin(T / setTime);
        case Mode::DoubleByHalfSine: return a * std::sin(T * setTime) * 1.5f;
        // Curve has no closed formula here; its test works out the expected value itself.
        case Mode::Curve: break;
    }
    return 0;
}

// Writes down the object's position in its own per-frame call, after the graph's.
class PositionWatcher final : public Component {
    KELO_COMPONENT(PositionWatcher)
public:
    // Must be set before the first step, since onUpdate dereferences it without a check.
    Ref<Transform> watched;
    std::vector<Vector3> seenInUpdate;

protected:
    void onUpdate() override { seenInUpdate.push_back(watched->position()); }
};

class GameObjectMotionFxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to happen before the state is entered: the expected positions are measured from
        // start, and the effect returns the object there when it ends.
        mover.transform().setPosition(start);
        action.gameObject = FsmOwnerDefault::object(FsmGameObject(Ref<SceneObject>(mover)));
        fx.addTransition(std::string(FsmEvent::kFinished), "Done").addTransition("SHAKEN", "Shaken");
        graph.addState("Done");
        graph.addState("Shaken");
    }
    std::string active() const { return graph.activeState()->name(); }

    // Steps `frames` frames of dt and checks every position against the formula.
    void expectWave(Mode mode, Vector3 direction, int frames, float dt) {
        // Picks up the current position and time, so calls can follow one another within a test
        // without resetting the world.
        Vector3 p = mover.transform().position();
        float T = world.time().timeSinceSceneLoad;
        for (int i = 0; i < frames; ++i) {
            world.step(dt);
            // Advanced before the formula is used, because the action already sees the new time
            // during the step.
            T += dt;
            float d = waveValue(mode, T, action.amplitude.value(), action.speed.value(), action.setTime.value());
            float k = clamp(dt * action.setTime.value(), 0, 1);
            // With the defaults and dt = 0.05, k is 0.05 × 5 = 0.25, so the object covers a
            // quarter of the remaining distance each frame and trails behind the wave.
            p = p + (start + direction * d - p) * k;
            expectNear(mover.transform().position(), p);
        }
    }

    // The members below are built in this order, and each reference relies on one declared above
    // it. Wave is the first state added, so the graph starts in it.
    const Vector3 start{1, 2, 3};
    World world;
    SceneObject& mover = world.createObject("Cube");
    FsmGraph& graph = world.createObject("Director").addComponent<FsmHost>().graph;
    FsmState& fx = graph.addState("Wave");
    GameObjectMotionFx& action = fx.addAction<GameObjectMotionFx>();
};

TEST_F(GameObjectMotionFxTest, DefaultsEaseInUpwardAtFiveTimesTheFrameTimeForever) {
    // Asked of a fresh action, because SetUp has already given the fixture's one an object.
    EXPECT_FALSE(GameObjectMotionFx().gameObject.isSet());
    EXPECT_EQ(action.setTime.value(), 5.0f);
    EXPECT_EQ(action.amplitude.value(), 10.0f);
    EXPECT_EQ(action.speed.value(), 1.0f);
    EXPECT_EQ(action.interpolation, Mode::EaseIn);
    EXPECT_EQ(action.vectordirection, Dir::up);
    EXPECT_TRUE(action.loop.value());
    EXPECT_TRUE(action.lerpCurve.curve.keys().empty());
    // 120 frames of 0.05 make 6 seconds, longer than the setTime of 5, so a looping effect that
    // ended at setTime would be caught.
    expectWave(Mode::EaseIn, Vector3::up(), 120, 0.05f);
    EXPECT_EQ(active(), "Wave");
    EXPECT_FALSE(action.finished());
}

TEST_F(GameObjectMotionFxTest, EveryModeAndDirectionFollowsItsFormula) {
    const Mode modes[] = {Mode::EaseIn,     Mode::EaseOut,         Mode::Smoothstep,      Mode::SimpleSine,
                          Mode::OtherSimpleSine, Mode::DoubleSine, Mode::DoubleByHalfSine};
    const std::pair<Dir, Vector3> directions[] = {
        {Dir::up, {0, 1, 0}},      {Dir::down, {0, -1, 0}},   {Dir::left, {-1, 0, 0}}, {Dir::right, {1, 0, 0}},
        {Dir::forward, {0, 0, 1}}, {Dir::back, {0, 0, -1}}, {Dir::other, {0.5f, 0, -2}},
    };
    action.amplitude = 3.0f;
    action.speed = 0.7f;
    action.setTime = 4.0f;
    action.objDirection = Vector3(0.5f, 0, -2);
    world.step(0.1f);  // enters the state
    for (Mode mode : modes) {
        for (auto [dir, vector] : directions) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " direction " << int(dir));
            // Changed while the state stays active, so both settings have to be read every frame
            // and not only on entry.
            action.interpolation = mode;
            action.vectordirection = dir;
            expectWave(mode, vector, 3, 0.1f);
            EXPECT_EQ(action.positionObjectbool.value(), dir == Dir::other);
        }
    }
}

TEST_F(GameObjectMotionFxTest, OtherFollowsLiveChangesOfTheDirectionVariable) {
    graph.variables().define("push", Vector3(1, 0, 0));
    action.vectordirection = Dir::other;
    action.objDirection = FsmVector3::variable("push");
    expectWave(Mode::EaseIn, {1, 0, 0}, 2, 0.1f);
    graph.variables().set("push", Vector3(0, 0, 3));
    expectWave(Mode::EaseIn, {0, 0, 3}, 2, 0.1f);
}

TEST_F(GameObjectMotionFxTest, WithoutLoopItRunsForSetTimeThenPutsTheObjectBackAndFinishes) {
    action.loop = false;
    action.setTime = 2.0f;
    action.speed = 0.5f;
    for (int i = 0; i < 4; ++i) world.step(0.5f);  // 2, 1.5, 1, 0.5 left before each step
    // Four steps bring T to 2, and 1 - cos(2π × 0.5) is 2. Since k = 0.5 × 2 = 1, the object sits
    // exactly on the wave with no lag.
    expectNear(mover.transform().position(), start + Vector3(0, 2, 0));  // k = 1: right on the wave
    EXPECT_EQ(active(), "Wave");
    // Nothing is left of setTime now, so this step restores the position instead of moving.
    world.step(0.5f);
    EXPECT_EQ(mover.transform().position(), start);
    EXPECT_EQ(active(), "Done");
}

TEST_F(GameObjectMotionFxTest, WithExitOnFinishItSendsExitInstead) {
    action.loop = false;
    action.setTime = 1.0f;
    action.exitOnFinish = true;
    action.exit = "SHAKEN";
    // 1 and 0.5 are left before the first two steps; the third finds 0 and ends the effect.
    for (int i = 0; i < 3; ++i) world.step(0.5f);
    EXPECT_EQ(mover.transform().position(), start);
    EXPECT_EQ(active(), "Shaken");
}

TEST_F(GameObjectMotionFxTest, ASetTimeOfZeroWithoutLoopEndsOnTheFirstFrameWithoutMoving) {
    action.loop = false;
    action.setTime = 0.0f;
    world.step(0.1f);
    EXPECT_EQ(mover.transform().position(), start);
    EXPECT_EQ(active(), "Done");
}

TEST_F(GameObjectMotionFxTest, SmoothstepStaysBetweenTheStartAndTheAmplitude) {
    action.interpolation = Mode::Smoothstep;
    action.amplitude = 2.0f;
    float highest = start.y, lowest = start.y;
    // 400 frames of 0.05 cover 20 seconds, ten full waves at speed 1. Each step goes only part of
    // the way towards a point between start and the amplitude, so it can't overshoot either limit.
    for (int i = 0; i < 400; ++i) {
        world.step(0.05f);
        highest = std::max(highest, mover.transform().position().y);
        lowest = std::min(lowest, mover.transform().position().y);
    }
    EXPECT_LE(highest, start.y + 2.0f);
    EXPECT_GT(highest, start.y + 1.5f);  // it does reach out
    EXPECT_GE(lowest, start.y);
}

TEST_F(GameObjectMotionFxTest, DoubleSineWithASetTimeOfZeroStaysPut) {
    action.interpolation = Mode::DoubleSine;
    // T / 0 would be infinite and its sine NaN. A zero k wouldn't help, because NaN × 0 is still
    // NaN, so the wave value itself has to come out as 0.
    action.setTime = 0.0f;
    for (int i = 0; i < 5; ++i) world.step(0.1f);
    EXPECT_EQ(mover.transform().position(), start);
    EXPECT_EQ(action.t, 0.0f);
}

TEST_F(GameObjectMotionFxTest, CurveModeKeepsTheLastWaveValueAndMovesByTheCurve) {
    action.amplitude = 2.0f;
    world.step(0.1f);
    world.step(0.1f);
    const float lastT = action.t;
    action.interpolation = Mode::Curve;
    // The keys span -2 to 2, just the range of amplitude × sin(T) for an amplitude of 2.
    action.lerpCurve.curve = AnimationCurve::linear(-2, -4, 2, 4);  // d = 2 × input
    Vector3 p = mover.transform().position();
    world.step(0.25f);
    float T = world.time().timeSinceSceneLoad;
    // The inner 2 × sin(T) is the curve's input, the outer 2 its slope. At T = 0.45 the input is
    // about 0.87 and d about 1.74.
    float d = 2 * (2 * std::sin(T));
    EXPECT_EQ(action.t, lastT);
    EXPECT_TRUE(action.animationCurvebool.value());
    // The fraction here is dt alone. With setTime included it would be 0.25 × 5 = 1.25, clamped to
    // 1, and the object would land right on the curve.
    expectNear(mover.transform().position(), p + (start + Vector3::up() * d - p) * 0.25f);
}

TEST_F(GameObjectMotionFxTest, TheMainCameraMovesOnceAFrameAfterAnimation) {
    mover.setTag("MainCamera");
    PositionWatcher& watcher = world.createObject("Watcher").addComponent<PositionWatcher>();
    watcher.watched = Ref<Transform>(mover.transform());
    action.loop = false;
    action.setTime = 0.25f;
    action.exitOnFinish = true;
    action.exit = "SHAKEN";

    world.step(0.1f);
    EXPECT_TRUE(action.mainCamera);
    EXPECT_EQ(watcher.seenInUpdate.back(), start);  // not moved in the per-frame phase
    // k is only 0.025, so the expected move is about 0.0012; a second move in the same frame would
    // roughly double it.
    float k = clamp(0.1f * 0.25f, 0, 1);
    expectNear(mover.transform().position(), start + Vector3::up() * (1 - std::cos(0.1f * kPi)) * k);
    // 0.25 - 0.1 leaves 0.15; counting in both phases of the frame would leave 0.05.
    EXPECT_NEAR(action.shakeTime.value(), 0.15f, 1e-6f);  // counting down at the normal rate

    // 0.15 and 0.05 are left before these two steps, so both still move the camera. The fourth
    // step finds about -0.05 and ends the effect.
    world.step(0.1f);
    world.step(0.1f);
    EXPECT_EQ(active(), "Wave");
    world.step(0.1f);
    EXPECT_EQ(mover.transform().position(), start);
    EXPECT_EQ(active(), "Shaken");
}

TEST_F(GameObjectMotionFxTest, ErrorCheckAsksForTheObject) {
    EXPECT_EQ(action.errorCheck(), "");
    action.gameObject = FsmOwnerDefault();
    EXPECT_EQ(action.errorCheck(), "Need GameObject");
}

}  // namespace
}  // namespace kelo

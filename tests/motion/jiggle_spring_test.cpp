/*
 * Checks the spring that lets a point trail its target, the scale factors made from that lag, and
 * the clock that turns frame time into steps. One step leads from force to acceleration, velocity
 * and position, and the tests work that chain out by hand. The clock hands out a StepPlan;
 * advanceJiggleSpring carries it out on a motion and a history the caller keeps between frames.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/jiggle_spring.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

constexpr JiggleSpring kDefaults{0.15f, 0.9f, 0.15f, 0.75f};

// The point starts on its target, so gravity is the only force: 0.75 / -10 = -0.075. Divided by
// mass 0.9 and times 0.85 it gives velocity -0.0708, and the position sinks by velocity plus
// force, -0.1458.
TEST(JiggleSpring, AtRestOneDefaultStepStillSinksUnderGravity) {
    const Vector3 t{0.1f, 1.2f, 0.3f};
    const JiggleMotion m = stepJiggleSpring(kDefaults, t, {{}, {}, {}, t});
    const float fy = 0.75f / -10.0f;
    const float ay = fy / 0.9f;
    EXPECT_FLOAT_EQ(m.force.y, -0.075f);
    EXPECT_FLOAT_EQ(m.acceleration.y, ay);
    EXPECT_FLOAT_EQ(m.velocity.y, ay * 0.85f);
    EXPECT_NEAR(m.velocity.y, -0.0708f, 1e-4f);
    EXPECT_NEAR(m.dynamicPosition.y - t.y, -0.1458f, 1e-4f);
    EXPECT_EQ(m.dynamicPosition.x, t.x);
    EXPECT_EQ(m.dynamicPosition.z, t.z);
}

// Damping takes its quarter from the new acceleration only; the 0.1 already in the velocity stays
// whole. Along x: 0.1 - 0.1875 = -0.0875, so the position ends at 1 - 0.0875 - 0.5 = 0.4125.
TEST(JiggleSpring, StepAddsTheForceItselfToThePosition) {
    const JiggleSpring spring{0.5f, 2, 0.25f, 0};
    const JiggleMotion before{{}, {}, {0.1f, 0, 0}, {1, 0, 0}};
    const JiggleMotion m = stepJiggleSpring(spring, {0, 0, 2}, before);
    expectNear(m.force, {-0.5f, 0, 1});
    expectNear(m.acceleration, {-0.25f, 0, 0.5f});
    expectNear(m.velocity, {0.1f - 0.25f * 0.75f, 0, 0.5f * 0.75f});
    expectNear(m.dynamicPosition, Vector3{1, 0, 0} + m.velocity + m.force);
}

// With no acceleration, only the force moves the point: each step closes 15% of the gap, and
// 0.85^50, about 0.0003, is left after fifty.
TEST(JiggleSpring, MassWithoutInertiaFollowsWithoutBlowingUp) {
    for (float mass : {0.0f, -1.0f, NAN, INFINITY}) {
        SCOPED_TRACE(mass);
        JiggleMotion m{{}, {}, {}, {0, 0, 0}};
        for (int i = 0; i < 50; ++i) m = stepJiggleSpring({0.15f, mass, 0.15f, 0}, {0, 1, 0}, m);
        EXPECT_TRUE(isFinite(m));
        EXPECT_EQ(m.acceleration, Vector3{});
        EXPECT_NEAR(m.dynamicPosition.y, 1, 1e-3f);
    }
}

TEST(JiggleSpring, SquashAndStretchGrowsAlongTheAxisAndNeverTurnsInsideOut) {
    struct Case {
        const char* name;
        Vector3 axis;
        float lag;
        Vector3 factor;
    } cases[] = {
        {"no lag", {0, 0, 1}, 0, {1, 1, 1}},
        {"forward axis", {0, 0, 1}, 1, {0.85f, 0.85f, 1.2f}},
        {"backward axis", {0, 0, -1}, 2, {0.7f, 0.7f, 1.4f}},
        {"side flattened at zero", {0, 0, 1}, 10, {0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Along the axis the factor is 1 + 0.2 * lag, across it 1 - 0.15 * lag, held at zero or
        // above: lag 10 gives 3 and -0.5, which becomes 0.
        expectNear(squashAndStretchFactor(c.axis, c.lag, 0.2f, 0.15f), c.factor);
    }
    // A negative stretch setting flattens too, instead of mirroring the bone.
    EXPECT_EQ(squashAndStretchFactor({0, 0, 1}, 2, -1, 0).z, 0);
}

TEST(SimulationClock, OffRunsOneStepPerFrameWhateverItsLength) {
    SimulationClock clock;
    for (float dt : {0.0f, 1 / 144.0f, 0.5f, NAN}) {
        const StepPlan plan = clock.plan({}, dt);
        EXPECT_EQ(plan.steps, 1);
        EXPECT_EQ(plan.sinceLastStep, 0);
        EXPECT_EQ(plan.shareOf(0), 1);
    }
}

TEST(SimulationClock, FixedRateRunsTheStepsThatFitAndCarriesTheRest) {
    struct Case {
        const char* name;
        float fps;
        int frames;
        int steps;  // over all frames
    } cases[] = {
        {"60 fps", 60, 60, 60}, {"30 fps", 30, 30, 60}, {"90 fps", 90, 90, 60}, {"144 fps", 144, 144, 60},
    };
    const SimulationRate rate{true, 60, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationClock clock;
        int steps = 0;
        for (int i = 0; i < c.frames; ++i) {
            const StepPlan plan = clock.plan(rate, 1 / c.fps);
            EXPECT_LE(plan.steps, 2);
            EXPECT_GE(plan.sinceLastStep, 0);
            EXPECT_LT(plan.sinceLastStep, 1);
            steps += plan.steps;
        }
        EXPECT_NEAR(steps, c.steps, 1);
    }
    SimulationClock clock;
    const StepPlan sixty = clock.plan(rate, 1 / 60.0f);
    EXPECT_EQ(sixty.steps, 1);
    EXPECT_EQ(sixty.sinceLastStep, 0);
    const StepPlan thirty = clock.plan(rate, 1 / 30.0f);
    EXPECT_EQ(thirty.steps, 2);
    // Nothing was carried in, so the two steps end halfway through the frame and at its end.
    EXPECT_NEAR(thirty.shareOf(0), 0.5f, 1e-5f);
    EXPECT_NEAR(thirty.shareOf(1), 1, 1e-5f);
}

TEST(SimulationClock, AStallRunsAtMostTheCapAndDropsTheRest) {
    SimulationClock clock;
    const SimulationRate rate{true, 60, 4};
    StepPlan plan = clock.plan(rate, 2.0f);
    EXPECT_EQ(plan.steps, 4);
    EXPECT_EQ(plan.sinceLastStep, 0);
    EXPECT_EQ(plan.shareOf(3), 1);
    plan = clock.plan(rate, 1 / 60.0f);  // nothing of the stall carried over
    EXPECT_EQ(plan.steps, 1);
    // An infinite frame is a bad number, not a stall: it gives no step rather than the cap. The
    // next line reuses this clock, so it also shows that no bad value stayed in the carried rest.
    for (float bad : {NAN, -1.0f, INFINITY}) EXPECT_EQ(clock.plan(rate, bad).steps, 0);
    EXPECT_EQ(clock.plan({true, NAN, 8}, 1 / 30.0f).steps, 2);  // a rate that is no number means 60
}

TEST(JiggleSpring, BetweenStepsTheShownLagCarriesOnAlongItsLastChange) {
    JiggleMotion motion{{}, {}, {}, {0, 0, 0}};
    JiggleHistory history = seatedHistory({0, 0, 0}, {0, 0, 0});
    StepPlan one;
    advanceJiggleSpring(one, kDefaults, {0, 0, 0}, motion, history);
    const Vector3 lag = motion.dynamicPosition;  // the target stayed at the origin
    const JiggleMotion kept = motion;

    StepPlan none;
    none.steps = 0;
    none.sinceLastStep = 0.25f;
    // The target jumps with no step due, and the result still follows it at once: the new target
    // plus the predicted lag, here 1.40625 times the last one, about -0.205 in y.
    const Vector3 shown = advanceJiggleSpring(none, kDefaults, {5, 0, 0}, motion, history);
    EXPECT_EQ(motion.dynamicPosition, kept.dynamicPosition);  // no step, no change of state
    // The two lags before the last step were zero: lag + lag e + lag e (e + 1) / 2.
    expectNear(shown, Vector3{5, 0, 0} + lag * (1.25f + 0.25f * 1.25f / 2));
}

}  // namespace
}  // namespace kelo

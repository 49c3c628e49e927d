#include "motion/jiggle_spring.h"

#include <cmath>

namespace kelo {

StepPlan SimulationClock::plan(const SimulationRate& rate, float frameSeconds) {
    if (!rate.fixedRate) return {};
    const float step = rate.stepsPerSecond > 0 && std::isfinite(rate.stepsPerSecond) ? 1 / rate.stepsPerSecond : 1 / 60.0f;
    const float frame = frameSeconds > 0 && std::isfinite(frameSeconds) ? frameSeconds : 0;
    const float carried = carried_;
    const float total = carried + frame;
    // Time within a ten-thousandth of a step of a step's end counts as reaching it, so that a
    // frame of exactly one step runs exactly one step despite rounding.
    int steps = int(std::floor(total / step + 1e-4f));
    const int cap = rate.maxStepsPerFrame > 0 ? rate.maxStepsPerFrame : 1;

    StepPlan plan;
    plan.steps = steps;
    if (steps > cap) {
        // A stall: spread the allowed steps over the frame and let the rest of its time go.
        plan.steps = cap;
        plan.firstShare = 1.0f / float(cap);
        plan.shareBetweenSteps = 1.0f / float(cap);
        carried_ = 0;
        return plan;
    }
    if (steps > 0) {
        plan.firstShare = (step - carried) / frame;
        plan.shareBetweenSteps = step / frame;
    }
    carried_ = total - float(steps) * step;
    if (carried_ < step * 1e-4f) carried_ = 0;
    if (carried_ >= step) carried_ = 0;
    plan.sinceLastStep = carried_ / step;
    return plan;
}

Vector3 advanceJiggleSpring(const StepPlan& plan, const JiggleSpring& spring, Vector3 target, JiggleMotion& motion,
                            JiggleHistory& history) {
    JiggleMotion m = motion;
    JiggleHistory h = history;
    for (int s = 0; s < plan.steps; ++s) {
        const float share = plan.shareOf(s);
        const Vector3 t = share >= 1 ? target : lerp(h.frameTarget, target, share);
        h.olderOffset = h.previousOffset;
        h.previousOffset = m.dynamicPosition - h.stepTarget;
        m = stepJiggleSpring(spring, t, m);
        h.stepTarget = t;
    }
    h.frameTarget = target;
    motion = m;
    history = h;
    // The point moves with this frame's target, so a moving body never trails its own jiggle;
    // only the lag is carried on from the last steps (a second-order backward difference, which
    // keeps a spring's swing between steps within a percent or so).
    if (plan.sinceLastStep <= 0) return m.dynamicPosition + (target - h.stepTarget);
    const float e = plan.sinceLastStep;
    const Vector3 lag = m.dynamicPosition - h.stepTarget;
    const Vector3 change = lag - h.previousOffset;
    const Vector3 bend = change - (h.previousOffset - h.olderOffset);
    return target + lag + change * e + bend * (e * (e + 1) / 2);
}

}  // namespace kelo

#pragma once
// The spring that makes soft body regions jiggle, as plain arithmetic.
//
// A dynamic point chases a target point held in front of the bone; the bone then looks at the
// dynamic point and stretches along its axis by how far the point lags. There is no time in
// the step itself: one call is one step. Everything here works on plain values: components read
// a bone's target point, advance its spring and write the pose back, and a crowd-scale kernel
// can run the same functions over flat arrays.
//
// By default a frame runs exactly one step, whatever its length. With a fixed simulation rate
// a frame runs the steps of 1/stepsPerSecond that its time completes (each toward the target
// point interpolated across the frame to the step's moment), and between steps the bone shows
// the lag of the point carried on along the curve of its last three steps, so the bounce looks
// the same at any frame rate.

#include <cmath>

#include "platform/math.h"

namespace kelo {

// Spring parameters of one bone.
struct JiggleSpring {
    float stiffness = 0;  // spring constant
    float mass = 0;       // divides the force; zero (or less, or not a number) means no inertia
    float damping = 0;    // the velocity gain is scaled by (1 - damping)
    float gravity = 0;    // one tenth of it pulls the point down each step
};

// Spring state of one bone, carried from step to step. World space.
struct JiggleMotion {
    Vector3 force;
    Vector3 acceleration;
    Vector3 velocity;
    Vector3 dynamicPosition;
};

// One step toward the target point t:
//   F = k (t - p) - (0, g / 10, 0);  A = F / m;  V += A (1 - d);  p += V + F.
// A mass that is zero, negative or not finite gives no acceleration: the point then moves by
// its force alone and follows the target without bouncing, instead of flying off to infinity.
inline JiggleMotion stepJiggleSpring(const JiggleSpring& spring, Vector3 target, JiggleMotion m) {
    const float k = spring.stiffness;
    const Vector3 p = m.dynamicPosition;
    m.force = {k * (target.x - p.x), k * (target.y - p.y) + spring.gravity / -10.0f, k * (target.z - p.z)};
    const bool hasInertia = spring.mass > 0 && std::isfinite(spring.mass);
    m.acceleration = hasInertia ? m.force / spring.mass : Vector3{};
    m.velocity = m.velocity + m.acceleration * (1 - spring.damping);
    m.dynamicPosition = p + (m.velocity + m.force);
    return m;
}

inline bool isFinite(const JiggleMotion& m) {
    return isFinite(m.force) && isFinite(m.acceleration) && isFinite(m.velocity) && isFinite(m.dynamicPosition);
}

// The bone's stretch for a dynamic point `displacement` away from its target: 1 + s × front on
// the axes where boneAxis is non-zero, 1 − s × side on the others. A factor never goes below
// zero: a long lag flattens the bone instead of turning it inside out.
inline Vector3 squashAndStretchFactor(Vector3 boneAxis, float displacement, float frontStretch, float sideStretch) {
    Vector3 factor;
    for (int axis = 0; axis < 3; ++axis) {
        const float f = boneAxis[axis] != 0 ? 1 + displacement * frontStretch : 1 - displacement * sideStretch;
        factor[axis] = f > 0 ? f : 0;
    }
    return factor;
}

// How often the jiggle steps. Off by default: one step per rendered frame.
struct SimulationRate {
    bool fixedRate = false;       // step at stepsPerSecond instead of once per frame
    float stepsPerSecond = 60;    // a value that is not a positive number means 60
    int maxStepsPerFrame = 8;     // a longer frame drops the rest of its time
};

// The steps one frame runs.
struct StepPlan {
    int steps = 1;
    // Where in the frame the first step falls and how far apart steps are, as shares of the
    // frame (0 is the previous frame's end, 1 this frame's end).
    float firstShare = 1;
    float shareBetweenSteps = 0;
    // How far the frame's end lies past the last step, in steps: 0 when the frame ends on a
    // step (always so at one step per frame), below 1 otherwise.
    float sinceLastStep = 0;

    float shareOf(int step) const { return clamp01(firstShare + float(step) * shareBetweenSteps); }
};

// Turns frame time into steps for one component.
class SimulationClock {
public:
    // One step when the rate is not fixed; otherwise the steps of the fixed rate that the
    // frame's time completes. A frame time that is negative or not finite counts as 0.
    StepPlan plan(const SimulationRate& rate, float frameSeconds);
    // Forgets the time carried over (when the spring is re-seated).
    void reset() { carried_ = 0; }

private:
    float carried_ = 0;  // seconds since the last step, in [0, one step)
};

// What the fixed rate keeps per bone between frames.
struct JiggleHistory {
    Vector3 frameTarget;     // the target point of the previous frame
    Vector3 stepTarget;      // the target point of the latest step
    Vector3 previousOffset;  // dynamic point minus target, at the step before the latest
    Vector3 olderOffset;     // the same, one step earlier still
};

// The history of a bone whose dynamic point has just been placed at `target`.
inline JiggleHistory seatedHistory(Vector3 target, Vector3 dynamicPosition) {
    return {target, target, dynamicPosition - target, dynamicPosition - target};
}

// Runs one bone's spring through the frame's steps and returns the point the bone shows at the
// frame's end: the latest dynamic point when the frame ends on a step (always so at one step
// per frame); else this frame's target plus the latest lag carried on along the curve of the
// last three lags for the part of a step that has passed since.
Vector3 advanceJiggleSpring(const StepPlan& plan, const JiggleSpring& spring, Vector3 target, JiggleMotion& motion,
                            JiggleHistory& history);

}  // namespace kelo

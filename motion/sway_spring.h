#pragma once
// The spring of a sway chain (hair strands, tails, loose straps), as plain arithmetic.
//
// Each bone is pulled toward its rest point (where it would sit if it followed its parent
// rigidly), keeps part of its motion as momentum and is never let further than a set distance
// from the rest point. Only positions change. One call is one step of `step` seconds.

#include "platform/math.h"

namespace kelo {

struct SwaySpring {
    float elasticity = 2;   // pull per second toward the rest point
    float inertia = 0.75f;  // share of the motion kept for the next step
    float maxDistance = 0;  // farthest the bone may end a step from its rest point
    bool orientOnly = false;  // the step never moves the bone
};

struct SwayMotion {
    Vector3 lastWorldPos;  // where the bone ended its previous step
    Vector3 currentForce;  // momentum carried to the next step
};

// One step: pull F = (rest − last) × step × elasticity; the bone goes to last + F + momentum,
// is brought back within maxDistance of the rest point, and the momentum becomes
// (F + momentum) × inertia. With orientOnly the bone stays at `position` (where animation put
// it). Returns where the bone ends the step, which is also the new lastWorldPos.
inline Vector3 stepSway(const SwaySpring& spring, Vector3 restPoint, Vector3 position, float step, SwayMotion& m) {
    const Vector3 pull = (restPoint - m.lastWorldPos) * step * spring.elasticity;
    Vector3 p = spring.orientOnly ? position : m.lastWorldPos + pull + m.currentForce;
    if ((p - restPoint).length() > spring.maxDistance && !spring.orientOnly) {
        const Vector3 v = restPoint - p;
        p = restPoint - v.normalized() * spring.maxDistance;
    }
    m.currentForce = (pull + m.currentForce) * spring.inertia;
    m.lastWorldPos = p;
    return p;
}

}  // namespace kelo

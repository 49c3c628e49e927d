#pragma once
// The spring of a sway chain (hair strands, tails, loose straps), as plain arithmetic.
//
// Each bone is pulled toward its rest point (where it would sit if it followed its parent
// rigidly), keeps part of its motion as momentum and is never let further than a set distance
// from the rest point. Only positions change. One call is one step of `step` seconds.
//
// A whole chain steps on plain values too: the root's world pose and each bone's local pose,
// rest offset and settings go in; each bone's new local position and world pose come out, every
// bone's rest point taken from its parent as already moved in the same step. The root
// component gathers those values from its bones, runs the step and writes the positions back;
// a crowd-scale kernel runs the same functions over flat arrays.

#include <cstdint>
#include <span>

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

// A world pose: the full transform and the rotation alone.
struct SwayPose {
    Affine world;
    Quaternion rotation = Quaternion::identity();
};

// One bone of a chain as its step reads it.
struct SwayLink {
    int parent = -1;  // the parent's index in the chain, -1 for the chain's root
    Vector3 localPosition;
    Quaternion localRotation = Quaternion::identity();
    Vector3 localScale = Vector3::one();
    Vector3 localRestingPos;  // the rest offset from the parent
    SwaySpring spring;
};

// What a bone's step leaves.
enum class SwayStepResult : uint8_t {
    Moved,     // the bone takes its new local position
    Stayed,    // orientOnly: the bone is where it was
    Unfinite,  // the step left the finite numbers: the bone stays and its momentum is cleared
};

// One bone's step below a parent of world pose `parent`. Writes the bone's new local position and
// its world pose after the step; on leaving the finite numbers the bone stays where it was, its
// momentum is cleared and its last position becomes where it stands (when that is finite).
inline SwayStepResult stepSwayBone(const SwayPose& parent, const SwayLink& link, float step, SwayMotion& motion,
                                   Vector3& localPosition, SwayPose& pose) {
    const Vector3 rest = parent.world.point(link.localRestingPos);
    const Vector3 standing = parent.world.point(link.localPosition);
    SwayMotion m = motion;
    const Vector3 p = stepSway(link.spring, rest, standing, step, m);
    SwayStepResult result = link.spring.orientOnly ? SwayStepResult::Stayed : SwayStepResult::Moved;
    localPosition = link.localPosition;
    if (!isFinite(p) || !isFinite(m.currentForce)) {
        result = SwayStepResult::Unfinite;
        motion.currentForce = Vector3{};
        if (isFinite(standing)) motion.lastWorldPos = standing;
    } else if (result == SwayStepResult::Moved) {
        localPosition = parent.world.inverse().point(p);
    }
    pose.world = parent.world * Affine::trs(localPosition, link.localRotation, link.localScale);
    pose.rotation = parent.rotation * link.localRotation;
    if (result != SwayStepResult::Unfinite) motion = {pose.world.t, m.currentForce};
    return result;
}

// One step of a whole chain, in list order: each link's parent comes before it. `motion` is the
// chain's state, carried from step to step; `localPositions`, `poses` and `results` receive each
// bone's new local position, world pose and outcome. All spans are as long as `links`.
inline void stepSwayChain(const SwayPose& root, std::span<const SwayLink> links, float step, std::span<SwayMotion> motion,
                          std::span<Vector3> localPositions, std::span<SwayPose> poses, std::span<SwayStepResult> results) {
    for (size_t i = 0; i < links.size(); ++i) {
        const SwayLink& link = links[i];
        const SwayPose& parent = link.parent < 0 ? root : poses[size_t(link.parent)];
        results[i] = stepSwayBone(parent, link, step, motion[i], localPositions[i], poses[i]);
    }
}

}  // namespace kelo

/*
 * Steps one bone's spring and poses the bone from it. jiggleBoneFrame gathers the parent's pose
 * and the local position, runs the calculation on plain values and writes the pose back. Motion
 * and history belong to the caller, who must pass the same ones in each frame for the spring to
 * carry on. The result code tells reportJiggleFrame whether to warn. The fetch list stands apart
 * from this path and only collects transform addresses.
 */
#include "motion/jiggle_bone.h"

#include <cmath>
#include <string>

#include "platform/log.h"

namespace kelo {

bool isFinite(const JiggleBoneSetup& s) {
    const float numbers[] = {s.targetDistance, s.spring.stiffness, s.spring.mass, s.spring.damping, s.spring.gravity,
                             s.frontStretch, s.sideStretch, s.sizeFactor};
    for (float n : numbers)
        if (!std::isfinite(n)) return false;
    // extraRotation is checked here because runJiggleBone receives the turn as a separate
    // quaternion and does not test that one.
    return isFinite(s.boneAxis) && isFinite(s.upDirection) && isFinite(s.extraRotation);
}

JiggleBonePlace gatherJiggleBone(const Transform& bone) {
    JiggleBonePlace place;
    if (const Transform* parent = bone.parent()) {
        place.parentWorld = parent->localToWorld();
        place.parentRotation = parent->rotation();
    }
    place.localPosition = bone.localPosition();
    return place;
}

void scatterJiggleBone(Transform& bone, const JiggleBonePose& pose) {
    if (pose.scaled)
        bone.setLocalRotationAndScale(pose.localRotation, pose.localScale);
    else if (pose.turned)
        bone.setLocalRotation(pose.localRotation);
}

JiggleFrameResult runJiggleBone(const JiggleBonePlace& place, const JiggleBoneSetup& setup, Quaternion extraTurn,
                                const StepPlan& plan, JiggleMotion& motion, JiggleHistory& history, bool reseatHistory,
                                JiggleBonePose& pose, JiggleFrameView* view) {
    pose.turned = false;
    pose.scaled = false;
    if (!isFinite(setup)) return JiggleFrameResult::BadSetting;
    // Aim with no rotation of the bone's own: its world rotation is then its parent's.
    pose.turned = true;
    pose.localRotation = Quaternion::identity();
    const Vector3 position = place.parentWorld.point(place.localPosition);
    // Only the parent's rotation acts on the offset, not its scale. With an unturned parent, the
    // bone at (1, 0, 0), axis (0, 0, 1) and distance 2, the target is (1, 0, 2).
    const JiggleAim aim{position + place.parentRotation * (setup.boneAxis * setup.targetDistance),
                        place.parentRotation * setup.upDirection};
    if (view) *view = {aim, aim.target};
    // Leaving before the spring advances keeps a bad pose out of motion and history, so the spring
    // can go on from its old state once the pose is finite again.
    if (!isFinite(aim.target) || !isFinite(aim.up)) return JiggleFrameResult::Unreadable;

    if (reseatHistory) history = seatedHistory(aim.target, motion.dynamicPosition);
    Vector3 shown = advanceJiggleSpring(plan, setup.spring, aim.target, motion, history);
    JiggleFrameResult result = JiggleFrameResult::Posed;
    if (!isFinite(motion) || !isFinite(shown)) {
        // Force, acceleration and velocity go to zero and the dynamic point onto the target. The
        // history is seated there too, so no bad number survives into the next frame, and this
        // frame shows the target with a lag of 0.
        motion = JiggleMotion{{}, {}, {}, aim.target};
        history = seatedHistory(aim.target, aim.target);
        shown = aim.target;
        result = JiggleFrameResult::Restarted;
    }
    if (view) view->shown = shown;

    // Look at the point shown, unless it is the bone's own position or lies straight along the
    // up hint; then turn about the bone's own axes.
    const Vector3 forward = shown - position;
    Quaternion look = Quaternion::identity();
    if (Quaternion::canLookAlong(forward, aim.up))
        look = place.parentRotation.inverse() * Quaternion::lookRotation(forward, aim.up);
    pose.localRotation = look * extraTurn;
    // Without squash and stretch no scale is written, so sizeFactor then has no effect.
    if (setup.squashAndStretch) {
        const float lag = (shown - aim.target).length();
        pose.localScale = squashAndStretchFactor(setup.boneAxis, lag, setup.frontStretch, setup.sideStretch) * setup.sizeFactor;
        pose.scaled = true;
    }
    return result;
}

JiggleFrameResult jiggleBoneFrame(Transform& bone, const JiggleBoneSetup& setup, Quaternion extraTurn, const StepPlan& plan,
                                  JiggleMotion& motion, JiggleHistory& history, bool reseatHistory, JiggleFrameView* view) {
    JiggleBonePose pose;
    const JiggleFrameResult result =
        runJiggleBone(gatherJiggleBone(bone), setup, extraTurn, plan, motion, history, reseatHistory, pose, view);
    scatterJiggleBone(bone, pose);
    return result;
}

void JiggleFetchList::add(const Transform& bone, const Transform* top) {
    // Climbs from the bone towards the root. For two bones under one parent, the first adds the
    // shared ancestors and the second adds only itself, then stops at the parent.
    for (const Transform* t = &bone; t && bones_ < kCapacity; t = t->parent()) {
        // A listed transform came with its ancestors.
        for (uint32_t i = 0; i < bones_; ++i)
            if (at_[i] == t) return;
        at_[bones_++] = t;
        if (t == top) return;
    }
}

void reportJiggleFrame(JiggleFrameResult result, bool& warned, const Component& who, const Transform& bone) {
    const char* problem = nullptr;
    switch (result) {
        case JiggleFrameResult::Posed: warned = false; return;
        case JiggleFrameResult::Restarted: problem = " left the finite numbers; its spring starts again at rest."; break;
        case JiggleFrameResult::Unreadable: problem = " has a pose that is not finite; its spring waits."; break;
        case JiggleFrameResult::BadSetting: problem = " has a setting that is not a finite number; it is left alone."; break;
    }
    // Only a Posed frame clears the flag, so a different problem that follows without one in
    // between is not logged.
    if (warned) return;
    warned = true;
    Log::warning(std::string(who.typeName()) + " on " + who.sceneObject().name() + ": " + bone.sceneObject().name() + problem);
}

}  // namespace kelo

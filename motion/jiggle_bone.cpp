#include "motion/jiggle_bone.h"

#include <cmath>
#include <string>

#include "platform/log.h"

namespace kelo {

JiggleAim aimJiggleBone(Transform& bone, Vector3 boneAxis, Vector3 upDirection, float targetDistance) {
    bone.setLocalRotation(Quaternion::identity());
    return {bone.position() + bone.transformDirection(boneAxis * targetDistance), bone.transformDirection(upDirection)};
}

void poseJiggleBone(Transform& bone, const JiggleAim& aim, Vector3 point, Vector3 extraRotation,
                    const JiggleStretch* stretch) {
    bone.lookAt(point, aim.up);
    bone.rotate(extraRotation);
    if (!stretch) return;
    const float lag = (point - aim.target).length();
    bone.setLocalScale(squashAndStretchFactor(stretch->boneAxis, lag, stretch->frontStretch, stretch->sideStretch) *
                       stretch->sizeFactor);
}

bool isFinite(const JiggleBoneSetup& s) {
    const float numbers[] = {s.targetDistance, s.spring.stiffness, s.spring.mass, s.spring.damping, s.spring.gravity,
                             s.frontStretch, s.sideStretch, s.sizeFactor};
    for (float n : numbers)
        if (!std::isfinite(n)) return false;
    return isFinite(s.boneAxis) && isFinite(s.upDirection) && isFinite(s.extraRotation);
}

JiggleFrameResult jiggleBoneFrame(Transform& bone, const JiggleBoneSetup& setup, const StepPlan& plan,
                                  JiggleMotion& motion, JiggleHistory& history, bool reseatHistory,
                                  JiggleFrameView* view) {
    if (!isFinite(setup)) return JiggleFrameResult::BadSetting;
    const JiggleAim aim = aimJiggleBone(bone, setup.boneAxis, setup.upDirection, setup.targetDistance);
    if (view) *view = {aim, aim.target};
    if (!isFinite(aim.target) || !isFinite(aim.up)) return JiggleFrameResult::Unreadable;
    if (reseatHistory) history = seatedHistory(aim.target, motion.dynamicPosition);
    Vector3 shown = advanceJiggleSpring(plan, setup.spring, aim.target, motion, history);
    JiggleFrameResult result = JiggleFrameResult::Posed;
    if (!isFinite(motion) || !isFinite(shown)) {
        motion = JiggleMotion{{}, {}, {}, aim.target};
        history = seatedHistory(aim.target, aim.target);
        shown = aim.target;
        result = JiggleFrameResult::Restarted;
    }
    if (view) view->shown = shown;
    const JiggleStretch stretch{setup.boneAxis, setup.frontStretch, setup.sideStretch, setup.sizeFactor};
    poseJiggleBone(bone, aim, shown, setup.extraRotation, setup.squashAndStretch ? &stretch : nullptr);
    return result;
}

void reportJiggleFrame(JiggleFrameResult result, bool& warned, const Component& who, std::string_view bone) {
    const char* problem = nullptr;
    switch (result) {
        case JiggleFrameResult::Posed: warned = false; return;
        case JiggleFrameResult::Restarted: problem = " left the finite numbers; its spring starts again at rest."; break;
        case JiggleFrameResult::Unreadable: problem = " has a pose that is not finite; its spring waits."; break;
        case JiggleFrameResult::BadSetting: problem = " has a setting that is not a finite number; it is left alone."; break;
    }
    if (warned) return;
    warned = true;
    Log::warning(std::string(who.typeName()) + " on " + who.sceneObject().name() + ": " + std::string(bone) + problem);
}

}  // namespace kelo

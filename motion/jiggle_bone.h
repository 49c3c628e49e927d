#pragma once
// Reading a jiggling bone before its spring steps and posing it afterwards; shared by the
// region controllers and the tuning component.

#include <string_view>

#include "motion/jiggle_spring.h"
#include "platform/scene.h"

namespace kelo {

// Where one bone's spring aims this frame, in world space.
struct JiggleAim {
    Vector3 target;  // targetDistance × boneAxis in front of the bone
    Vector3 up;      // the bone's up hint
};

// Resets the bone's rotation relative to its parent, so that it carries no rotation of its
// own, and returns its target point and up hint.
JiggleAim aimJiggleBone(Transform& bone, Vector3 boneAxis, Vector3 upDirection, float targetDistance);

// How a bone stretches with the lag of its dynamic point.
struct JiggleStretch {
    Vector3 boneAxis;
    float frontStretch = 0;
    float sideStretch = 0;
    float sizeFactor = 1;  // multiplies the whole scale
};

// Turns the bone to look at `point` with the aim's up hint, then by extraRotation (Euler
// degrees) about its own axes; with a stretch, sets its local scale from the distance between
// the point and the target. Without one the scale is left as it is.
void poseJiggleBone(Transform& bone, const JiggleAim& aim, Vector3 point, Vector3 extraRotation,
                    const JiggleStretch* stretch);

// Everything one bone's frame needs besides the state of its spring.
struct JiggleBoneSetup {
    Vector3 boneAxis;
    Vector3 upDirection;
    Vector3 extraRotation;
    float targetDistance = 2;
    JiggleSpring spring;
    bool squashAndStretch = true;
    float frontStretch = 0;
    float sideStretch = 0;
    float sizeFactor = 1;
};

enum class JiggleFrameResult {
    Posed,       // stepped and posed
    Restarted,   // the spring left the finite numbers; it starts again at rest on its target
    Unreadable,  // the bone's own pose is not finite: the spring was left alone
    BadSetting,  // a setting is not a finite number: neither the bone nor the spring was touched
};

// True when every number of the setup is finite.
bool isFinite(const JiggleBoneSetup& setup);

// What a frame aimed at and showed.
struct JiggleFrameView {
    JiggleAim aim;
    Vector3 shown;  // the point the bone looks at
};

// One frame of one bone: aims it, advances its spring by the plan and poses it. With
// reseatHistory the fixed rate's history starts afresh from the current dynamic point.
JiggleFrameResult jiggleBoneFrame(Transform& bone, const JiggleBoneSetup& setup, const StepPlan& plan,
                                  JiggleMotion& motion, JiggleHistory& history, bool reseatHistory,
                                  JiggleFrameView* view = nullptr);

// Logs at warning level what a frame found wrong with a bone ("<type> on <object>: <bone> ..."),
// once until a frame poses the bone soundly again; `warned` is the caller's flag for that bone.
// Allocates only when it logs.
void reportJiggleFrame(JiggleFrameResult result, bool& warned, const Component& who, std::string_view bone);

}  // namespace kelo

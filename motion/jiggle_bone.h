#pragma once
// One jiggling bone's frame, shared by the region controllers and the tuning component, written
// as gather, run and scatter: the few scene values the bone needs are read once (its parent's
// world pose and its own local position), a pure function steps its spring and works out its
// pose on plain values, and the pose is written back once. A crowd-scale kernel runs the same
// function over flat arrays.

#include "motion/jiggle_spring.h"
#include "platform/scene.h"

namespace kelo {

// Where one bone's spring aims this frame, in world space.
struct JiggleAim {
    Vector3 target;  // targetDistance × boneAxis in front of the bone
    Vector3 up;      // the bone's up hint
};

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

// True when every number of the setup is finite.
bool isFinite(const JiggleBoneSetup& setup);

// What a bone's frame reads of the scene, gathered before the step: its parent's world pose
// (the identity for a bone without a parent) and its own local position.
struct JiggleBonePlace {
    Affine parentWorld;
    Quaternion parentRotation = Quaternion::identity();
    Vector3 localPosition;
};
JiggleBonePlace gatherJiggleBone(const Transform& bone);

// What a bone's frame writes back: its local rotation and, with squash and stretch, its local
// scale. Nothing is written when `turned` is false.
struct JiggleBonePose {
    Quaternion localRotation = Quaternion::identity();
    Vector3 localScale = Vector3::one();
    bool turned = false;
    bool scaled = false;
};
// Writes the pose to the bone with one mark of its subtree.
void scatterJiggleBone(Transform& bone, const JiggleBonePose& pose);

enum class JiggleFrameResult {
    Posed,       // stepped and posed
    Restarted,   // the spring left the finite numbers; it starts again at rest on its target
    Unreadable,  // the bone's own pose is not finite: the spring was left alone
    BadSetting,  // a setting is not a finite number: neither the bone nor the spring was touched
};

// What a frame aimed at and showed.
struct JiggleFrameView {
    JiggleAim aim;
    Vector3 shown;  // the point the bone looks at
};

// One frame of one bone on plain values. The bone carries no rotation of its own while it aims:
// its target point lies targetDistance along boneAxis turned by the parent, its up hint is
// upDirection turned the same way. The spring advances by the plan (with reseatHistory the fixed
// rate's history starts afresh from the current dynamic point); the bone then looks at the point
// shown, with the up hint (keeping no turn of its own when the point is its own position or lies
// straight along the hint), is turned by extraTurn about its own axes and, with squash and
// stretch, scaled by its stretch for the lag times the size factor. An unreadable bone is left
// without a turn of its own; a bad setting leaves the pose unwritten.
JiggleFrameResult runJiggleBone(const JiggleBonePlace& place, const JiggleBoneSetup& setup, Quaternion extraTurn,
                                const StepPlan& plan, JiggleMotion& motion, JiggleHistory& history, bool reseatHistory,
                                JiggleBonePose& pose, JiggleFrameView* view = nullptr);

// Gather, run and scatter for one bone whose setup has the corrective turn `extraTurn`.
JiggleFrameResult jiggleBoneFrame(Transform& bone, const JiggleBoneSetup& setup, Quaternion extraTurn, const StepPlan& plan,
                                  JiggleMotion& motion, JiggleHistory& history, bool reseatHistory,
                                  JiggleFrameView* view = nullptr);

// A setup's corrective turn (its extraRotation, Euler degrees, as a quaternion), worked out again
// only when the setting changes.
class ExtraTurnCache {
public:
    Quaternion of(Vector3 extraRotation) {
        if (!(extraRotation == degrees_)) {
            degrees_ = extraRotation;
            turn_ = Quaternion::euler(extraRotation);
        }
        return turn_;
    }

private:
    Vector3 degrees_;
    Quaternion turn_ = Quaternion::identity();
};

// Logs at warning level what a frame found wrong with a bone ("<type> on <object>: <bone> ..."),
// once until a frame poses the bone soundly again; `warned` is the caller's flag for that bone.
// Reads the bone's name and allocates only when it logs.
void reportJiggleFrame(JiggleFrameResult result, bool& warned, const Component& who, const Transform& bone);

}  // namespace kelo

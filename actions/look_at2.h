#pragma once
// Turns a scene object so that its forward axis points at a target: another object, a world
// position, or a position in the target object's own (scaled and rotated) space. It can keep
// the object upright about the world vertical or about its own local vertical axis. Turns once
// on entering its state and, unless everyFrame is off, again after animation every frame.

#include "platform/fsm/action.h"
#include "platform/scene.h"

namespace kelo {

class LookAt2 final : public FsmStateAction {
    KELO_FSM_ACTION(LookAt2)
public:
    FsmOwnerDefault gameObject;  // the object to turn (required)
    FsmGameObject targetObject;  // the object to look at
    FsmVector3 targetPosition;   // world point, or local offset from targetObject when one is given
    FsmVector3 upVector;         // up hint; none means the world up axis
    FsmBool keepVertical;        // don't rotate vertically
    FsmBool constraintLocally;   // with keepVertical: about the local vertical axis, not the world's
    FsmBool debug;               // draw debug lines toward the target
    FsmColor debugLineColor;
    bool everyFrame = true;      // repeat every frame

    // --- working state, recomputed by every look-at ---
    Ref<SceneObject> go;
    Ref<SceneObject> goTarget;
    Vector3 lookAtPos;
    Vector3 upVectorValue;

    const FsmActionInfo& info() const override;
    void visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) override;
    void reset() override;
    void onPreprocess() override;
    void onEnter() override;
    void onAfterAnimation() override;

    // Fills go, goTarget, lookAtPos and upVectorValue; true when there is an object to turn and a
    // target (a target point or up vector that is NaN or infinite counts as none). With both
    // keepVertical and constraintLocally on it also makes the turn.
    bool UpdateLookAtPosition();

private:
    void DoLookAt();
};

}  // namespace kelo

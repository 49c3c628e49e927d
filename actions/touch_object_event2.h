#pragma once
// Sends an event when a screen touch lies on a scene object: one event per touch phase (began,
// moved, stationary, ended, cancelled). Picks through the main camera with a ray cast against
// the target's own layer only, optionally for one finger, and stores the finger, the world hit
// point and the surface normal. At most one event per frame: the first touch in the list that
// hits the target decides.

#include "platform/fsm/action.h"

namespace kelo {

class TouchObjectEvent2 final : public FsmStateAction {
    KELO_FSM_ACTION(TouchObjectEvent2)
public:
    FsmOwnerDefault gameObject;  // the object to detect touches on (required)
    FsmFloat pickDistance;       // how far from the camera the object is pickable (required)
    FsmInt fingerId;             // only this finger, or none for every finger
    FsmEvent touchBegan;
    FsmEvent touchMoved;
    FsmEvent touchStationary;
    FsmEvent touchEnded;
    FsmEvent touchCanceled;
    FsmInt storeFingerId;        // output variable
    FsmVector3 storeHitPoint;    // output variable: world position of the touch on the object
    FsmVector3 storeHitNormal;   // output variable: surface normal there

    const FsmActionInfo& info() const override;
    void visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) override;
    void reset() override;
    void onUpdate() override;
};

}  // namespace kelo

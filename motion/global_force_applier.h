#pragma once
// Pushes a physics body opposite to the movement of a tracked transform, so that loose
// physical parts react to the character's motion.

#include "platform/physics.h"

namespace kelo {

// Every frame: F = (position last frame − position now) × ForceMultiplier, applied to the body
// as a continuous force when longer than MinGlobalForce, shortened to MaxGlobalForce. There is
// no time in it: the force follows the displacement per frame, not the speed.
class KeloGlobalForceApplier final : public Component {
    KELO_COMPONENT(KeloGlobalForceApplier)
public:
    float MinGlobalForce = 0.1f;     // forces of this length or less are not applied
    float MaxGlobalForce = 1;        // applied forces are at most this long
    float ForceMultiplier = 100;     // turns the tracker's displacement into a force
    bool ApplyGlobalForces = true;   // master switch
    Ref<Transform> MovementTracker;  // the transform whose movement is followed
    Ref<PhysicsBody> AttachedRigidBody;  // the body that is pushed; must be set with the tracker
    Vector3 parentPosLastFrame;      // the tracker's world position at the end of the last frame

protected:
    void onUpdate() override;

private:
    bool warned_ = false;
};

}  // namespace kelo

/*
 * Turns the tracker's displacement since the stored position into an opposing force on the body,
 * then stores the new position.
 */
#include "motion/global_force_applier.h"

#include "platform/log.h"

namespace kelo {

void KeloGlobalForceApplier::onUpdate() {
    Transform* tracker = MovementTracker.get();
    if (!tracker || !ApplyGlobalForces) return;
    const Vector3 p = tracker->position();
    if (!isFinite(p)) {
        // Kept out of parentPosLastFrame, which would otherwise stay not-a-number for good.
        if (!warned_) Log::warning("KeloGlobalForceApplier on " + sceneObject().name() + ": the tracker's position is not finite.");
        warned_ = true;
        return;
    }
    warned_ = false;
    const Vector3 force = (parentPosLastFrame - p) * ForceMultiplier;
    // With the defaults, a move of 0.005 gives a force of length 0.5, applied whole; 0.02 gives 2,
    // shortened to 1.
    if (force.length() > MinGlobalForce) AttachedRigidBody->addForce(clampLength(force, MaxGlobalForce));
    parentPosLastFrame = tracker->position();
}

}  // namespace kelo

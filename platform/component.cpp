/*
 * Moves a component between live and not live, and manages its routines and its removal. A change
 * of the enabled flag goes through refreshLive, which compares the wanted state with live_ and
 * calls onEnabled or onDisabled only for a difference; ceasing to be live also ends the routines.
 * Callbacks run inside guarded, so an error is logged and ends that callback alone. Destruction is
 * only queued in the world here.
 */
#include "platform/component.h"

#include "platform/scene.h"
#include "platform/world.h"

namespace kelo {

// --- Component ----------------------------------------------------------------------------

// What the frame reaches of every component fits its first line; the kinds that keep their own
// hot data on the lines after it (transforms, sway bones) count on that.
static_assert(sizeof(Component) <= 64);

Component::~Component() = default;

uint8_t Component::framePhases() const { return detail::kEveryPhase | detail::kFetchesAhead | detail::kFetchesNear; }

// The world and transform are copied from the owner at this moment, so the owner must have both
// set beforehand.
void Component::attachTo(SceneObject& owner) {
    owner_ = &owner;
    world_ = owner.world_;
    transform_ = owner.transform_;
}

std::vector<Component::RunningRoutine>& Component::routines() {
    if (!routines_) routines_ = std::make_unique<std::vector<RunningRoutine>>();
    return *routines_;
}

void Component::setEnabled(bool enabled) {
    if (!hasEnabledFlag() || enabled_ == enabled) return;
    enabled_ = enabled;
    refreshLive();
}

void Component::refreshLive() {
    if (owner_->activeInHierarchy_ && !created_) {
        // Set before the call, so that a setEnabled inside onCreated, which comes back here, does
        // not create twice.
        created_ = true;
        guarded([&] { onCreated(); });
    }
    // Worked out after onCreated, which may have changed enabled_.
    bool nowLive = owner_->activeInHierarchy_ && enabled_;
    if (nowLive == live_) return;
    live_ = nowLive;
    if (nowLive) {
        guarded([&] { onEnabled(); });
    } else {
        guarded([&] { onDisabled(); });
        stopAllRoutines();
    }
}

void Component::startRoutine(Routine routine) {
    // A routine that ended before its first wait is not stored; its error, if any, is rethrown
    // inside guarded to be logged.
    if (routine.done()) {
        if (routine.handle_ && routine.handle_.promise().error)
            guarded([&] { std::rethrow_exception(routine.handle_.promise().error); });
        return;
    }
    routines().push_back({std::move(routine), world().nextFrameIndex()});
    world().noteRoutines(*this);
}

void Component::stopAllRoutines() {
    // Clearing the list destroys the routines in it, which must not happen to one that is still
    // executing.
    if (!resumingRoutine_) {
        clearRoutines();
        return;
    }
    // One of these routines is running right now: it is ended once it has suspended.
    for (RunningRoutine& r : routines()) r.cancelled = true;
}

void Component::destroy() {
    // A second call queues nothing, and an object's transform cannot be destroyed on its own.
    if (destroyQueued_ || this == owner_->transform_) return;
    destroyQueued_ = true;
    world().destroyComponents_.push_back(handle());
}

// --- Callbacks ------------------------------------------------------------------------------

void Callbacks::triggerEnter(Component& c, SceneObject& other) { guarded([&] { c.onTriggerEnter(other); }); }
void Callbacks::triggerExit(Component& c, SceneObject& other) { guarded([&] { c.onTriggerExit(other); }); }
void Callbacks::collisionBegin(Component& c, SceneObject& other) { guarded([&] { c.onCollisionBegin(other); }); }
void Callbacks::pointerEnter(Component& c, const PointerEvent& e) { guarded([&] { c.onPointerEnter(e); }); }
void Callbacks::pointerExit(Component& c, const PointerEvent& e) { guarded([&] { c.onPointerExit(e); }); }
void Callbacks::pointerClick(Component& c, const PointerEvent& e) { guarded([&] { c.onPointerClick(e); }); }
void Callbacks::pointerUp(Component& c, const PointerEvent& e) { guarded([&] { c.onPointerUp(e); }); }
void Callbacks::pointerDrag(Component& c, const PointerEvent& e) { guarded([&] { c.onPointerDrag(e); }); }
void Callbacks::colliderDrag(Component& c) { guarded([&] { c.onColliderDrag(); }); }
void Callbacks::drawGizmos(Component& c) { guarded([&] { c.onDrawGizmos(); }); }
void Callbacks::drawGizmosSelected(Component& c) { guarded([&] { c.onDrawGizmosSelected(); }); }

}  // namespace kelo

#pragma once
// Simple locomotion and floating: an avatar's animator fed from the two movement axes, and an
// object kept from sinking below the water.

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/scene.h"

namespace kelo {

// Feeds the animator on the same object: "Speed" is the squared stick deflection and
// "Direction" the damped horizontal axis. The animator reads these in its controller.
class Locomotion final : public Component {
    KELO_COMPONENT(Locomotion)
public:
    float DirectionDampTime = 0.25f;  // seconds of damping for "Direction"

protected:
    Ref<Animator> animator;  // found on the same object at start, or later

    // Finds the animator and, when it has more than one layer, gives layer 1 full weight.
    void onStart() override;
    // Looks for the animator again while there is none; otherwise sets "Speed" and "Direction".
    void onUpdate() override;
    // In development builds, logs the other collider's object name, ":" and this object's name.
    void onCollisionBegin(SceneObject& other) override;
    // The animator as last found, ahead of the update.
    void fetchAhead() const noexcept override { prefetchLines(found_.last(), 2); }

private:
    HeldTarget found_;  // the animator behind `animator`
};

// Lifts its object to the water surface whenever it is below it; objects above the water are
// left alone.
class WaterFloat final : public Component {
    KELO_COMPONENT(WaterFloat)
public:
    float WaterHeight = 15.5f;  // world height of the water surface

protected:
    void onUpdate() override;
    // The object's transform, ahead of the update.
    void fetchAhead() const noexcept override { Transform::prefetchAt(&transform()); }
};

}  // namespace kelo

#pragma once
// Moves the demo's player the way its walk animation would: forward at the animator's "Speed",
// turning with its "Direction", bobbing and rolling a little with every step, and jumping on
// request. The headless animator poses no bones, so this stands in for the animation's root
// motion; it runs every frame and allocates nothing.

#include "platform/animator.h"
#include "platform/component.h"

namespace kelo::demo {

class ScriptedWalk final : public Component {
    KELO_COMPONENT(ScriptedWalk)
public:
    Ref<Animator> animator;     // the player's animator; set by the scene
    float walkSpeed = 1.3f;     // metres per second at "Speed" 1
    float turnRate = 60;        // degrees per second at "Direction" 1
    float stepLength = 0.65f;   // metres per step
    float bobHeight = 0.035f;   // metres the body rises between steps
    float rollAngle = 3;        // degrees the body rolls toward the standing foot
    float jumpSpeed = 3.2f;     // metres per second upward when a jump starts
    float gravity = 9.81f;      // metres per second squared

    // Starts a jump unless one is under way.
    void jump();
    bool jumping() const { return jumpHeight_ > 0 || jumpVelocity_ > 0; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    float heading_ = 0;      // degrees about +y
    float stepPhase_ = 0;    // radians; a full turn is two steps
    float jumpHeight_ = 0;   // metres above the ground
    float jumpVelocity_ = 0; // metres per second
    float groundY_ = 0;
};

}  // namespace kelo::demo

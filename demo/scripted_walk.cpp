/*
 * Turns the animator's speed and direction into a position and rotation each frame. Heading, step
 * phase and jump state carry over between updates. onStart supplies the ground height and first
 * heading they build on.
 */
#include "demo/scripted_walk.h"

#include <cmath>

#include "platform/scene.h"
#include "platform/world.h"

namespace kelo::demo {

void ScriptedWalk::jump() {
    if (!jumping()) jumpVelocity_ = jumpSpeed;
}

void ScriptedWalk::onStart() {
    groundY_ = transform().position().y;
    heading_ = transform().eulerAngles().y;
}

void ScriptedWalk::onUpdate() {
    const float dt = world().deltaTime();
    const float speed = animator ? std::fmin(animator->getFloat("Speed"), 1.0f) : 0.0f;
    const float direction = animator ? animator->getFloat("Direction") : 0.0f;

    heading_ += direction * turnRate * speed * dt;
    const Quaternion facing = Quaternion::euler(0, heading_, 0);
    const float distance = speed * walkSpeed * dt;
    // Half a turn per step: 0.65 m at the default stepLength adds pi. Wrapping at two pi keeps the
    // float small without changing the sine or cosine.
    stepPhase_ = std::fmod(stepPhase_ + kPi * distance / stepLength, 2 * kPi);

    if (jumping()) {
        jumpVelocity_ -= gravity * dt;
        jumpHeight_ += jumpVelocity_ * dt;
        if (jumpHeight_ <= 0) jumpHeight_ = jumpVelocity_ = 0;
    }
    // The body is lowest as a foot lands and highest as it passes the other leg.
    const float bob = speed > 0 ? bobHeight * std::fabs(std::sin(stepPhase_)) : 0.0f;
    const float roll = speed > 0 ? rollAngle * std::cos(stepPhase_) : 0.0f;

    Vector3 position = transform().position() + facing * Vector3::forward() * distance;
    // Height is rebuilt from the starting ground, so bob does not accumulate.
    position.y = groundY_ + bob + jumpHeight_;
    transform().setPosition(position);
    transform().setRotation(facing * Quaternion::euler(0, 0, roll));
}

}  // namespace kelo::demo

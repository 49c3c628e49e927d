/*
 * Turns the camera toward its target and steps it along the ground by scroll input. Both callbacks
 * first ask targetPosition for a usable point and leave the camera alone when it returns false.
 */
#include "camera/camera_track.h"

#include <cmath>

#include "platform/world.h"

namespace kelo {

bool CameraTrack::targetPosition(Vector3& position) {
    if (!target) {
        faults_.targetLost(*this, target);
        return false;
    }
    position = target->position();
    if (!isFinite(position) || !isFinite(transform().position())) {
        faults_.unsound(*this, "the target or the camera is at no finite place");
        return false;
    }
    faults_.sound();
    return true;
}

void CameraTrack::onUpdate() {
    const float scroll = world().input().axis("Mouse ScrollWheel");
    Vector3 t;
    if (scroll == 0 || !targetPosition(t)) return;
    const Vector3 c = transform().position();
    // With the camera at x 0 and the target at x 20, the step is 2.
    const float a = (t.x - c.x) / 10;
    const float b = (t.z - c.z) / 10;
    if (scroll < 0) transform().setPosition({c.x + a, c.y, c.z + b});
    if (scroll > 0) transform().setPosition({c.x - a, c.y, c.z - b});
}

void CameraTrack::onAfterAnimation() {
    Vector3 t;
    if (!targetPosition(t)) return;
    const Vector3 p = transform().inverseTransformPoint(t);
    // In camera space a target straight ahead gives 0 degrees and one directly to the right gives
    // 90.
    const float yaw = std::atan2(p.x, p.z) * kDegreesPerRadian;
    if (std::isfinite(yaw)) transform().rotateAboutWorldAxis(Vector3::up(), yaw);
}

}  // namespace kelo

#pragma once
// The follow camera: keeps the camera turned toward its target and moves it toward or away
// from the target with the scroll wheel, a tenth of the horizontal distance per scroll frame,
// never changing its height. A destroyed target, or one at no finite place, leaves the camera
// where it is, logged once.

#include "camera/camera_faults.h"
#include "platform/component.h"
#include "platform/scene.h"

namespace kelo {

class CameraTrack final : public Component {
    KELO_COMPONENT(CameraTrack)
public:
    Ref<Transform> target;  // the object to face and approach; set in the scene

protected:
    // The scroll step: scroll down closes a tenth of the horizontal way to the target, scroll
    // up backs off by a tenth. The approach slows geometrically and never reaches the target.
    void onUpdate() override;
    // Turns the camera about the world up axis to face the target horizontally.
    void onAfterAnimation() override;

private:
    // The target's position, or false (logged once) when it is gone or not at a finite place.
    bool targetPosition(Vector3& position);

    CameraFaults faults_;
};

}  // namespace kelo

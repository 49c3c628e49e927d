#pragma once
// The orbit camera: orbits, zooms and aims the camera it sits on around an avatar, at one of
// eighteen human bones (the head by default), so the view follows that body part as the avatar
// animates. A held mouse button or a one-finger drag orbits; the scroll wheel or a two-finger
// pinch zooms. SwitchTarget glides the camera over several frames to the orbit pose around a
// new avatar.
//
// The camera moves after animation, so it sees the animated bones. A frame's input and the
// camera's configuration are worked through on copies of the yaw, pitch and distance; only a
// finite result is kept. Input that would give a NaN or infinite pose, or a distance range that
// holds no distance in front of the aim point, leaves the camera at its last sound pose and is
// logged once, until a sound frame follows. Allocates nothing per frame.

#include <array>
#include <string_view>

#include "camera/camera_faults.h"
#include "platform/avatar/avatar_data.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace kelo {

// A pose the orbit works out: a position and a rotation. A new one holds the zero vector and
// the all-zero quaternion (0, 0, 0, 0), not the identity.
struct TempTransform {
    Vector3 position;
    Quaternion rotation;
};

class MouseOrbitImproved final : public Component {
    KELO_COMPONENT(MouseOrbitImproved)
public:
    // Where the scene editor lists the component.
    static constexpr std::string_view kMenuPath = "Camera-Control/Mouse Orbit with zoom";
    static constexpr std::string_view kPinchToZoomHelp =
        "use this to enable the user to pinch to zoom the camera on touchscreen devices";

    // The mouse button held for mouse orbiting, as the input's button number.
    enum class mouseBtnOpts : int { Left = 0, Right = 1, Middle = 2 };
    // The human bone aimed at; the same order as targetStrings. A negative value aims at the
    // target object itself.
    enum class targetOpts : int {
        Head = 0, Chest, Spine, Hips, LeftFoot, LeftHand, LeftLowerArm, LeftLowerLeg, LeftShoulder,
        LeftUpperArm, LeftUpperLeg, RightFoot, RightHand, RightLowerArm, RightLowerLeg, RightShoulder,
        RightUpperArm, RightUpperLeg,
    };
    // Human bone names by targetOpts.
    static constexpr std::array<std::string_view, 18> targetStrings = {
        "Head",         "Chest",        "Spine",         "Hips",          "LeftFoot",      "LeftHand",
        "LeftLowerArm", "LeftLowerLeg", "LeftShoulder",  "LeftUpperArm",  "LeftUpperLeg",  "RightFoot",
        "RightHand",    "RightLowerArm", "RightLowerLeg", "RightShoulder", "RightUpperArm", "RightUpperLeg",
    };

    mouseBtnOpts mouseButtonToUse = mouseBtnOpts::Right;
    Ref<Transform> target;       // the avatar's root object; none until set or switched to
    float distance = 5;          // from the aim point, world units
    float xSpeed = 120;          // horizontal orbit speed factor
    float ySpeed = 120;          // vertical orbit speed factor
    float scrollrate = 3;        // scroll-wheel zoom rate; also scales pinch zoom
    float yMinLimit = -20;       // lowest pitch, degrees
    float yMaxLimit = 80;        // highest pitch, degrees
    float distanceMin = 0.5f;    // zoom lower limit, world units
    float distanceMax = 15;      // zoom upper limit, world units
    Vector3 Offset;              // world-space offset added to the aim point
    bool AlwaysOn = false;       // orbit and zoom even while the pointer is over, or a control is selected in, the UI
    float ZoomSensitivity = 1;   // pinch zoom factor
    bool pinchToZoom = true;     // see kPinchToZoomHelp
    bool Clip = false;           // pull the camera in when geometry lies between aim point and camera
    targetOpts TargetBone = targetOpts::Head;

    // --- state the camera keeps (not configured) ------------------------------------------
    Ref<AvatarData> keloData;    // the avatar data found on the last aimed-at object, if any
    Ref<PhysicsBody> _rigidbody; // the camera object's own body, if it has one
    bool switchingTarget = false;
    float smoothing = 7;         // switch speed factor
    float defaultx = 0, defaulty = 0, defaultdistance = 0;  // captured at start, restored by Reset
    float x = 0;                 // yaw, degrees about the world up axis
    float y = 0;                 // pitch, degrees

    // Back to the yaw, pitch and distance captured at start; the camera moves there with the
    // next frame's update. Works while switching too.
    void Reset();
    // Glides the camera to the orbit pose around `_dstTarget`, then orbits it. Ends any switch
    // already running where it stands, and clears `target` until the camera arrives (within
    // 0.01 units). A destination that is none, or that is destroyed on the way, ends the switch
    // where the camera stands, orbiting nothing.
    void SwitchTarget(Ref<Transform> _dstTarget);

    // Wraps an angle by whole turns into [-360, 360], then clamps it to [min, max]. Angles
    // already inside [-360, 360] are not wrapped: 350 clamps to max, not to -10.
    static float ClampAngle(float angle, float min, float max);

protected:
    // Captures the starting yaw, pitch and distance, and stops physics turning the camera.
    void onStart() override;
    // A switch that disabling the camera cut short goes on from where the camera stands.
    void onEnabled() override;
    // Orbits the target, unless a switch is under way.
    void onAfterAnimation() override;

private:
    // The aim point: the target bone of the destination (or of `target`) when it has one,
    // else the object itself, plus Offset.
    Vector3 GetTarget(const Ref<Transform>& dstTarget);
    // Applies the frame's input and returns the orbit pose; without a destination it also
    // places the camera. Returns false, leaving the camera, yaw, pitch and distance as they
    // were, when the pose would not be sound.
    bool UpdatePos(const Ref<Transform>& dstTarget, TempTransform& pose);
    Routine switchTo(Ref<Transform> destination);

    CameraFaults faults_;
    Ref<Transform> switchDestination_;  // where the switch under way goes
    int pinchFingers_[2] = {-1, -1};  // finger ids of the pinch under way, -1 when none
    bool pinchOverUI_ = false;        // that pinch began over the UI
};

}  // namespace kelo

#pragma once
// Cameras and the main camera.
//
// A camera looks along its object's forward (+z) axis with +y up. A perspective camera has a
// vertical field of view; an orthographic one shows orthographicSize world units from the
// centre of the view to its top edge. Screen points are pixels with (0, 0) at the bottom-left
// corner and (pixelWidth, pixelHeight) at the top-right; the camera's pixel size is the
// screen's.

#include "platform/scene.h"

namespace kelo {

class World;

class Camera final : public Component {
    KELO_COMPONENT(Camera)
public:
    static constexpr std::string_view kMainCameraTag = "MainCamera";

    float fieldOfView = 60;       // vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5;   // half the view height in world units; 0.001 is legal
    float nearClipPlane = 0.3f;   // world units
    float farClipPlane = 1000;    // world units

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // The ray through a screen point (pixels; the depth is ignored), starting at the camera's
    // position (perspective) or at the point's place in the camera's plane (orthographic).
    Ray screenPointToRay(Vector3 screenPoint) const;

    // The first live camera, in the order cameras became live, whose object is tagged
    // "MainCamera"; null when there is none.
    static Camera* main(const World& world);

protected:
    void onEnabled() override;
    void onDisabled() override;
};

}  // namespace kelo

#pragma once
// The minimap camera: an orthographic camera held at a fixed height over its target after
// animation, optionally turned with the target's heading, and zoomed in fixed steps (levels)
// from keys or UI buttons. Level 1 is the widest view; each level closer takes
// zoomLevelMagnitute off the orthographic size.
//
// The size is never left at 0 or below (it becomes 0.001). A level range with its lowest level
// above its highest, a size that would not be finite, or a target at no finite place leaves the
// camera as it is, logged once. Allocates nothing per frame.

#include <string_view>

#include "camera/camera_faults.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/scene.h"

namespace kelo {

class PlotviewCameraController final : public Component {
    KELO_COMPONENT(PlotviewCameraController)
public:
    // The range the scene editor offers for the three level fields.
    static constexpr int kZoomLevelEditorMin = 1;
    static constexpr int kZoomLevelEditorMax = 10;
    // The smallest orthographic size; a zoom that would reach 0 or below stops here.
    static constexpr float kSmallestSize = 0.001f;

    Ref<Transform> target;          // the object to follow
    Vector3 offset;                 // added to the target's x and z; its y is the camera's height
    bool followRotation = false;    // turn the camera's heading with the target's
    int ZoomInKey = 0;              // key code that zooms in; 0 is none
    int ZoomOutKey = 0;             // key code that zooms out; 0 is none
    int minZoomLevel = 1;           // lowest level (widest view)
    int maxZoomLevel = 3;           // highest level (closest view)
    int startingZoomLevel = 2;      // level at start
    float zoomLevelMagnitute = 15;  // world units of orthographic half-height per level
    Ref<Camera> miniMapCamera;      // the camera on this object, found at start
    int currentZoomLevel = 2;

    // One level closer: the size shrinks by zoomLevelMagnitute. Nothing at maxZoomLevel.
    void ZoomIn();
    // One level wider: the size grows by zoomLevelMagnitute. Nothing at minZoomLevel.
    void ZoomOut();

protected:
    // The minimap needs a camera on its object: one is added when there is none.
    void onCreated() override;
    // Chooses the starting level, finds the camera and sizes it. A starting level outside the
    // range falls back to the ceiling of half the range's width, brought inside the range.
    void onStart() override;
    // Follows the target, then reads the zoom keys.
    void onAfterAnimation() override;

private:
    // False, logged once, when the level range is upside down.
    bool levelsSound();
    // Writes a new orthographic size: 0 or below becomes kSmallestSize; a size that is not
    // finite is refused (logged once) and returns false.
    bool setSize(float size);

    CameraFaults faults_;
};

}  // namespace kelo

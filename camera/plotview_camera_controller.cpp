/*
 * Follows a target with an orthographic camera and steps its zoom. Creation makes sure a camera
 * exists, start picks the level and size, and after animation the position is followed before the
 * zoom keys are read. Level and size move together: a zoom method changes the level only once
 * setSize has accepted the new size. Start has to run before any zoom, because it finds the camera
 * whose size they change.
 */
#include "camera/plotview_camera_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace kelo {

void PlotviewCameraController::onCreated() {
    if (!sceneObject().getComponent<Camera>()) sceneObject().addComponent<Camera>();
}

void PlotviewCameraController::onStart() {
    const bool sound = levelsSound();
    // With levels 1 to 3 and a start of 7, half the width is 1, so level 1 is used; levels 4 to 6
    // also give 1, which the clamp raises to 4.
    if (sound && (startingZoomLevel > maxZoomLevel || startingZoomLevel < minZoomLevel))
        currentZoomLevel = std::clamp(ceilToInt(float(maxZoomLevel - minZoomLevel) * 0.5f), minZoomLevel, maxZoomLevel);
    else
        currentZoomLevel = startingZoomLevel;
    miniMapCamera = sceneObject().getComponent<Camera>();
    // With 15 per level and a highest level of 3, level 3 gives size 15 and level 1 gives 45.
    if (sound) setSize(zoomLevelMagnitute * float(maxZoomLevel - currentZoomLevel + 1));
}

void PlotviewCameraController::onAfterAnimation() {
    if (target) {
        const Vector3 t = target->position();
        const Vector3 position{t.x + offset.x, offset.y, t.z + offset.z};
        const float heading = target->eulerAngles().y;
        if (isFinite(position) && std::isfinite(heading)) {
            transform().setPosition(position);
            if (followRotation) {
                // Only the heading is replaced; the camera's own x and z angles are written back.
                const Vector3 own = transform().eulerAngles();
                transform().setEulerAngles({own.x, heading, own.z});
            }
        } else {
            faults_.unsound(*this, "the target or the offset is at no finite place");
        }
    } else {
        faults_.targetLost(*this, target);
    }
    const Input& input = world().input();
    if (input.keyDown(ZoomInKey)) ZoomIn();
    if (input.keyDown(ZoomOutKey)) ZoomOut();
}

void PlotviewCameraController::ZoomIn() {
    if (!levelsSound() || currentZoomLevel >= maxZoomLevel) return;
    if (setSize(miniMapCamera->orthographicSize - zoomLevelMagnitute)) ++currentZoomLevel;
}

void PlotviewCameraController::ZoomOut() {
    if (!levelsSound() || currentZoomLevel <= minZoomLevel) return;
    if (setSize(miniMapCamera->orthographicSize + zoomLevelMagnitute)) --currentZoomLevel;
}

bool PlotviewCameraController::levelsSound() {
    if (minZoomLevel <= maxZoomLevel) return true;
    faults_.unsound(*this, "minZoomLevel is above maxZoomLevel");
    return false;
}

bool PlotviewCameraController::setSize(float size) {
    if (!std::isfinite(size)) {
        faults_.unsound(*this, "the zoom gives no finite orthographic size");
        return false;
    }
    miniMapCamera->orthographicSize = size > 0 ? size : kSmallestSize;
    return true;
}

}  // namespace kelo

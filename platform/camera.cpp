/*
 * Maps screen points to world rays and finds a world's main camera. Enabled cameras sit in one
 * list shared by all worlds and leave it when disabled. The main-camera lookup scans it in order,
 * so among several matches the longest enabled wins.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/screen.h"

namespace kelo {
namespace {

std::vector<Ref<Camera>>& liveCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}

}  // namespace

int Camera::pixelWidth() const { return screen().width; }
int Camera::pixelHeight() const { return screen().height; }
float Camera::aspect() const { return pixelHeight() > 0 ? float(pixelWidth()) / float(pixelHeight()) : 1.0f; }

Ray Camera::screenPointToRay(Vector3 screenPoint) const {
    float w = float(std::max(pixelWidth(), 1)), h = float(std::max(pixelHeight(), 1));
    // -1 .. 1 across the view.
    float nx = screenPoint.x / w * 2.0f - 1.0f;
    // On an 800 by 600 screen, point (600, 300) gives nx 0.5 and ny 0.
    float ny = screenPoint.y / h * 2.0f - 1.0f;
    const Transform& t = transform();
    if (orthographic) {
        Vector3 offset = t.right() * (nx * orthographicSize * aspect()) + t.up() * (ny * orthographicSize);
        return Ray{t.position() + offset, t.forward()};
    }
    float tanHalf = std::tan(fieldOfView * 0.5f * kRadiansPerDegree);
    // At depth 1 the view's half height is tanHalf, so fieldOfView is the vertical angle in
    // degrees.
    Vector3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
    return Ray{t.position(), t.transformDirection(local).normalized()};
}

Camera* Camera::main(const World& world) {
    for (const Ref<Camera>& ref : liveCameras()) {
        Camera* c = ref.get();
        if (c && c->isLive() && &c->world() == &world && c->sceneObject().compareTag(kMainCameraTag)) return c;
    }
    return nullptr;
}

void Camera::onEnabled() {
    auto& cameras = liveCameras();
    // References that no longer resolve are swept out before each addition, so they cannot pile
    // up.
    std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
    cameras.push_back(Ref<Camera>(this));
}

void Camera::onDisabled() { std::erase(liveCameras(), Ref<Camera>(this)); }

}  // namespace kelo

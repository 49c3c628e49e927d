/*
 * Checks how a world's main camera is chosen and how a screen point becomes a ray in perspective
 * and orthographic views. The ray tests set the shared screen's size and the camera's lens first,
 * since both shape the result, then compare origin and direction with vectors worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera.h"
#include "platform/screen.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

class CameraTest : public ::testing::Test {
protected:
    // The screen is reached through a global function and outlives each test's world, so a size
    // set by one test would otherwise carry into the next.
    void SetUp() override { screen() = Screen{}; }
    Camera& cameraOn(const char* name, const char* tag) {
        SceneObject& o = world.createObject(name);
        o.setTag(tag);
        return o.addComponent<Camera>();
    }
    World world;
};

TEST_F(CameraTest, MainCameraIsTheFirstLiveCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(world), nullptr);
    cameraOn("Minimap", "Untagged");
    world.createObject("Tagged but no camera").setTag("MainCamera");
    EXPECT_EQ(Camera::main(world), nullptr);

    Camera& first = cameraOn("First", "MainCamera");
    Camera& second = cameraOn("Second", "MainCamera");
    EXPECT_EQ(Camera::main(world), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(world), &second);
    second.sceneObject().setActive(false);
    // The Minimap camera is still live here, so null shows that an untagged camera is no fallback.
    EXPECT_EQ(Camera::main(world), nullptr);

    World other;
    EXPECT_EQ(Camera::main(other), nullptr);
}

TEST_F(CameraTest, PerspectiveRaysStartAtTheCameraAndSpanTheFieldOfView) {
    screen().width = 800;
    screen().height = 400;
    Camera& camera = cameraOn("Main", "MainCamera");
    camera.fieldOfView = 90;
    camera.transform().setPosition({1, 2, 3});
    camera.transform().setRotation(Quaternion::euler(0, 90, 0));  // looking along +x

    // Screen y grows upward from the bottom edge: 200 is the middle of the 400 high screen and 400
    // its top.
    Ray centre = camera.screenPointToRay({400, 200, 0});
    expectNear(centre.origin, {1, 2, 3}, 1e-5f);
    expectNear(centre.direction, {1, 0, 0}, 1e-5f);

    // Top edge: 45° up. Right edge: tan = aspect 2 · tan 45°, toward the camera's right (−z).
    expectNear(camera.screenPointToRay({400, 400, 0}).direction, Vector3(1, 1, 0).normalized(), 1e-5f);
    expectNear(camera.screenPointToRay({800, 200, 0}).direction, Vector3(1, 0, -2).normalized(), 1e-5f);
}

TEST_F(CameraTest, OrthographicRaysRunParallelFromThePointInTheView) {
    screen().width = 200;
    screen().height = 100;
    Camera& camera = cameraOn("Main", "MainCamera");
    camera.orthographic = true;
    camera.orthographicSize = 3;
    // The camera stands unturned at the world's origin, so the ray's origin is purely the corner's
    // offset within the view.
    Ray corner = camera.screenPointToRay({200, 100, 0});
    expectNear(corner.origin, {6, 3, 0}, 1e-5f);  // half height 3, half width 3 · aspect 2
    expectNear(corner.direction, {0, 0, 1}, 1e-5f);
}

}  // namespace
}  // namespace kelo

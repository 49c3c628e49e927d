#include <gtest/gtest.h>

#include <memory>

#include "camera/camera_track.h"
#include "camera/locomotion.h"
#include "camera/mouse_orbit_improved.h"
#include "camera/plotview_camera_controller.h"
#include "platform/animator.h"
#include "platform/headless/scripted_input.h"
#include "platform/physics.h"
#include "tests/support/allocation_counter.h"
#include "tests/camera/camera_scene.h"

namespace kelo {
namespace {

// Every camera and mover at work in one scene: an orbit camera dragged, zoomed and pulled in by
// a wall around an avatar's head, while a second orbit camera glides to another avatar; a follow
// camera scrolling in; walkers with animators, floats, and a minimap that follows, turns and
// zooms by key. Once warm, a frame of all this asks the heap for nothing.
class CameraFrames : public testing::CameraScene {};

TEST_F(CameraFrames, AllocateNothingOnceWarm) {
    ScriptedInput input(world);

    AvatarComponent& hero = addAvatar("HumanFemale");
    AvatarComponent& other = addAvatar("Capsule");
    other.transform().setPosition({6, 0, 2});

    auto& orbit = camera->addComponent<MouseOrbitImproved>();
    orbit.target = hero.transform();
    orbit.Clip = true;
    SceneObject& wall = world.createObject("Wall");
    wall.transform().setPosition({0, 1.6f, -3});
    wall.addComponent<BoxCollider>().size = {4, 4, 0.2f};

    auto& gliding = world.createObject("SecondCamera").addComponent<MouseOrbitImproved>();
    gliding.target = hero.transform();
    auto& track = world.createObject("FollowCamera").addComponent<CameraTrack>();
    track.target = hero.transform();
    track.transform().setPosition({0, 3, -20});

    auto controller = std::make_shared<AnimatorController>();
    controller->layers = {{"Base", {"Idle", "Walk"}}, {"Upper", {"Hold"}}};
    for (int i = 0; i < 8; ++i) {
        SceneObject& walker = world.createObject("Walker");
        walker.transform().setPosition({float(i), 10, 0});
        walker.addComponent<Animator>().setController(controller);
        walker.addComponent<Locomotion>();
        walker.addComponent<WaterFloat>();
    }

    auto& minimap = world.createObject("Minimap").addComponent<PlotviewCameraController>();
    minimap.target = hero.transform();
    minimap.offset = {0, 40, 0};
    minimap.followRotation = true;
    minimap.ZoomInKey = 109;
    minimap.ZoomOutKey = 110;

    input.setMouseButton(1, true);
    input.setAxis("Mouse X", 0.2f);
    input.setAxis("Mouse Y", 0.1f);
    input.setAxis("Mouse ScrollWheel", -0.05f);
    input.setAxis("Horizontal", 0.7f);
    input.setAxis("Vertical", 0.3f);
    auto step = [&](int frame) {
        input.tapKey(frame % 2 ? 109 : 110);
        hero.transform().setEulerAngles({0, float(frame), 0});
        world.step(0.02f);
    };
    for (int frame = 0; frame < 5; ++frame) step(frame);
    gliding.SwitchTarget(other.transform());
    step(5);
    ASSERT_TRUE(hero.isBuilt());
    ASSERT_TRUE(gliding.switchingTarget);

    testing::AllocationWatch watch;
    for (int frame = 6; frame < 126; ++frame) {
        if (frame == 30) {
            // Hands off, so the glide can settle and arrive.
            input.setAxis("Mouse X", 0);
            input.setAxis("Mouse Y", 0);
            input.setAxis("Mouse ScrollWheel", 0);
        }
        step(frame);
    }
    EXPECT_EQ(watch.total(), 0u);
    EXPECT_TRUE(RecordedLog::lines().empty());
    EXPECT_FALSE(gliding.switchingTarget);  // arrived on the way
}

}  // namespace
}  // namespace kelo

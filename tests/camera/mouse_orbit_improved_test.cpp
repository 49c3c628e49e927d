/*
 * Runs the orbit camera in a headless scene: a test sets fields, a target and simulated input,
 * advances whole frames and then looks at the camera's pose. Most poses are judged by computing
 * the expected position from the orbit's own yaw, pitch and distance, so the angles and the
 * placement can be checked separately. Simulated input stays as set from frame to frame, so a test
 * that wants one step runs one frame and clears the input before the next check. Warnings are
 * counted in the recorded log, which is emptied just before the frames under test. The switch
 * tests add a helper component that starts a target change from inside a frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "camera/mouse_orbit_improved.h"
#include "platform/headless/recorded_log.h"
#include "platform/physics.h"
#include "tests/camera/camera_scene.h"

namespace kelo {
namespace {

using Orbit = MouseOrbitImproved;

// The orbit sits on the scene's camera with its defaults and no target. SetUp runs no frame after
// adding it, so a test can still tilt the camera or add components before the orbit's first frame
// reads them.
class OrbitCamera : public testing::CameraScene {
public:
    void SetUp() override {
        CameraScene::SetUp();
        orbit = &camera->addComponent<MouseOrbitImproved>();
    }
    // Where the orbit puts the camera: `distance` behind the aim point along the view.
    static Vector3 orbitPosition(Vector3 aim, float yaw, float pitch, float distance) {
        // Pitch goes first into the rotation and yaw second. With aim (0, 1, 0), both angles 0 and
        // distance 5 the offset (0, 0, -5) is not turned, and the result is (0, 1, -5).
        return aim + Quaternion::euler(pitch, yaw, 0) * Vector3{0, 0, -distance};
    }
    Vector3 cameraPosition() const { return camera->transform().position(); }
    void expectPlacedAround(Vector3 aim) {
        // The orbit keeps yaw in x and pitch in y. Since the expectation is built from the orbit's
        // current values, this proves only that the camera agrees with them; tests that care about
        // the values compare them separately.
        expectNear(cameraPosition(), orbitPosition(aim, orbit->x, orbit->y, orbit->distance));
        // The position alone would also match a camera that stands in the right place but looks
        // elsewhere, so the view direction is compared too, again with pitch before yaw.
        EXPECT_LT(angleBetween(camera->transform().rotation(), Quaternion::euler(orbit->y, orbit->x, 0)), 0.01f);
    }
    // The touches, with their movement, count again in each following frame until they are
    // replaced or cleared.
    void touch(std::vector<Touch> touches) { input().setTouches(std::move(touches)); }
    SceneObject& uiObject(const char* name = "Button") { return world.createObject<RectTransform>(name); }

    // Points at the component living on the camera; the fixture does not own it.
    MouseOrbitImproved* orbit = nullptr;
};

TEST_F(OrbitCamera, StartsWithTheDocumentedDefaults) {
    EXPECT_EQ(orbit->mouseButtonToUse, Orbit::mouseBtnOpts::Right);
    EXPECT_EQ(orbit->TargetBone, Orbit::targetOpts::Head);
    EXPECT_EQ(orbit->distance, 5);
    EXPECT_EQ(orbit->xSpeed, 120);
    EXPECT_EQ(orbit->ySpeed, 120);
    EXPECT_EQ(orbit->scrollrate, 3);
    EXPECT_EQ(orbit->yMinLimit, -20);
    EXPECT_EQ(orbit->yMaxLimit, 80);
    EXPECT_EQ(orbit->distanceMin, 0.5f);
    EXPECT_EQ(orbit->distanceMax, 15);
    EXPECT_EQ(orbit->ZoomSensitivity, 1);
    EXPECT_TRUE(orbit->pinchToZoom);
    EXPECT_FALSE(orbit->AlwaysOn);
    EXPECT_FALSE(orbit->Clip);
    EXPECT_EQ(orbit->smoothing, 7);
    // The enum value is the index into the strings, so both lists must keep the same order. Two
    // entries from different places catch a shift that a look at the first one would miss.
    EXPECT_EQ(Orbit::targetStrings[int(Orbit::targetOpts::LeftLowerArm)], "LeftLowerArm");
    EXPECT_EQ(Orbit::targetStrings[int(Orbit::targetOpts::RightUpperLeg)], "RightUpperLeg");
    const TempTransform fresh;
    // A fresh value has all four parts zero, which is not the identity rotation; the identity has
    // a 1 in its real part.
    EXPECT_EQ(fresh.rotation, Quaternion(0, 0, 0, 0));
}

// The aim follows the chosen body part: the bone the race's T-pose names on a humanoid, the
// avatar's own root on a generic race (standing on the ground at height 0) or when told to.
TEST_F(OrbitCamera, AimsAtTheChosenBoneOfAHumanoidAndAtTheRootOfAGenericAvatar) {
    struct Case {
        const char* name;
        const char* race;
        // Kept as an int because -1 is tried as well, a value that stands for no bone and is cast
        // to the enum below.
        int targetBone;
        const char* bone;  // null: the avatar's root
    };
    const Case cases[] = {
        {"female head", "HumanFemale", int(Orbit::targetOpts::Head), "Head"},
        {"male chest", "HumanMale", int(Orbit::targetOpts::Chest), "Spine1"},
        {"female left forearm", "HumanFemale", int(Orbit::targetOpts::LeftLowerArm), "LeftForeArm"},
        {"negative bone aims at the root", "HumanMale", -1, nullptr},
        {"generic race", "Capsule", int(Orbit::targetOpts::Head), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarComponent& avatar = addAvatar(c.race);
        avatar.transform().setPosition({3, 0, 1});
        orbit->target = avatar.transform();
        orbit->TargetBone = Orbit::targetOpts(c.targetBone);
        // The small height offset shows that Offset is added to the aim point, for bones and roots
        // alike.
        orbit->Offset = {0, 0.1f, 0};
        frame();
        ASSERT_TRUE(avatar.isBuilt());
        const Transform& aimed = c.bone ? bone(avatar, c.bone) : avatar.transform();
        // The avatar's data is picked up whenever a bone is asked for, even on the generic race
        // that ends up aiming at its root. Only the negative bone leaves it empty.
        EXPECT_EQ(orbit->keloData.get(), c.targetBone >= 0 ? avatar.data() : nullptr);
        expectPlacedAround(aimed.position() + Vector3{0, 0.1f, 0});
        // The avatar is removed and a frame run before the next case, so that two avatars never
        // stand in the scene together.
        avatar.sceneObject().destroy();
        frame();
    }
}

TEST_F(OrbitCamera, AimsAtTheHeadOfEveryBuiltInRaceThatHasOne) {
    for (const auto& race : AssetIndex::instance().all<Race>()) {
        SCOPED_TRACE(race->raceName);
        AvatarComponent& avatar = addAvatar(race->raceName);
        orbit->target = avatar.transform();
        frame();
        ASSERT_TRUE(avatar.isBuilt());
        const bool humanoid = race->targetKind == RaceTargetKind::Humanoid;
        // The race itself supplies the name of its head bone, so a race with other bone names
        // needs no change here. A race that is not humanoid is expected to be followed at its
        // root.
        const Transform& aimed = humanoid ? bone(avatar, std::string(race->tPoseBone("Head")).c_str()) : avatar.transform();
        if (humanoid) {
            EXPECT_GT(aimed.position().y, 1.0f);  // a head, not the feet
        }
        expectPlacedAround(aimed.position());
        avatar.sceneObject().destroy();
        frame();
    }
}

TEST_F(OrbitCamera, FollowsTheAnimatedBone) {
    AvatarComponent& avatar = addAvatar("HumanFemale");
    orbit->target = avatar.transform();
    frame();
    Transform& head = bone(avatar, "Head");
    // Moving the bone by hand stands in for an animation. The expected aim is read from the bone
    // after the frame, so it is the bone's final place in that frame that counts.
    head.setPosition(head.position() + Vector3{0.3f, 0.2f, 0});
    frame();
    expectPlacedAround(head.position());
}

TEST_F(OrbitCamera, DragAndScrollFollowTheSpeedFactors) {
    struct Case {
        const char* name;
        std::function<void(OrbitCamera&)> input;
        // Expected values after exactly one frame from yaw 0, pitch 0 and distance 5. One unit of
        // mouse axis gives 4.8 degrees of yaw, and pitch runs against the axis at 2.4 degrees a
        // unit, so -0.5 gives +1.2. A finger gives 0.96 degrees of yaw and 0.48 of pitch per
        // pixel. A wheel unit is worth scrollrate, so 1 leads from 5 to 2.
        float yaw, pitch, distance;
    };
    const Case cases[] = {
        {"right button and mouse axes",
         [](OrbitCamera& t) {
             t.input().setMouseButton(1, true);
             t.input().setAxis("Mouse X", 1);
             t.input().setAxis("Mouse Y", -0.5f);
         },
         4.8f, 1.2f, 5},
        {"mouse axes without the button", [](OrbitCamera& t) { t.input().setAxis("Mouse X", 1); }, 0, 0, 5},
        {"the left button is not the orbit button",
         [](OrbitCamera& t) {
             t.input().setMouseButton(0, true);
             t.input().setAxis("Mouse X", 1);
         },
         0, 0, 5},
        {"one finger drags", [](OrbitCamera& t) { t.touch({{7, 1, {300, 300}, {10, -5}}}); }, 9.6f, 2.4f, 5},
        {"a finger beats the held button",
         [](OrbitCamera& t) {
             // If both sources were added up the yaw would be 9.6 + 4.8 = 14.4; the expected 9.6
             // is the finger's share alone.
             t.input().setMouseButton(1, true);
             t.input().setAxis("Mouse X", 1);
             t.touch({{7, 1, {300, 300}, {10, 0}}});
         },
         9.6f, 0, 5},
        {"two fingers never orbit", [](OrbitCamera& t) { t.touch({{1, 1, {100, 100}, {5, 5}}, {2, 1, {200, 100}, {5, 5}}}); },
         0, 0, 5},
        {"scroll up comes closer", [](OrbitCamera& t) { t.input().setAxis("Mouse ScrollWheel", 1); }, 0, 0, 2},
        {"scroll stops at the far limit", [](OrbitCamera& t) { t.input().setAxis("Mouse ScrollWheel", -100); }, 0, 0, 15},
        {"scroll stops at the near limit", [](OrbitCamera& t) { t.input().setAxis("Mouse ScrollWheel", 100); }, 0, 0, 0.5f},
        // Gap 80 pixels before, 100 now: (80 - 100) × 1 / 10 × 3 / 10 = -0.6.
        {"spreading two fingers comes closer",
         [](OrbitCamera& t) { t.touch({{1, 1, {100, 100}, {-10, 0}}, {2, 1, {200, 100}, {10, 0}}}); }, 0, 0, 4.4f},
        {"pinch off: two fingers zoom by the wheel only",
         [](OrbitCamera& t) {
             // The fingers spread just as in the case before, which gave 4.4. Now only the wheel
             // may count: 5 - 0.5 × 3 = 3.5.
             t.orbit->pinchToZoom = false;
             t.input().setAxis("Mouse ScrollWheel", 0.5f);
             t.touch({{1, 1, {100, 100}, {-10, 0}}, {2, 1, {200, 100}, {10, 0}}});
         },
         0, 0, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera& t = *this;
        // The cases share one orbit, so everything a case can change is put back first; otherwise
        // the angles and the distance would add up from case to case.
        t.orbit->x = t.orbit->y = 0;
        t.orbit->distance = 5;
        t.orbit->pinchToZoom = true;
        t.orbit->target = marker({0, 1, 0});
        c.input(t);
        frame();
        EXPECT_NEAR(orbit->x, c.yaw, 1e-4f);
        EXPECT_NEAR(orbit->y, c.pitch, 1e-4f);
        EXPECT_NEAR(orbit->distance, c.distance, 1e-4f);
        expectPlacedAround({0, 1, 0});
        // Input outlives the frame, so it is taken back here, and one more frame runs so that the
        // next case does not begin with fingers or buttons still held from this one.
        input().setMouseButton(0, false);
        input().setMouseButton(1, false);
        input().setAxis("Mouse X", 0);
        input().setAxis("Mouse Y", 0);
        input().setAxis("Mouse ScrollWheel", 0);
        input().clearTouches();
        frame();
    }
}

TEST_F(OrbitCamera, TheUserInterfaceHoldsBackInputUnlessAlwaysOn) {
    orbit->target = marker({0, 1, 0});
    SceneObject& button = uiObject();
    frame();

    // A finger over a control does not orbit; a selected control stops the zoom but not the orbit.
    events->pointerEnter(button, 7);
    // The finger carries the same id, 7, as the pointer that entered the button. That id is what
    // ties a touch to the control beneath it.
    touch({{7, 1, {300, 300}, {10, 0}}});
    frame();
    EXPECT_EQ(orbit->x, 0);
    events->pointerLeave(7);
    events->setSelectedObject(&button);
    input().setAxis("Mouse ScrollWheel", 1);
    frame();
    // The finger from the step before is still moving, so one frame adds its 9.6 degrees, while
    // the wheel turned in the same frame leaves the distance at 5.
    EXPECT_NEAR(orbit->x, 9.6f, 1e-4f);
    EXPECT_EQ(orbit->distance, 5);

    orbit->AlwaysOn = true;
    events->pointerEnter(button, 7);
    frame();
    // Both blocks are now in force, the pointer over the control and the selected object, yet the
    // yaw grows by another 9.6 and the wheel takes 3 off the distance.
    EXPECT_NEAR(orbit->x, 19.2f, 1e-4f);
    EXPECT_EQ(orbit->distance, 2);
}

TEST_F(OrbitCamera, APinchThatBeginsOverTheInterfaceDoesNotZoom) {
    orbit->target = marker({0, 1, 0});
    SceneObject& button = uiObject();
    frame();
    events->pointerEnter(button, 2);
    // The second number of a touch is 0 here, where the drag cases use 1: these fingers have just
    // come down, and it is at this moment that the pinch is judged to be over the interface or
    // not.
    const std::vector<Touch> spread = {{1, 0, {100, 100}, {-10, 0}}, {2, 0, {200, 100}, {10, 0}}};
    touch(spread);
    frame();
    // The second finger slides off the control; the pinch is still the one that began on it.
    events->pointerLeave(2);
    frame();
    EXPECT_EQ(orbit->distance, 5);

    // A new pinch away from the interface zooms.
    input().clearTouches();
    // A frame without fingers ends the old pinch. Without it the same two fingers would go on as
    // the pinch that began on the control and still would not zoom.
    frame();
    touch(spread);
    frame();
    EXPECT_NEAR(orbit->distance, 4.4f, 1e-4f);
}

TEST_F(OrbitCamera, PitchIsClampedFromTheStartingTilt) {
    // Tilted 10 degrees upward, the engine reports a pitch of 350, which is not wrapped to -10.
    camera->transform().setEulerAngles({-10, 30, 0});
    orbit->target = marker({0, 1, 0});
    frame();
    EXPECT_NEAR(orbit->defaulty, 350, 1e-3f);
    EXPECT_NEAR(orbit->defaultx, 30, 1e-3f);
    // 350 lies within one turn, so it is not wrapped, and the clamp cuts it to the upper limit of
    // 80. The default pitch checked above keeps the uncut 350.
    EXPECT_EQ(orbit->y, 80);
    expectPlacedAround({0, 1, 0});

    input().setMouseButton(1, true);
    input().setAxis("Mouse Y", 100);  // far down: pitch -240 before clamping
    frame();
    EXPECT_EQ(orbit->y, -20);
}

TEST_F(OrbitCamera, ClampAngleWrapsOnlyBeyondAWholeTurn) {
    struct Case {
        float angle, min, max, expected;
    };
    // An infinite angle stays infinite however many turns are taken off, so it must end at the
    // limit on its side rather than in an endless wrap.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {350, -20, 80, 80}, {-10, -20, 80, -10}, {370, -20, 80, 10}, {-370, -20, 80, -10},
        {720, 0, 400, 360}, {-720, -400, 0, -360}, {1085, 0, 400, 5},  {1e30f, -400, 400, 40},
        {inf, -20, 80, 80}, {-inf, -20, 80, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const float got = Orbit::ClampAngle(c.angle, c.min, c.max);
        // Floats near 1e30 lie far more than 360 apart, so taking off one turn at a time would
        // leave the value unchanged for ever. The remainder depends on rounding, which is why a
        // range is checked and the table's 40 is not used.
        if (c.angle == 1e30f) {
            EXPECT_GE(got, 0);  // some angle within the turn; the point is that it ends
            EXPECT_LE(got, 360);
        } else {
            EXPECT_NEAR(got, c.expected, 1e-3f);
        }
    }
}

// A wall between the aim point and the camera brings the camera in to the wall and keeps it
// there, frame after frame, instead of pulling it further in each time the wall is hit.
TEST_F(OrbitCamera, AnObstructionBringsTheCameraInToIt) {
    const Vector3 aim{0, 1, 0};
    orbit->target = marker(aim);
    orbit->Clip = true;
    // The camera starts at its full distance, on the far side of the wall, so the wall is between
    // it and the aim point from the first frame on.
    camera->transform().setPosition(orbitPosition(aim, 0, 0, 5));
    SceneObject& wall = world.createObject("Wall");
    wall.transform().setPosition({0, 1, -2});
    // The wall is 0.2 thick and centred at z = -2, so its face towards the aim point is at -1.9,
    // which gives the distance of 1.9 expected below.
    wall.addComponent<BoxCollider>().size = {1, 1, 0.2f};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        frame();
        EXPECT_NEAR(orbit->distance, 1.9f, 1e-4f);
        expectNear(cameraPosition(), orbitPosition(aim, 0, 0, 1.9f));
    }
    // Once the wall is gone the wheel takes the camera out again.
    wall.destroy();
    frame();
    // The wheel starts from the shortened distance: 1.9 + 3 = 4.9. The orbit does not spring back
    // to 5 by itself when the way is clear.
    input().setAxis("Mouse ScrollWheel", -1);
    frame();
    EXPECT_NEAR(orbit->distance, 4.9f, 1e-4f);
}

TEST_F(OrbitCamera, ZoomingInFrontOfAnObstructionIsNotUndoneByIt) {
    const Vector3 aim{0, 1, 0};
    orbit->target = marker(aim);
    orbit->Clip = true;
    camera->transform().setPosition(orbitPosition(aim, 0, 0, 5));
    SceneObject& wall = world.createObject("Wall");
    wall.transform().setPosition({0, 1, -3});
    wall.addComponent<BoxCollider>().size = {1, 1, 0.2f};
    // Were the obstruction measured only against the camera's old place at 5, the wall would set
    // the distance to 2.9 and push the camera back out. The zoomed distance of 2 has to win.
    input().setAxis("Mouse ScrollWheel", 1);  // from 5 to 2, in front of the wall at 2.9
    frame();
    EXPECT_NEAR(orbit->distance, 2, 1e-4f);
}

TEST_F(OrbitCamera, ResetReturnsToTheStartingPose) {
    camera->transform().setEulerAngles({15, 40, 0});
    orbit->target = marker({0, 1, 0});
    frame();
    input().setMouseButton(1, true);
    input().setAxis("Mouse X", 3);
    input().setAxis("Mouse ScrollWheel", 1);
    frame();
    // The button is released and the wheel zeroed before the reset, or the next frame would turn
    // and zoom away from the restored pose. The axis may stay at 3, because without the button it
    // does nothing.
    input().setMouseButton(1, false);
    input().setAxis("Mouse ScrollWheel", 0);
    orbit->Reset();
    frame();
    EXPECT_NEAR(orbit->x, 40, 1e-3f);
    EXPECT_NEAR(orbit->y, 15, 1e-3f);
    EXPECT_EQ(orbit->distance, 5);
    expectPlacedAround({0, 1, 0});
}

TEST_F(OrbitCamera, ACameraBodyStopsTurningUnderPhysics) {
    auto& body = camera->addComponent<PhysicsBody>();
    // No frame has run since the orbit was added, so the body is already there when the orbit
    // first looks for one.
    frame();
    EXPECT_EQ(orbit->_rigidbody.get(), &body);
    EXPECT_TRUE(body.freezeRotation);
}

// Calls SwitchTarget during a frame, as a button of the scene would.
class SwitchButton final : public Component {
    KELO_COMPONENT(SwitchButton)
public:
    Ref<MouseOrbitImproved> orbit;
    Ref<Transform> destination;
    bool pressed = false;

protected:
    void onUpdate() override {
        if (!pressed) return;
        // Cleared before the call, so one press starts one switch and not a new one in each later
        // frame.
        pressed = false;
        orbit->SwitchTarget(destination);
    }
};

class OrbitSwitch : public OrbitCamera {
public:
    void SetUp() override {
        OrbitCamera::SetUp();
        // Each switch test starts from a camera settled around this first target, which takes the
        // frame at the end of SetUp.
        orbit->target = marker({0, 1, 0}, "First");
        button = &world.createObject("SwitchButton").addComponent<SwitchButton>();
        button->orbit = *orbit;
        frame();
    }
    // Presses the button in the next frame.
    void switchDuringFrame(Transform* destination) {
        // The call happens within the scene's update, so a test can see what the orbit does in the
        // very frame in which the switch is asked for.
        button->destination = destination;
        button->pressed = true;
        frame();
    }

    SwitchButton* button = nullptr;
};

TEST_F(OrbitSwitch, GlidesToTheNewTargetAndOrbitsIt) {
    Transform& second = marker({10, 2, 5}, "Second");
    const Vector3 start = cameraPosition();
    switchDuringFrame(&second);
    EXPECT_TRUE(orbit->switchingTarget);
    EXPECT_FALSE(orbit->target);
    expectNear(cameraPosition(), start);  // the call's own frame moves nothing

    // Yaw, pitch and distance do not change during a glide, so the goal can be computed once. It
    // lies as far from the start as the two targets lie apart: (10, 1, 5), about 11.22.
    const Vector3 goal = orbitPosition({10, 2, 5}, orbit->x, orbit->y, orbit->distance);
    float before = distance(cameraPosition(), goal);
    int steps = 0;
    // With 0.86 of the way left after each step, 11.22 falls below 0.01 after about 47 steps. The
    // bound of 500 only keeps a glide that never ends from hanging the test.
    while (orbit->switchingTarget && steps < 500) {
        frame();
        ++steps;
        const float now = distance(cameraPosition(), goal);
        if (orbit->switchingTarget) {
            // Each step closes the share smoothing × frame time (0.14) of the way.
            EXPECT_NEAR(now, before * 0.86f, 1e-3f);
            before = now;
        }
    }
    ASSERT_FALSE(orbit->switchingTarget);
    EXPECT_EQ(orbit->target.get(), &second);
    EXPECT_LE(distance(cameraPosition(), goal), 0.01f);
    frame();
    expectPlacedAround({10, 2, 5});
}

TEST_F(OrbitSwitch, ADestinationAlreadyReachedEndsOnTheFirstFrame) {
    // The twin stands exactly where the first target does, so there is no distance to cover. The
    // switch must still finish and hand the target over.
    Transform& same = marker({0, 1, 0}, "Twin");
    const Vector3 start = cameraPosition();
    orbit->SwitchTarget(same);
    frame();
    frame();
    EXPECT_FALSE(orbit->switchingTarget);
    EXPECT_EQ(orbit->target.get(), &same);
    expectNear(cameraPosition(), start);
}

TEST_F(OrbitSwitch, ASecondSwitchTakesOverFromWhereTheCameraIs) {
    Transform& second = marker({10, 1, 0}, "Second");
    Transform& third = marker({-10, 1, 0}, "Third");
    orbit->SwitchTarget(second);
    frames(4);
    const Vector3 midway = cameraPosition();
    switchDuringFrame(&third);
    expectNear(cameraPosition(), midway);
    // Even 20 units shrink below 0.01 in about 51 frames at 14 percent a frame, so 200 are ample
    // for the glide to end.
    frames(200);
    EXPECT_FALSE(orbit->switchingTarget);
    EXPECT_EQ(orbit->target.get(), &third);
}

TEST_F(OrbitSwitch, ADestinationDestroyedOnTheWayEndsTheSwitchWhereTheCameraIs) {
    Transform& second = marker({10, 1, 0}, "Second");
    orbit->SwitchTarget(second);
    frames(3);
    second.sceneObject().destroy();
    frame();
    const Vector3 stopped = cameraPosition();
    // Emptied after the frame in which the destination went away, so the single warning expected
    // below covers five frames of missing destination: it may not be repeated in each.
    RecordedLog::clear();
    frames(5);
    EXPECT_FALSE(orbit->switchingTarget);
    EXPECT_FALSE(orbit->target);
    expectNear(cameraPosition(), stopped);
    EXPECT_EQ(warnings(), 1u);
    EXPECT_FALSE(std::any_of(RecordedLog::lines().begin(), RecordedLog::lines().end(),
                             [](const LogLine& l) { return l.level == LogLevel::Error; }));
}

TEST_F(OrbitSwitch, ASwitchCutShortByDisablingGoesOnWhenEnabledAgain) {
    Transform& second = marker({10, 1, 0}, "Second");
    orbit->SwitchTarget(second);
    frames(3);
    // Disabling must only pause the switch. If it dropped the destination, the orbit would have no
    // target after it is enabled again.
    orbit->setEnabled(false);
    frames(3);
    orbit->setEnabled(true);
    frames(200);
    EXPECT_FALSE(orbit->switchingTarget);
    EXPECT_EQ(orbit->target.get(), &second);
}

TEST_F(OrbitSwitch, SwitchingToNothingStopsWhereTheCameraIs) {
    orbit->SwitchTarget(marker({10, 1, 0}, "Second"));
    frames(3);
    const Vector3 stopped = cameraPosition();
    // A null destination cancels the glide under way instead of finishing it, and the camera must
    // not jump back to its earlier target.
    orbit->SwitchTarget(nullptr);
    frames(3);
    EXPECT_FALSE(orbit->switchingTarget);
    expectNear(cameraPosition(), stopped);
}

// Bad input never reaches the camera's pose: it keeps its last sound pose and says so once.
TEST_F(OrbitCamera, BadInputKeepsTheLastSoundPoseAndIsLoggedOnce) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(OrbitCamera&)> spoil;
        std::function<void(OrbitCamera&)> mend;
    };
    const Case cases[] = {
        {"NaN mouse axis",
         [nan](OrbitCamera& t) {
             // The axis is read only while the button is held, so the NaN would go unnoticed
             // without it. Once added to the yaw a NaN could never be removed by later input, so
             // it has to be stopped before it is stored.
             t.input().setMouseButton(1, true);
             t.input().setAxis("Mouse X", nan);
         },
         [](OrbitCamera& t) { t.input().setAxis("Mouse X", 0); }},
        {"infinite scroll", [inf](OrbitCamera& t) { t.input().setAxis("Mouse ScrollWheel", inf); },
         [](OrbitCamera& t) { t.input().setAxis("Mouse ScrollWheel", 0); }},
        {"infinite finger movement", [inf](OrbitCamera& t) { t.touch({{3, 1, {10, 10}, {inf, 0}}}); },
         [](OrbitCamera& t) { t.input().clearTouches(); }},
        {"distance range below zero",
         [](OrbitCamera& t) {
             // Clamping to this range would make the distance negative and put the camera on the
             // wrong side of the aim point.
             t.orbit->distanceMin = -4;
             t.orbit->distanceMax = -1;
         },
         [](OrbitCamera& t) {
             t.orbit->distanceMin = 0.5f;
             t.orbit->distanceMax = 15;
         }},
        {"zoom range upside down", [](OrbitCamera& t) { t.orbit->distanceMin = 20; },
         [](OrbitCamera& t) { t.orbit->distanceMin = 0.5f; }},
    };
    orbit->target = marker({0, 1, 0});
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 before = cameraPosition();
        const float yaw = orbit->x, distanceBefore = orbit->distance;
        RecordedLog::clear();
        c.spoil(*this);
        // Four frames with the same fault must give one warning between them, and yaw and distance
        // must stay exactly equal, not just close.
        frames(4);
        expectNear(cameraPosition(), before);
        EXPECT_EQ(orbit->x, yaw);
        EXPECT_EQ(orbit->distance, distanceBefore);
        EXPECT_EQ(warnings(), 1u);
        c.mend(*this);
        input().setMouseButton(1, false);
        // One frame with sound input separates the cases. Each case expects a warning of its own,
        // so the report must be ready again once the fault has gone.
        frame();
        EXPECT_TRUE(isFinite(cameraPosition()));
    }
}

TEST_F(OrbitCamera, ATargetDestroyedWhileFollowedLeavesTheCameraStillAndIsLoggedOnce) {
    Transform& followed = marker({0, 1, 0});
    orbit->target = followed;
    frame();
    followed.sceneObject().destroy();
    frame();
    const Vector3 before = cameraPosition();
    RecordedLog::clear();
    // A drag is held throughout, to show that input cannot move the camera either while the target
    // is missing.
    input().setMouseButton(1, true);
    input().setAxis("Mouse X", 1);
    frames(5);
    expectNear(cameraPosition(), before);
    EXPECT_EQ(warnings(), 1u);
    // The warning is the only line of any level, so nothing else was logged about the lost target.
    EXPECT_EQ(RecordedLog::lines().size(), 1u);
}

}  // namespace
}  // namespace kelo

/*
 * Exercises the minimap camera, the axis and scaling helpers, and the corner marker drawn in the
 * editor. The camera tests set levels on a new controller, run a frame so that it works out its
 * level and size, then zoom by call or key and compare the level with the orthographic size. The
 * helpers are called directly on values. The marker tests switch shared engine flags and read back
 * recorded shapes, so their fixture resets both afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera/plotview_boundaries_gizmo.h"
#include "camera/plotview_camera_controller.h"
#include "camera/plotview_helpers.h"
#include "platform/debug_draw.h"
#include "platform/engine_flags.h"
#include "platform/headless/recorded_drawing.h"
#include "platform/headless/recorded_log.h"
#include "platform/rendering.h"
#include "tests/camera/camera_scene.h"

namespace kelo {
namespace {

constexpr int kKeyM = 109;
constexpr int kKeyN = 110;

class Minimap : public testing::CameraScene {
public:
    // The levels are set between adding the component and the first frame, because that frame
    // turns them into the current level and size. Changing them here after a frame had run would
    // come too late for the start.
    PlotviewCameraController& addMinimap(int minLevel = 1, int maxLevel = 3, int startLevel = 2) {
        SceneObject& o = world.createObject("Minimap");
        auto& minimap = o.addComponent<PlotviewCameraController>();
        minimap.minZoomLevel = minLevel;
        minimap.maxZoomLevel = maxLevel;
        minimap.startingZoomLevel = startLevel;
        return minimap;
    }
    // Reads through miniMapCamera, so the tests call it after a frame or after assigning that
    // camera themselves.
    static float size(const PlotviewCameraController& m) { return m.miniMapCamera->orthographicSize; }
};

TEST_F(Minimap, BringsItsOwnCameraAndStartsWithTheDocumentedDefaults) {
    PlotviewCameraController& minimap = world.createObject("Minimap").addComponent<PlotviewCameraController>();
    EXPECT_NE(minimap.sceneObject().getComponent<Camera>(), nullptr);
    EXPECT_EQ(minimap.minZoomLevel, 1);
    EXPECT_EQ(minimap.maxZoomLevel, 3);
    EXPECT_EQ(minimap.startingZoomLevel, 2);
    EXPECT_EQ(minimap.zoomLevelMagnitute, 15);
    EXPECT_EQ(minimap.ZoomInKey, 0);
    EXPECT_FALSE(minimap.followRotation);
    frame();
    EXPECT_EQ(minimap.miniMapCamera.get(), minimap.sceneObject().getComponent<Camera>());
}

TEST_F(Minimap, StartingLevelAndSize) {
    struct Case {
        int minLevel, maxLevel, start, level;
        float size;
    };
    // The size is (maxLevel - level + 1) × 15, so a higher level shows less: level 4 of 3..10
    // gives 7 × 15 = 105. A start outside the range is replaced by half the width of the range,
    // rounded up, and not by its midpoint: (10 - 3) / 2 = 3.5 becomes 4.
    const Case cases[] = {
        {1, 3, 2, 2, 30}, {1, 3, 3, 3, 15}, {1, 3, 1, 1, 45},
        {1, 3, 0, 1, 45},     // out of range: the ceiling of 1.0
        {3, 10, 0, 4, 105},   // the ceiling of 3.5
        {5, 6, 9, 5, 30},     // the ceiling of 0.5 lies below the range: brought up to 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.minLevel << ".." << c.maxLevel << " from " << c.start);
        PlotviewCameraController& minimap = addMinimap(c.minLevel, c.maxLevel, c.start);
        frame();
        EXPECT_EQ(minimap.currentZoomLevel, c.level);
        EXPECT_EQ(size(minimap), c.size);
    }
}

TEST_F(Minimap, ZoomsInFixedStepsWithinTheLevels) {
    struct Step {
        const char* name;
        void (PlotviewCameraController::*zoom)();
        int level;
        float size;
    };
    // The steps run on one minimap and build on each other from level 2, size 30. At either end of
    // the range a further call must change neither level nor size.
    const Step steps[] = {
        {"in", &PlotviewCameraController::ZoomIn, 3, 15},
        {"in at the closest level", &PlotviewCameraController::ZoomIn, 3, 15},
        {"out", &PlotviewCameraController::ZoomOut, 2, 30},
        {"out again", &PlotviewCameraController::ZoomOut, 1, 45},
        {"out at the widest level", &PlotviewCameraController::ZoomOut, 1, 45},
    };
    PlotviewCameraController& minimap = addMinimap();
    frame();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (minimap.*step.zoom)();
        EXPECT_EQ(minimap.currentZoomLevel, step.level);
        EXPECT_EQ(size(minimap), step.size);
    }
}

TEST_F(Minimap, KeysZoomOnThePressFrameInOrder) {
    // Starting at 3 of 1..5 leaves room for two presses before the closest level is reached.
    PlotviewCameraController& minimap = addMinimap(1, 5, 3);
    minimap.ZoomInKey = kKeyM;
    minimap.ZoomOutKey = kKeyN;
    frame();
    input().setKey(kKeyM, true);
    frame();
    EXPECT_EQ(minimap.currentZoomLevel, 4);
    frame();  // still held: no further press
    EXPECT_EQ(minimap.currentZoomLevel, 4);
    input().setKey(kKeyM, false);
    // A frame with the key up separates the long press from the tap that follows.
    frame();
    input().tapKey(kKeyM);
    frame();
    EXPECT_EQ(minimap.currentZoomLevel, 5);
    // Both in one frame, in first: nothing at the closest level, then one level out.
    input().tapKey(kKeyM);
    input().tapKey(kKeyN);
    frame();
    // The order shows in the result: zooming out first would go from 5 to 4 and back to 5.
    EXPECT_EQ(minimap.currentZoomLevel, 4);
    EXPECT_EQ(size(minimap), 30);
}

// The size never reaches 0 or below, whether a step lands on 0 exactly or the step was made
// larger than the size in the meantime.
TEST_F(Minimap, ZoomingInNeverLeavesTheSizeAtZeroOrBelow) {
    struct Case {
        const char* name;
        float magnitudeBeforeZoom;
    };
    // The first frame sets the size to 30 with the default step of 15. The step is enlarged only
    // afterwards, so zooming in would give 30 - 30 = 0 or 30 - 40 = -10. The level still advances
    // to 3 while the size stops at the smallest allowed one.
    const Case cases[] = {{"exactly zero", 30}, {"below zero", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotviewCameraController& minimap = addMinimap();
        frame();
        minimap.zoomLevelMagnitute = c.magnitudeBeforeZoom;
        minimap.ZoomIn();
        EXPECT_EQ(minimap.currentZoomLevel, 3);
        EXPECT_EQ(size(minimap), PlotviewCameraController::kSmallestSize);
    }
}

TEST_F(Minimap, BadLevelsOrSizesKeepTheCameraAndAreLoggedOnce) {
    PlotviewCameraController& upsideDown = addMinimap(4, 2, 3);
    // Assigned by hand so that a recognisable size of 12 is in place before the first frame, which
    // must not overwrite it.
    upsideDown.miniMapCamera = upsideDown.sceneObject().getComponent<Camera>();
    upsideDown.miniMapCamera->orthographicSize = 12;
    frame();
    upsideDown.ZoomIn();
    upsideDown.ZoomOut();
    EXPECT_EQ(size(upsideDown), 12);
    // One warning covers the failed start and both zoom calls.
    EXPECT_EQ(warnings(), 1u);

    RecordedLog::clear();
    PlotviewCameraController& minimap = addMinimap();
    // The first minimap is still in the scene and takes part in this frame too; the single warning
    // expected below means it does not repeat its own.
    frame();
    // Stepping by infinity would leave no finite size. The zoom is refused as a whole, so the
    // level stays at 2 along with the size of 30.
    minimap.zoomLevelMagnitute = std::numeric_limits<float>::infinity();
    minimap.ZoomIn();
    minimap.ZoomIn();
    EXPECT_EQ(size(minimap), 30);
    EXPECT_EQ(minimap.currentZoomLevel, 2);
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(Minimap, HoldsItsHeightOverTheTargetAndTurnsOnlyWhenAsked) {
    PlotviewCameraController& minimap = addMinimap();
    Transform& hero = marker({3, 0, 4});
    minimap.target = hero;
    minimap.offset = {1, 50, -2};
    minimap.transform().setEulerAngles({60, 10, 0});
    // Only x and z come from the target plus the offset: 3 + 1 and 4 - 2. The height is the
    // offset's 50 alone, which is why it is still 50, not 80, once the target has climbed to 30.
    frame();
    expectNear(minimap.transform().position(), {4, 50, 2});

    // Climbing a hill and turning: the camera keeps its height and, without followRotation, its heading.
    hero.setPosition({5, 30, 5});
    hero.setEulerAngles({0, 70, 0});
    frame();
    expectNear(minimap.transform().position(), {6, 50, 3});
    EXPECT_NEAR(minimap.transform().eulerAngles().y, 10, 1e-3f);

    // Only the heading is copied from the target; the tilt of 60 set at the start must survive.
    minimap.followRotation = true;
    frame();
    const Vector3 euler = minimap.transform().eulerAngles();
    EXPECT_NEAR(euler.y, 70, 1e-3f);
    EXPECT_NEAR(euler.x, 60, 1e-3f);
    EXPECT_NEAR(euler.z, 0, 1e-3f);

    // The target gone, the minimap stays where it was and says so once.
    hero.sceneObject().destroy();
    frame();
    // The log is cleared one frame after destroy(), so the expected warning has to come from the
    // three frames that follow.
    RecordedLog::clear();
    frames(3);
    expectNear(minimap.transform().position(), {6, 50, 3});
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(Minimap, TypesAndRecordsHoldTheirValues) {
    EXPECT_EQ(int(Axis::X), 0);
    EXPECT_EQ(int(Axis::Null), 3);
    EXPECT_EQ(int(AxisDirection::NEGATIVE), 1);
    EXPECT_EQ(int(AxisDirection::Null), 2);
    const CameraHeightInfo info;
    EXPECT_FALSE(info.foundAHit);
    EXPECT_EQ(info.delta, 0);
}

TEST(PlotviewHelpers, AlignsTwoCornersOnTheNearestPlane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vector3 topLeft, bottomRight, aligned;
        AxisDetails axis1, axis2;
        float closeValue;
    };
    // The axis with the smallest gap between the corners is the flat one. The second corner takes
    // the first corner's value there, and closeValue returns it. The other two axes are reported
    // in x, y, z order, positive where the second corner is larger. In the first case the gaps are
    // 10, 0.5 and 20, so y is flat and 5.5 becomes 5.
    const Case cases[] = {
        {"flat along y", {0, 5, 0}, {10, 5.5f, 20}, {10, 5, 20},
         {Axis::X, AxisDirection::POSITIVE}, {Axis::Z, AxisDirection::POSITIVE}, 5},
        {"flat along x, going back", {2, 0, 9}, {2.5f, 8, -1}, {2, 8, -1},
         {Axis::Y, AxisDirection::POSITIVE}, {Axis::Z, AxisDirection::NEGATIVE}, 2},
        {"flat along z", {1, 1, 3}, {1.5f, 6, 3}, {1.5f, 6, 3},
         {Axis::X, AxisDirection::POSITIVE}, {Axis::Y, AxisDirection::POSITIVE}, 3},
        {"tie goes to x, equal counts as negative", {0, 0, 0}, {0, 4, 0}, {0, 4, 0},
         {Axis::Y, AxisDirection::POSITIVE}, {Axis::Z, AxisDirection::NEGATIVE}, 0},
        {"no number", {nan, 0, 0}, {1, 2, 3}, {1, 2, 3},
         {Axis::Null, AxisDirection::Null}, {Axis::Null, AxisDirection::Null}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 topLeft = c.topLeft, bottomRight = c.bottomRight;
        AxisDetails axis1, axis2;
        // No case expects -99, so an output left unwritten would show, including in the case that
        // expects 0.
        float closeValue = -99;
        PlotviewHelpers::AlignVectorsOnNearestPlane(topLeft, bottomRight, axis1, axis2, closeValue);
        EXPECT_EQ(bottomRight, c.aligned);
        // NaN is unequal even to itself, so the case without a number cannot pass by comparison
        // and is let through by the second condition.
        EXPECT_TRUE(topLeft == c.topLeft || std::isnan(c.topLeft.x));
        EXPECT_EQ(axis1, c.axis1);
        EXPECT_EQ(axis2, c.axis2);
        EXPECT_EQ(closeValue, c.closeValue);
    }
}

TEST(PlotviewHelpers, BuildsVectorsFromNamedAxes) {
    struct Case {
        Axis axis1;
        Axis axis2;
        Vector3 expected;
    };
    // The first value goes to axis1, the second to axis2, and the third to the first of x, y, z
    // that neither names. For Z and X that gives z = 1, x = 2 and y = 3; an axis left over after
    // that stays 0.
    const Case cases[] = {
        {Axis::Z, Axis::X, {2, 3, 1}},
        {Axis::X, Axis::Y, {1, 2, 3}},
        {Axis::Y, Axis::Y, {3, 2, 0}},     // the second value overwrites; the third goes to x
        {Axis::Null, Axis::Z, {3, 0, 2}},  // Null takes no axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.axis1) << "," << int(c.axis2));
        EXPECT_EQ(PlotviewHelpers::CreateVectorBasedOnAxis(c.axis1, 1, c.axis2, 2, 3), c.expected);
    }
    const Vector3 v{4, 5, 6};
    EXPECT_EQ(PlotviewHelpers::GetAxisValue(v, Axis::Y), 5);
    EXPECT_EQ(PlotviewHelpers::GetAxisValue(v, Axis::Null), 0);
    EXPECT_EQ(PlotviewHelpers::DistanceToScale(Vector3{-1, 0, 7}), Vector3(-1, 0, 7));
}

TEST_F(Minimap, ScalesAnObjectToARenderedSize) {
    SceneObject& floor = world.createObject("Floor");
    floor.transform().setLocalScale({2, 1, 4});
    floor.addComponent<MeshRenderer>().localBounds = {{0, 0, 0}, {1, 0, 1}};  // flat: no height
    // The new scale is the old one times wanted size over current size: x is 2 × 10 / 2 = 10 and z
    // is 4 × 6 / 4 = 6. The height is 0, so the wanted 3 has nothing to divide by and is ignored.
    PlotviewHelpers::DistanceToScale(floor.transform(), {10, 3, 6});
    // The box was 2 × 0 × 4 in the world; a flat axis keeps its scale.
    expectNear(floor.transform().localScale(), {10, 1, 6});
    const Bounds b = floor.getComponent<Renderer>()->bounds();
    expectNear(b.size, {10, 0, 6});

    // Without a renderer there are no bounds to measure, which is reported as an exception and not
    // skipped.
    SceneObject& bare = world.createObject("Bare");
    EXPECT_THROW(PlotviewHelpers::DistanceToScale(bare.transform(), {1, 1, 1}), ConfigurationError);
}

class BoundariesMarker : public testing::CameraScene {
public:
    void SetUp() override {
        CameraScene::SetUp();
        RecordedGizmos::clear();
        corner = &world.createObject("Corner").addComponent<PlotviewBoundariesGizmo>();
        corner->transform().setPosition({0, 5, 0});
        // Half a unit above the corner's height of 5, so that y is the flat axis and a later
        // alignment can be seen in the position.
        corner->OtherResizer = marker({10, 5.5f, 20}, "OtherCorner");
    }
    // The flags and the recorded shapes outlive the fixture; left alone, they would carry over
    // into the next test.
    void TearDown() override {
        engineFlags().editor = false;
        engineFlags().runningGame = true;
        RecordedGizmos::clear();
        CameraScene::TearDown();
    }
    // The unselected callback runs first, and the tests that index the recorded shapes depend on
    // that order.
    void drawBoth() {
        Callbacks::drawGizmos(*corner);
        Callbacks::drawGizmosSelected(*corner);
    }
    PlotviewBoundariesGizmo* corner = nullptr;
};

TEST_F(BoundariesMarker, DrawsTheMarkerAndTheFlatAreaWhileEditing) {
    engineFlags().editor = true;
    engineFlags().runningGame = false;
    drawBoth();
    const auto& shapes = RecordedGizmos::shapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, GizmoShape::Kind::SolidSphere);
    expectNear(shapes[0].center, {0, 5, 0});
    EXPECT_EQ(shapes[0].size.x, 100);
    EXPECT_EQ(shapes[0].color, Color(0.48f, 0.33f, 0.54f, 0.8f));
    EXPECT_EQ(shapes[1].kind, GizmoShape::Kind::SolidBox);
    // The box spans the corners after alignment: its centre is halfway between (0, 5, 0) and (10,
    // 5, 20), and its height is 0.
    expectNear(shapes[1].center, {5, 5, 10});
    expectNear(shapes[1].size, {10, 0, 20});
    EXPECT_EQ(shapes[1].color, Color(0.39f, 0.58f, 0.92f, 0.7f));
    // Drawing has a side effect: it moves the other corner itself from 5.5 down to 5.
    expectNear(corner->OtherResizer->position(), {10, 5, 20});
}

TEST_F(BoundariesMarker, DrawsNothingOutsideTheEditorOrWhilePlaying) {
    for (bool editor : {false, true}) {
        SCOPED_TRACE(editor);
        engineFlags().editor = editor;
        // The game runs on both passes, so even with the editor flag on nothing may be drawn.
        engineFlags().runningGame = true;
        drawBoth();
        EXPECT_TRUE(RecordedGizmos::shapes().empty());
        // The height of 5.5 shows that the alignment is skipped together with the drawing.
        expectNear(corner->OtherResizer->position(), {10, 5.5f, 20});
    }
}

}  // namespace
}  // namespace kelo

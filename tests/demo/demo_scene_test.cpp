// The demo scene run headless: what its report says and what it records.

#include "demo/demo_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/allocation_counter.h"

namespace kelo::demo {
namespace {

DemoSettings shortRun(int frames = 120) {
    DemoSettings s;
    s.frames = frames;
    return s;
}

TEST(DemoScene, ReportsTheDnaChangesSavesLoadsAndHud) {
    DemoScene scene(shortRun());
    scene.run();
    const DemoReport& r = scene.report();
    EXPECT_EQ(r.frames, 120);
    EXPECT_FALSE(r.race.empty());
    EXPECT_FALSE(r.wardrobe.empty());

    // Fatal, like the other size checks in this test, because the lines after it index into the
    // list.
    ASSERT_EQ(r.dnaChanges.size(), 5u);
    EXPECT_EQ(r.dnaChanges[0].name, "height");
    EXPECT_FLOAT_EQ(r.dnaChanges[0].to, 0.65f);
    // A taller body is higher and heavier than the one before the change.
    EXPECT_GT(r.dnaChanges[0].after.height, r.start.height);
    EXPECT_GT(r.dnaChanges[0].after.mass, r.start.mass);

    ASSERT_EQ(r.saves.size(), 5u);
    for (const SavedForm& f : r.saves) {
        SCOPED_TRACE(f.form);
        EXPECT_GT(f.bytes, 0);
        EXPECT_TRUE(f.loaded);
        EXPECT_TRUE(f.equal);
    }
    // The compressed text is counted in 16-bit characters, its ASCII form in bytes.
    EXPECT_EQ(r.saves[2].bytes, 2 * r.saves[3].bytes);

    // The wardrobe and colour panels were pressed and changed the avatar.
    ASSERT_EQ(r.panels.size(), 2u);
    // The panel's line is printed on failure, since a failed search alone wouldn't show what the
    // report said.
    EXPECT_NE(r.panels[0].find("now wearing"), std::string::npos) << r.panels[0];
    EXPECT_NE(r.panels[1].find("now #"), std::string::npos) << r.panels[1];
    EXPECT_EQ(r.pagesShown, (std::vector<std::string>{"Body", "Wardrobe", "Phone"}));

    EXPECT_EQ(r.pageBefore, "Body");
    EXPECT_EQ(r.pageAfter, "Phone");
    // More than one frame means the pages moved over gradually; a page swapped at once would give
    // 1 or less.
    EXPECT_GT(r.pageChangeFrames, 1);
    // Only the colon is looked for, so the test doesn't depend on the time the clock shows.
    EXPECT_NE(r.phoneClock.find(':'), std::string::npos) << r.phoneClock;
}

TEST(DemoScene, RecordsAWalkAJumpAndTheCameraEveryFrame) {
    DemoScene scene(shortRun(240));
    scene.run();
    const DemoRecording& rec = scene.recording();
    ASSERT_EQ(rec.frames, 240);
    const Vector3 start = rec.playerPositions.front(), end = rec.playerPositions.back();
    // Measured over x and z only, so the height of the jump can't pass for walked distance.
    EXPECT_GT(std::hypot(end.x - start.x, end.z - start.z), 2.0f);
    float highest = 0;
    // Heights are taken relative to the first frame, so ground that doesn't lie at y = 0 makes no
    // difference.
    for (const Vector3& p : rec.playerPositions) highest = std::fmax(highest, p.y - start.y);
    EXPECT_GT(highest, 0.3f);  // the jump, well above a step's bob
    EXPECT_NE(rec.cameraPositions.front(), rec.cameraPositions.back());

    // Every shown bone of every frame was recorded, none left at the origin.
    const int bones = rec.layout.size();
    // Without bones the count below would be 0 and the check would pass on nothing.
    ASSERT_GT(bones, 10);
    int atOrigin = 0;
    for (int f = 0; f < rec.frames; ++f)
        for (int b = 0; b < bones; ++b) atOrigin += rec.pose(f)[b] == Vector3{};
    EXPECT_EQ(atOrigin, 0);
}

// The largest minus the smallest sample of a series over the frames [from, to].
float spread(const TimeSeries& series, int from, int to) {
    // Both start beyond the expected samples, so the first one replaces them: 0.1, 0.4, 0.2 give
    // 0.4 - 0.1 = 0.3. The series needs at least to + 1 samples, as the index isn't checked. If
    // from lies after to, the result is hugely negative and fails any lower bound.
    float lo = 1e9f, hi = -1e9f;
    for (int f = from; f <= to; ++f) {
        lo = std::fmin(lo, series.values[size_t(f)]);
        hi = std::fmax(hi, series.values[size_t(f)]);
    }
    return hi - lo;
}

TEST(DemoScene, SoftPartsJiggleAndTheHairSwaysAsThePlayerMoves) {
    DemoScene scene(shortRun(600));
    scene.run();
    const DemoRecording& rec = scene.recording();
    // The part names below belong to this race, so a default seed that picks another player stops
    // the test here and not with a puzzling list difference.
    ASSERT_EQ(scene.report().race, "HumanFemale");  // the default seed's player
    std::vector<std::string> jiggling, swaying;
    for (const TimeSeries& t : rec.jiggle) jiggling.push_back(t.name);
    for (const TimeSeries& t : rec.sway) swaying.push_back(t.name);
    EXPECT_EQ(jiggling, (std::vector<std::string>{"left breast", "right breast", "left buttock", "right buttock", "belly"}));
    EXPECT_EQ(swaying, (std::vector<std::string>{"Ponytail1", "Ponytail2"}));
    // Walking, stopping and jumping with no rebuild in between still moves every part.
    ASSERT_LT(rec.movingFrom, rec.movingTo);
    for (const auto* group : {&rec.jiggle, &rec.sway})
        for (const TimeSeries& t : *group) {
            SCOPED_TRACE(t.name);
            EXPECT_GT(spread(t, rec.movingFrom, rec.movingTo), 0.02f);
        }
}

TEST(DemoScene, TheOrbitCameraIsPinchedCloserAndTheMinimapHangsAbove) {
    DemoScene scene(shortRun(600));
    scene.run();
    const DemoRecording& rec = scene.recording();
    const int head = rec.layout.head;
    float closest = 1e9f;
    // Keeps the smallest distance between camera and head over the whole run, because the pinch
    // may happen at any frame. It has to fall from about 2.4 at the start to below 1.
    for (int f = 0; f < rec.frames; ++f) closest = std::fmin(closest, distance(rec.cameraPositions[size_t(f)], rec.pose(f)[head]));
    EXPECT_NEAR(distance(rec.cameraPositions[0], rec.pose(0)[head]), 2.4f, 0.05f);
    EXPECT_LT(closest, 1.0f);
    // First, middle and last frame: 0, 300 and 599 for this run.
    for (int f : {0, rec.frames / 2, rec.frames - 1}) {
        SCOPED_TRACE(f);
        const Vector3 above = rec.minimapPositions[size_t(f)], player = rec.playerPositions[size_t(f)];
        // The height is a fixed 30, not 30 above the player, whereas x and z have to follow the
        // player.
        EXPECT_FLOAT_EQ(above.y, 30);
        EXPECT_NEAR(above.x, player.x, 1e-4f);
        EXPECT_NEAR(above.z, player.z, 1e-4f);
    }
}

TEST(DemoScene, ACrowdOfEightStandsBesideThePlayer) {
    DemoScene scene(shortRun(2));
    // Read without running a frame: the crowd is already recorded when the scene has been
    // constructed.
    const DemoRecording& rec = scene.recording();
    ASSERT_EQ(rec.crowd.size(), 8u);
    ASSERT_EQ(scene.report().crowd.size(), 8u);
    // Starting from 0 makes the first member stand at a positive x as well, and the strict
    // comparison rules out two members at the same place.
    float previousX = 0;
    for (const SkeletonPose& member : rec.crowd) {
        SCOPED_TRACE(member.label);
        ASSERT_FALSE(member.positions.empty());
        EXPECT_GT(member.positions.front().x, previousX);  // in a row, away from the player
        previousX = member.positions.front().x;
    }
}

TEST(DemoScene, TheDnaChangesReshapeTheRecordedSkeleton) {
    DemoScene scene(shortRun());
    scene.run();
    const DemoRecording& rec = scene.recording();
    ASSERT_EQ(rec.beforeDna.positions.size(), rec.afterDna.positions.size());
    const int head = rec.layout.head;
    // Checked before the casts below, which would turn a negative index into a huge one.
    ASSERT_GE(head, 0);
    // Taller after the height change.
    EXPECT_GT(rec.afterDna.positions[size_t(head)].y, rec.beforeDna.positions[size_t(head)].y + 0.05f);
}

TEST(DemoScene, TheSameSeedGivesTheSameAvatar) {
    DemoSettings settings = shortRun(2);
    settings.seed = 3;
    // Both scenes exist at the same time and are compared straight after construction, so the
    // avatar may depend on the seed alone and not on state the first scene leaves behind.
    DemoScene a(settings), b(settings);
    EXPECT_EQ(a.report().race, b.report().race);
    EXPECT_EQ(a.report().wardrobe, b.report().wardrobe);
    EXPECT_EQ(a.report().colors, b.report().colors);
}

TEST(DemoScene, FramesWithoutAScriptedStepAllocateNothing) {
    DemoScene scene(shortRun(600));
    // The marks are known before the first step, which lets the test find the quiet stretch ahead
    // of time.
    const auto& marks = scene.recording().marks;
    // The quiet stretch after the walk begins and before the first slider moves.
    ASSERT_GE(marks.size(), 2u);
    // The three extra frames keep the start of the walk out of the measurement. The loop ends
    // before the frame at to is run, so the slider's step is left out too.
    const int from = marks[0].frame + 3, to = marks[1].frame;
    ASSERT_GT(to - from, 10);
    while (scene.framesRun() < from) scene.step();
    // Starts counting only now, so that allocations during construction and the first frames don't
    // matter.
    testing::AllocationWatch watch;
    while (scene.framesRun() < to) scene.step();
    EXPECT_EQ(watch.total(), 0u);
}

TEST(DemoScene, RefusesSettingsOutsideTheirRanges) {
    struct Case {
        const char* name;
        int frames;
        float fps;
    };
    // The frame limit itself is allowed, so the case uses the first number above it. NaN needs its
    // own case because every ordering comparison with it is false, and a plain test for fps <= 0
    // would let it through.
    const Case cases[] = {
        {"no frames", 0, 60}, {"negative frames", -1, 60}, {"too many frames", DemoSettings::kMaxFrames + 1, 60},
        {"no fps", 10, 0},    {"NaN fps", 10, std::nanf("")}, {"infinite fps", 10, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoSettings s;
        s.frames = c.frames;
        s.fps = c.fps;
        // The braces matter: with parentheses the statement would declare a new variable named s
        // instead of building a scene from the settings.
        EXPECT_THROW(DemoScene{s}, std::invalid_argument);
    }
}

}  // namespace
}  // namespace kelo::demo

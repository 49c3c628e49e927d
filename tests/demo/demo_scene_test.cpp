// The demo scene run headless: what its report says and what it records.

#include "demo/demo_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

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

    EXPECT_EQ(r.pageBefore, "Body");
    EXPECT_EQ(r.pageAfter, "Phone");
    EXPECT_GT(r.pageChangeFrames, 1);
    EXPECT_NE(r.phoneClock.find(':'), std::string::npos) << r.phoneClock;
}

TEST(DemoScene, RecordsAWalkAJumpAndTheCameraEveryFrame) {
    DemoScene scene(shortRun(240));
    scene.run();
    const DemoRecording& rec = scene.recording();
    ASSERT_EQ(rec.frames, 240);
    const Vector3 start = rec.playerPositions.front(), end = rec.playerPositions.back();
    EXPECT_GT(std::hypot(end.x - start.x, end.z - start.z), 2.0f);
    float highest = 0;
    for (const Vector3& p : rec.playerPositions) highest = std::fmax(highest, p.y - start.y);
    EXPECT_GT(highest, 0.3f);  // the jump, well above a step's bob
    EXPECT_NE(rec.cameraPositions.front(), rec.cameraPositions.back());

    // Every shown bone of every frame was recorded, none left at the origin.
    const int bones = rec.layout.size();
    ASSERT_GT(bones, 10);
    int atOrigin = 0;
    for (int f = 0; f < rec.frames; ++f)
        for (int b = 0; b < bones; ++b) atOrigin += rec.pose(f)[b] == Vector3{};
    EXPECT_EQ(atOrigin, 0);
}

TEST(DemoScene, TheDnaChangesReshapeTheRecordedSkeleton) {
    DemoScene scene(shortRun());
    scene.run();
    const DemoRecording& rec = scene.recording();
    ASSERT_EQ(rec.beforeDna.positions.size(), rec.afterDna.positions.size());
    const int head = rec.layout.head;
    ASSERT_GE(head, 0);
    // Taller after the height change.
    EXPECT_GT(rec.afterDna.positions[size_t(head)].y, rec.beforeDna.positions[size_t(head)].y + 0.05f);
}

TEST(DemoScene, TheSameSeedGivesTheSameAvatar) {
    DemoSettings settings = shortRun(2);
    settings.seed = 3;
    DemoScene a(settings), b(settings);
    EXPECT_EQ(a.report().race, b.report().race);
    EXPECT_EQ(a.report().wardrobe, b.report().wardrobe);
    EXPECT_EQ(a.report().colors, b.report().colors);
}

TEST(DemoScene, FramesWithoutAScriptedStepAllocateNothing) {
    DemoScene scene(shortRun(600));
    const auto& marks = scene.recording().marks;
    // The quiet stretch after the walk begins and before the first slider moves.
    ASSERT_GE(marks.size(), 2u);
    const int from = marks[0].frame + 3, to = marks[1].frame;
    ASSERT_GT(to - from, 10);
    while (scene.framesRun() < from) scene.step();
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
    const Case cases[] = {
        {"no frames", 0, 60}, {"negative frames", -1, 60}, {"too many frames", DemoSettings::kMaxFrames + 1, 60},
        {"no fps", 10, 0},    {"NaN fps", 10, std::nanf("")}, {"infinite fps", 10, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoSettings s;
        s.frames = c.frames;
        s.fps = c.fps;
        EXPECT_THROW(DemoScene{s}, std::invalid_argument);
    }
}

}  // namespace
}  // namespace kelo::demo

/*
 * Checks a Kelo_JiggleBoneDiagnostic, which drives a single bone with spring settings of its own.
 * The fixture hangs the bone under a raised and turned parent, and diagnostic() adds the component
 * with the directions a test asks for. A frame steps the dynamic point, scales the bone by how far
 * that point lags behind its target and draws four lines, which the tests read back from
 * RecordedDebugLines.
 */
#include <gtest/gtest.h>

#include "motion/jiggle_bone_diagnostic.h"
#include "platform/headless/recorded_drawing.h"
#include "platform/headless/recorded_log.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

class JiggleBoneDiagnosticTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
        parent.transform().setPosition({0, 1, 0});
        // The turn makes the parent's axes differ from the world's, so a direction used without
        // the parent's rotation would miss the expected values.
        parent.transform().setRotation(Quaternion::euler(0, 30, 0));
        boneObject.transform().setParent(&parent.transform(), false);
        boneObject.transform().setLocalPosition({0.1f, 0.2f, 0});
    }
    Kelo_JiggleBoneDiagnostic& diagnostic(Vector3 axis, Vector3 up) {
        // The scene sets the directions before the component is created.
        boneObject.setActive(false);
        // Creation seeds dynamicPos from the bone axis. On an active object that would happen
        // here, before the two directions below are set.
        auto& d = boneObject.addComponent<Kelo_JiggleBoneDiagnostic>();
        d.boneAxis = axis;
        d.upDirection = up;
        boneObject.setActive(true);
        return d;
    }

    World world;
    SceneObject& parent = world.createObject("Spine");
    SceneObject& boneObject = world.createObject("Tuned");
};

TEST_F(JiggleBoneDiagnosticTest, StepsItsOwnBoneWithItsOwnSettingsAndDrawsWhatItSees) {
    auto& d = diagnostic({0, 0, 1}, {-1, 0, 0});
    Transform& bone = boneObject.transform();
    const Quaternion parentRotation = parent.transform().rotation();
    // The target lies at twice the bone axis from the bone, in the parent's frame.
    const Vector3 forward = parentRotation * Vector3{0, 0, 2};
    const Vector3 target = bone.position() + forward;
    expectNear(d.dynamicPos, target);  // seeded on its target when created

    // The point starts at rest on its target, so the spring has nothing to pull on yet and gravity
    // makes the first movement.
    const JiggleMotion expected = stepJiggleSpring({0.3f, 0.9f, 0.3f, 0.75f}, target, {{}, {}, {}, d.dynamicPos});
    world.step(1 / 60.0f);
    expectNear(d.dynamicPos, expected.dynamicPosition, 1e-5f);
    expectNear(d.vel, expected.velocity, 1e-5f);
    const float lag = (d.dynamicPos - target).length();
    // A lag of 0.1 would give {0.985, 0.985, 1.02}: thinner across the axis and longer along it.
    expectNear(bone.localScale(), {1 - lag * 0.15f, 1 - lag * 0.15f, 1 + lag * 0.2f}, 1e-5f);

    const auto& lines = RecordedDebugLines::lines();
    ASSERT_EQ(lines.size(), 4u);
    // The three arrays share one index, the order of drawing: bone axis, up direction, then a
    // short upright mark at the target and one at the dynamic point.
    const Color colours[] = {Color::blue(), Color::green(), Color::yellow(), Color::red()};
    const Vector3 starts[] = {bone.position(), bone.position(), target, d.dynamicPos};
    const Vector3 directions[] = {forward, parentRotation * Vector3{-1, 0, 0}, {0, 0.2f, 0}, {0, 0.2f, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[size_t(i)].color, colours[i]);
        expectNear(lines[size_t(i)].start, starts[i], 1e-5f);
        expectNear(lines[size_t(i)].end - lines[size_t(i)].start, directions[i], 1e-5f);
    }
}

TEST_F(JiggleBoneDiagnosticTest, AZeroAxisSinksUnderGravityAlone) {
    auto& d = diagnostic({}, {});
    const Vector3 start = boneObject.transform().position();
    expectNear(d.dynamicPos, start);
    // Without an axis the target is the bone's own position, so there is no sideways pull and x
    // must stay.
    world.step(1 / 60.0f);
    EXPECT_NEAR(d.dynamicPos.x, start.x, 1e-6f);
    EXPECT_LT(d.dynamicPos.y, start.y);
}

TEST_F(JiggleBoneDiagnosticTest, DebugAndSquashSwitchesChangeOnlyWhatTheySay) {
    struct Run {
        Vector3 point;
        Vector3 scale;
        size_t lines;
    };
    auto run = [&](bool debug, bool squash) {
        World w;
        SceneObject& o = w.createObject("Tuned");
        // A start other than 1 tells a scale that was left alone from one that was written.
        o.transform().setLocalScale({1.5f, 1.5f, 1.5f});
        o.setActive(false);
        auto& d = o.addComponent<Kelo_JiggleBoneDiagnostic>();
        d.boneAxis = {0, 0, 1};
        d.upDirection = {0, 1, 0};
        d.debugMode = debug;
        d.SquashAndStretch = squash;
        o.setActive(true);
        for (int i = 0; i < 3; ++i) w.step(1 / 60.0f);
        return Run{d.dynamicPos, o.transform().localScale(), RecordedDebugLines::lines().size()};
    };
    const Run both = run(true, true);
    const Run quiet = run(false, true);
    const Run unscaled = run(true, false);
    EXPECT_EQ(quiet.point, both.point);
    EXPECT_EQ(quiet.lines, 0u);
    // Three frames were run, so four lines means that the record holds the last frame's only.
    EXPECT_EQ(both.lines, 4u);
    EXPECT_EQ(unscaled.point, both.point);
    EXPECT_EQ(unscaled.scale, Vector3(1.5f, 1.5f, 1.5f));
    EXPECT_NE(both.scale, Vector3(1.5f, 1.5f, 1.5f));
}

}  // namespace
}  // namespace kelo

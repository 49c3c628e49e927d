/*
 * Checks the breast, buttock and belly controllers on avatars with real rigs, from finding their
 * bones to moving them. A controller picks its region's bones by the kind of rig the race has,
 * takes a size factor of twice the DNA value and seats the dynamic points on their targets. It
 * does so when it is added to a built avatar, and again when the avatar is rebuilt, which setDna
 * and forceUpdate bring about. frame() then steps the springs and turns and scales the bones.
 * Expected motion comes from stepJiggleSpring and must be worked out before the frame that it
 * predicts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "motion/jiggle_regions.h"
#include "platform/headless/recorded_log.h"
#include "tests/support/allocation_counter.h"
#include "tests/motion/motion_scene.h"

namespace kelo {
namespace {

class JiggleRegionsTest : public testing::MotionScene {
protected:
    // The next step of an element at one step per frame, worked out from where its bone hangs now.
    static JiggleMotion nextStep(const JiggleElement& e) {
        // Reads the element's state as it stands, so it has to be called before frame();
        // afterwards the element already holds the result and this would give the step after it.
        // It does not suit a controller with a fixed rate, where a frame need not be one step.
        return stepJiggleSpring({e.Stiffness, e.Mass, e.Damping, e.Gravity}, targetOf(*e.Bone, e.BoneAxis),
                                {e.Force, e.Acceleration, e.Velocity, e.DynamicPosition});
    }
};

// Each Bone is dereferenced for its name, so the elements must hold living bones; after a
// destroyed bone, rebuild before calling this.
std::vector<std::string> boneNames(std::span<const JiggleElement> elements) {
    std::vector<std::string> names;
    for (const JiggleElement& e : elements) names.push_back(e.Bone->sceneObject().name());
    return names;
}

// The seated dynamic point: the target point with the bone's current rotation.
Vector3 seatedPoint(const JiggleElement& e) { return e.Bone->position() + e.Bone->transformDirection(e.BoneAxis * 2); }

// Names are compared whole and with their case: "humanfemale" and "O3n Female" differ from known
// races in case alone and still give "other" with an empty gender. Kind and gender are told apart
// because races of one kind share bone names while the buttock rotation also depends on gender.
TEST(JiggleSkeletonKind, KnownRaceNamesOnlyAndExactly) {
    struct Case {
        const char* race;
        const char* kind;
        const char* gender;
    } cases[] = {
        {"HumanMale", "Standard", "male"},     {"HumanFemaleHighPoly", "Standard", "female"},
        {"HumanFemale2", "Standard", "female"}, {"o3n Male", "o3n", "male"},
        {"o3n Female", "o3n", "female"},       {"humanfemale", "other", ""},
        {"O3n Female", "other", ""},           {"", "other", ""},
        {"Capsule", "other", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.race);
        EXPECT_EQ(jiggleSkeletonKind(c.race), c.kind);
        EXPECT_EQ(jiggleRaceGender(c.race), c.gender);
    }
}

TEST_F(JiggleRegionsTest, BreastElementsTakeTheRigsRotationsSettingsAndDnaSize) {
    struct Case {
        const char* race;
        std::vector<std::string> bones;
        std::vector<Vector3> rotations;
    } cases[] = {
        {"HumanFemale", {"LeftOuterBreast", "RightOuterBreast"}, {{70, 0, -76}, {70, 0, -104}}},
        {"o3n Female", {"PectoralAdjust_L", "PectoralAdjust_R"}, {{45, 0, -67}, {45, 0, -113}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.race);
        AvatarComponent& avatar = builtAvatar(c.race);
        auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
        // No frame is needed: on an avatar that is already built, adding the component initialises
        // it.
        ASSERT_TRUE(breasts.initialized());
        EXPECT_EQ(breasts.currentAvatar(), c.race);
        ASSERT_EQ(boneNames(breasts._jigglers), c.bones);
        // A DNA value of 0.5 gives a factor of 1, which keeps the bone's normal size; 0.8 gives
        // 1.6.
        const float size = 2 * avatar.getDna().at("breastSize").get();
        for (size_t i = 0; i < c.bones.size(); ++i) {
            const JiggleElement& e = breasts._jigglers[i];
            EXPECT_EQ(e.BoneType, "breast");
            EXPECT_EQ(e.BoneAxis, Vector3(0, 0, 1));
            EXPECT_EQ(e.UpDirection, Vector3(-1, 0, 0));
            // The two sides mirror each other around a Z angle of -90: -76 and -104 lie 14 degrees
            // to either side of it, -67 and -113 lie 23 degrees.
            EXPECT_EQ(e.ExtraRotation, c.rotations[i]);
            EXPECT_EQ(e.Stiffness, 0.15f);
            EXPECT_EQ(e.Mass, 0.9f);
            EXPECT_EQ(e.Damping, 0.15f);
            EXPECT_EQ(e.Gravity, 0.75f);
            EXPECT_EQ(e.FrontStretch, 0.2f);
            EXPECT_EQ(e.SideStretch, 0.15f);
            EXPECT_EQ(e.AnatomyScaleFactor, size);
            expectNear(e.DynamicPosition, seatedPoint(e));
        }
    }
}

TEST_F(JiggleRegionsTest, ButtRotationsFollowTheRaceGender) {
    struct Case {
        const char* race;
        const char* gender;
        std::vector<std::string> bones;
        Vector3 up;
        Vector3 rotation;
    } cases[] = {
        {"HumanFemale", "female", {"LeftGluteus", "RightGluteus"}, {1, 0, 0}, {-67, 180, -90}},
        {"HumanMale", "male", {"LeftGluteus", "RightGluteus"}, {1, 0, 0}, {20, 45, -90}},
        {"o3n Male", "male", {"GluteusAdjust_L", "GluteusAdjust_R"}, {-1, 0, 0}, {-90, 0, 90}},
    };
    // The two Standard races share bones and up direction and differ in rotation, so gender alone
    // picks between them. The o3n case shows that the up direction goes with the rig.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.race);
        AvatarComponent& avatar = builtAvatar(c.race);
        auto& butt = avatar.sceneObject().addComponent<Kelo_JiggleButt>();
        EXPECT_EQ(butt.gender(), c.gender);
        ASSERT_EQ(boneNames(butt._jigglers), c.bones);
        // Unlike the breasts, both sides take the same rotation, so one expected value serves for
        // the pair.
        for (const JiggleElement& e : butt._jigglers) {
            EXPECT_EQ(e.BoneType, "butt");
            EXPECT_EQ(e.BoneAxis, Vector3(0, 0, -1));
            EXPECT_EQ(e.UpDirection, c.up);
            EXPECT_EQ(e.ExtraRotation, c.rotation);
            EXPECT_EQ(e.AnatomyScaleFactor, 2 * avatar.getDna().at("gluteusSize").get());
        }
    }
}

TEST_F(JiggleRegionsTest, EachFrameStepsTheSpringTurnsAndScalesTheBone) {
    AvatarComponent& avatar = builtAvatar();
    // A size of 0.7 gives the factor 1.4 in the scale check below. It is set before the controller
    // is added, so the first initialisation already picks it up.
    setDna(avatar, "breastSize", 0.7f);
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    for (int f = 0; f < 3; ++f) {
        // Move the body so that the spring has something to follow.
        avatar.transform().setPosition({0.05f * float(f), 0.02f * float(f), 0});
        // Motion and targets are stored before the frame, because the frame overwrites the state
        // they are worked out from.
        std::vector<JiggleMotion> expected;
        std::vector<Vector3> targets;
        for (const JiggleElement& e : breasts._jigglers) {
            targets.push_back(testing::MotionScene::targetOf(*e.Bone, e.BoneAxis));
            expected.push_back(stepJiggleSpring({e.Stiffness, e.Mass, e.Damping, e.Gravity}, targets.back(),
                                                {e.Force, e.Acceleration, e.Velocity, e.DynamicPosition}));
        }
        frame();
        for (size_t i = 0; i < expected.size(); ++i) {
            const JiggleElement& e = breasts._jigglers[i];
            expectNear(e.Force, expected[i].force, 1e-5f);
            expectNear(e.Velocity, expected[i].velocity, 1e-5f);
            expectNear(e.DynamicPosition, expected[i].dynamicPosition, 1e-5f);
            const Transform& b = *e.Bone;
            const Quaternion parent = b.parent()->rotation();
            // The bone looks from its own position toward the point after the step, with the up
            // direction carried by the parent's rotation. The extra rotation stands on the right
            // of the product, so it turns the bone about its own axes after the look; on the left
            // it would turn about the world's axes.
            const Quaternion look = Quaternion::lookRotation(e.DynamicPosition - b.position(), parent * e.UpDirection);
            EXPECT_LT(angleBetween(b.rotation(), look * Quaternion::euler(e.ExtraRotation)), 0.2f);
            const float lag = (e.DynamicPosition - targets[i]).length();
            // The size factor multiplies the stretch. A lag of 0.1 lengthens the Z scale to 1 +
            // 0.1 * 0.2 = 1.02, and times 1.4 that is 1.428.
            expectNear(b.localScale(), squashAndStretchFactor(e.BoneAxis, lag, 0.2f, 0.15f) * 1.4f, 1e-5f);
        }
    }
}

TEST_F(JiggleRegionsTest, SameRaceRebuildRefreshesSizeAndReseatsThePoints) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    // A copy, since the rebuild changes the live elements in place and there would be nothing left
    // to compare their bones with.
    const std::vector<JiggleElement> before(breasts._jigglers.begin(), breasts._jigglers.end());
    // These frames let the points sink away from their seats, so the check after the rebuild can
    // tell a point that was seated again from one that never moved.
    frame();
    frame();
    setDna(avatar, "breastSize", 0.8f);
    ASSERT_EQ(breasts._jigglers.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const JiggleElement& e = breasts._jigglers[i];
        EXPECT_EQ(e.Bone, before[i].Bone);  // the same elements, refreshed
        EXPECT_FLOAT_EQ(e.AnatomyScaleFactor, 1.6f);
        expectNear(e.DynamicPosition, seatedPoint(e));
    }
}

TEST_F(JiggleRegionsTest, ARebuildEveryFrameTakesEachNewShapeSizeAndSetting) {
    // As under a DNA clip: the avatar walks and is rebuilt every frame, each time with other
    // sizes and another height, which moves the region bones' rest poses.
    AvatarComponent& avatar = builtAvatar();
    SceneObject& o = avatar.sceneObject();
    auto& breasts = o.addComponent<Kelo_JiggleBreasts>();
    auto& butt = o.addComponent<Kelo_JiggleButt>();
    auto& belly = o.addComponent<Kelo_JiggleBelly>();
    // The third row repeats the sizes of the second and changes only height and stiffness. The
    // fourth keeps those two and takes the sizes close to or onto the ends of their range, down to
    // a belly factor of 0.
    struct Shape {
        float breastSize, gluteusSize, belly, height, stiffness;
    } shapes[] = {{0.5f, 0.5f, 0.5f, 0.5f, 0.15f}, {0.8f, 0.3f, 0.9f, 0.7f, 0.15f}, {0.8f, 0.3f, 0.9f, 0.2f, 0.4f},
                  {0.1f, 1.0f, 0.0f, 0.2f, 0.4f}};
    std::vector<Vector3> lastSeated(breasts._jigglers.size());
    for (size_t f = 0; f < std::size(shapes); ++f) {
        SCOPED_TRACE(f);
        const Shape& s = shapes[f];
        frame();
        avatar.transform().setPosition({0.1f * float(f), 0, 0});
        // The map is a local, but setting its entries changes the avatar's own DNA, which the
        // forceUpdate below hands on to the controllers.
        DnaMap dna = avatar.getDna();
        dna.at("breastSize").set(s.breastSize);
        dna.at("gluteusSize").set(s.gluteusSize);
        dna.at("belly").set(s.belly);
        dna.at("height").set(s.height);
        // A setting on the controller reaches its elements at the next initialisation, so it has
        // to be written before the forceUpdate.
        breasts._breastStiffness = s.stiffness;
        avatar.forceUpdate(true, false, false);

        ASSERT_TRUE(breasts.initialized() && butt.initialized() && belly.initialized());
        EXPECT_EQ(belly.anatomyScaleFactor(), 2 * s.belly);
        for (const JiggleElement& e : butt._jigglers) EXPECT_EQ(e.AnatomyScaleFactor, 2 * s.gluteusSize);
        for (size_t i = 0; i < breasts._jigglers.size(); ++i) {
            const JiggleElement& e = breasts._jigglers[i];
            EXPECT_EQ(e.AnatomyScaleFactor, 2 * s.breastSize);
            EXPECT_EQ(e.Stiffness, s.stiffness);
            // Seated exactly on the target of the bone as the build left it.
            EXPECT_EQ(e.DynamicPosition, seatedPoint(e));
            // The avatar has moved on by 0.1 since the last round, so an equal point would be a
            // seat left over from the build before. The first round has nothing to compare with.
            if (f > 0) {
                EXPECT_NE(e.DynamicPosition, lastSeated[i]);
            }
            lastSeated[i] = e.DynamicPosition;
        }
    }
}

TEST_F(JiggleRegionsTest, ARebuildAfterAChangeUnderTheControllerLooksEverythingUpAgain) {
    struct Case {
        const char* change;
        // A std::function rather than a plain function pointer, because the first case captures
        // the fixture to run a frame.
        std::function<void(AvatarComponent&, Kelo_JiggleBreasts&, Kelo_JiggleButt&)> make;
        std::vector<std::string> breastBones;
        const char* race;
    } cases[] = {
        {"a region bone destroyed",
         [this](AvatarComponent&, Kelo_JiggleBreasts& breasts, Kelo_JiggleButt&) {
             // The bone goes only at the end of a frame, so the case runs one; without it the
             // rebuild would still find the bone alive.
             breasts._jigglers[0].Bone->sceneObject().destroy();
             frame();
         },
         {"RightOuterBreast"}, "HumanFemale"},
        {"the elements cleared by hand",
         [](AvatarComponent&, Kelo_JiggleBreasts& breasts, Kelo_JiggleButt&) { breasts._jigglers.clear(); },
         {"LeftOuterBreast", "RightOuterBreast"}, "HumanFemale"},
        {"the buttock controller asked about a male race",
         [](AvatarComponent&, Kelo_JiggleBreasts&, Kelo_JiggleButt& butt) { EXPECT_EQ(butt.GetSkeleton("o3n Male"), "o3n"); },
         {"LeftOuterBreast", "RightOuterBreast"}, "HumanFemale"},
        {"another race of the same rig", [](AvatarComponent& avatar, Kelo_JiggleBreasts&, Kelo_JiggleButt&) { avatar.changeRace("HumanFemale2"); },
         {"LeftOuterBreast", "RightOuterBreast"}, "HumanFemale2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        AvatarComponent& avatar = builtAvatar();
        auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
        auto& butt = avatar.sceneObject().addComponent<Kelo_JiggleButt>();
        frame();
        // One rebuild with nothing changed comes first, so the change below meets a controller
        // that has already refreshed its elements once. The rebuild after it has to notice the
        // change and still arrive at 2 * 0.7 = 1.4.
        setDna(avatar, "breastSize", 0.6f);
        c.make(avatar, breasts, butt);
        setDna(avatar, "breastSize", 0.7f);
        frame();
        ASSERT_TRUE(breasts.initialized());
        EXPECT_EQ(breasts.currentAvatar(), c.race);
        EXPECT_EQ(boneNames(breasts._jigglers), c.breastBones);
        for (const JiggleElement& e : breasts._jigglers) EXPECT_FLOAT_EQ(e.AnatomyScaleFactor, 1.4f);
        // Asking GetSkeleton about a male race must leave nothing behind after the rebuild: the
        // gender is that of the avatar's own race again, and the rotation is the one for
        // HumanFemale.
        EXPECT_EQ(butt.gender(), "female");
        for (const JiggleElement& e : butt._jigglers) EXPECT_EQ(e.ExtraRotation, Vector3(-67, 180, -90));
    }
}

TEST_F(JiggleRegionsTest, ARaceSwitchRebuildsFromTheNewRigsBones) {
    AvatarComponent& avatar = builtAvatar("HumanFemale");
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    auto& belly = avatar.sceneObject().addComponent<Kelo_JiggleBelly>();
    frame();
    avatar.changeRace("o3n Female");
    // Checked before any frame: the controllers follow the race inside changeRace, while the old
    // rig's bones still exist beside the new ones.
    EXPECT_EQ(breasts.skeletonKind(), "o3n");
    EXPECT_EQ(boneNames(breasts._jigglers), (std::vector<std::string>{"PectoralAdjust_L", "PectoralAdjust_R"}));
    EXPECT_EQ(breasts._jigglers[1].ExtraRotation, Vector3(45, 0, -113));
    ASSERT_NE(belly.monitoredBone(), nullptr);
    EXPECT_EQ(belly.monitoredBone()->sceneObject().name(), "BellyAdjust");
    // The old rig goes at the end of this frame; the controllers already drive the new one.
    frame();
    frame();
    for (const JiggleElement& e : breasts._jigglers) EXPECT_TRUE(isFinite(e.DynamicPosition));

    // Away to a rig of another kind and back to the same race: its old bones are gone, so the
    // elements are found again.
    avatar.changeRace("Capsule");
    // This frame removes the o3n bones. Without it the way back could find the old bones still
    // alive and would not show that the elements are looked up again.
    frame();
    EXPECT_FALSE(breasts.initialized());
    avatar.changeRace("o3n Female");
    ASSERT_TRUE(breasts.initialized());
    for (const JiggleElement& e : breasts._jigglers) EXPECT_TRUE(e.Bone);
    frame();
    // Losing the old bones and passing through a rig that has no region bones are ordinary events,
    // so neither may leave a line in the log.
    EXPECT_TRUE(RecordedLog::lines().empty());
}

TEST_F(JiggleRegionsTest, AFixedRateKeepsItsTimeThroughAvatarUpdatesEveryFrame) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    breasts.simulationRate.fixedRate = true;
    int moves = 0;
    Vector3 last = breasts._jigglers[0].Velocity;
    // 144 frames of 1/144 s make one second. A frame is shorter than a 1/60 s step, so the steps
    // come out right only if the time left over is carried across frames, and the rebuild before
    // each frame must not throw it away.
    for (int i = 0; i < 144; ++i) {
        avatar.forceUpdate(true, false, false);  // as a DNA clip does every frame
        world.step(1 / 144.0f);
        // A frame counts as a step when the velocity differs from the one after the frame before;
        // the comparison adds 0 or 1. Over the second that should come to 60, give or take one for
        // where the first step falls.
        moves += breasts._jigglers[0].Velocity != last;
        last = breasts._jigglers[0].Velocity;
    }
    EXPECT_NEAR(moves, 60, 1);
}

TEST_F(JiggleRegionsTest, AnUnknownRigLeavesEveryControllerStill) {
    AvatarComponent& avatar = builtAvatar("Capsule");
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    auto& belly = avatar.sceneObject().addComponent<Kelo_JiggleBelly>();
    frame();
    // A race that is not known gives no bone names to look for, so the controllers stay without
    // elements and a frame must pass over them.
    EXPECT_EQ(breasts.skeletonKind(), "other");
    EXPECT_FALSE(breasts.initialized());
    EXPECT_TRUE(breasts._jigglers.empty());
    EXPECT_FALSE(belly.initialized());
}

TEST_F(JiggleRegionsTest, AControllerCreatedBeforeTheFirstBuildBuildsAtTheBuildsEvent) {
    AvatarComponent& avatar = addAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    auto& belly = avatar.sceneObject().addComponent<Kelo_JiggleBelly>();
    EXPECT_FALSE(breasts.initialized());
    EXPECT_EQ(breasts.currentAvatar(), "");  // the race does not count as handled yet
    // The first build happens within this frame, and its event starts the controllers. Had the
    // race been recorded when they were added, this build could pass for a mere refresh of
    // elements that do not exist.
    frame();
    EXPECT_TRUE(breasts.initialized());
    EXPECT_EQ(breasts._jigglers.size(), 2u);
    EXPECT_TRUE(belly.initialized());
}

// A renderer put on the avatar before its first build, with bones of its own.
SkinnedMeshRenderer& earlyRenderer(World& world, AvatarComponent& avatar, std::vector<const char*> names) {
    auto& renderer = avatar.sceneObject().addComponent<SkinnedMeshRenderer>();
    // These bones are loose objects in the world, not children of the avatar, so a test can tell
    // them from the bones that the build brings under the same names.
    for (const char* name : names) renderer.bones.emplace_back(&world.createObject(name).transform());
    return renderer;
}

TEST_F(JiggleRegionsTest, AFailedDnaLookupDuringARebuildDoesNotCountAsDone) {
    AvatarComponent& avatar = addAvatar();
    earlyRenderer(world, avatar, {"LeftOuterBreast", "RightOuterBreast"});  // no DNA before the build
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "The avatar has no DNA value named 'breastSize'."));
    // The bones were found but their size was not, so the controller has to drop what it began: no
    // elements, and no race recorded as handled.
    EXPECT_FALSE(breasts.initialized());
    EXPECT_TRUE(breasts._jigglers.empty());
    EXPECT_EQ(breasts.currentAvatar(), "");
    frame();  // the build brings the DNA: the next initialisation rebuilds in full
    ASSERT_TRUE(breasts.initialized());
    ASSERT_EQ(breasts._jigglers.size(), 2u);
    // The early renderer's bones have the same names, so only their place under the avatar shows
    // that the elements now hold the built rig's bones.
    for (const JiggleElement& e : breasts._jigglers) EXPECT_TRUE(e.Bone->isChildOf(avatar.transform()));
}

TEST_F(JiggleRegionsTest, NoRegionBonesStaysStillUntilALaterInitialisationFindsSome) {
    AvatarComponent& avatar = addAvatar();
    // "Hips" belongs to neither region, so the race is known and a renderer is there, but the
    // search finds nothing to drive.
    earlyRenderer(world, avatar, {"Hips"});
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    auto& belly = avatar.sceneObject().addComponent<Kelo_JiggleBelly>();
    EXPECT_FALSE(breasts.initialized());
    EXPECT_FALSE(belly.initialized());
    frame();  // same race, now with the rig's bones
    EXPECT_TRUE(breasts.initialized());
    EXPECT_EQ(breasts._jigglers.size(), 2u);
    EXPECT_TRUE(belly.initialized());
    EXPECT_NE(belly.monitoredBone(), nullptr);
}

TEST_F(JiggleRegionsTest, SquashAndStretchAloneCarriesTheDnaSize) {
    struct Case {
        const char* name;
        bool squash;
        float breastSize;
        bool scaledToZero;
    } cases[] = {{"size 0 flattens the bone", true, 0, true}, {"squash off leaves the scale", false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarComponent& avatar = builtAvatar();
        // The size is set before the controller exists and again after the switch is changed; the
        // second call is there for the rebuild it causes.
        setDna(avatar, "breastSize", c.breastSize);
        auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
        breasts._breastSquashAndStretch = c.squash;
        setDna(avatar, "breastSize", c.breastSize);  // the setting reaches the elements
        Transform& b = bone(avatar, "LeftOuterBreast");
        b.setLocalScale({1.1f, 1.2f, 1.3f});  // as animation left it
        frame();
        // With squash and stretch on, the factor 2 * 0 = 0 replaces the animated scale with zero.
        // With it off the controller does not write the scale at all, so a size of 0 has no
        // effect.
        EXPECT_EQ(b.localScale(), c.scaledToZero ? Vector3() : Vector3(1.1f, 1.2f, 1.3f));
    }
}

TEST_F(JiggleRegionsTest, BellyFactorFollowsItsDnaFromTheFirstRebuildAfterFindingTheBone) {
    AvatarComponent& avatar = builtAvatar();
    // The value is written without a rebuild. The belly controller starts with a factor of 1 all
    // the same, not 2 * 0.8 = 1.6; the first rebuild after it has found its bone brings the 1.6.
    avatar.getDna().at("belly").set(0.8f);
    auto& belly = avatar.sceneObject().addComponent<Kelo_JiggleBelly>();
    ASSERT_NE(belly.monitoredBone(), nullptr);
    EXPECT_EQ(belly.monitoredBone()->sceneObject().name(), "LowerBackBelly");
    EXPECT_EQ(belly.anatomyScaleFactor(), 1);
    frame();
    // The factor is still 1 here, so the Z scale shows the stretch alone: 1 plus 0.2 times the
    // lag.
    EXPECT_NEAR(belly.monitoredBone()->localScale().z, 1 + 0.2f * (belly.dynamicPosition() -
                testing::MotionScene::targetOf(*belly.monitoredBone(), {0, 0, 1})).length(), 1e-4f);
    avatar.forceUpdate(true, false, false);
    EXPECT_FLOAT_EQ(belly.anatomyScaleFactor(), 1.6f);

    // Its spring settings are read at every step: no stiffness and no gravity, no motion.
    belly._bellyStiffness = 0;
    belly._bellyGravity = 0;
    frame();
    const Vector3 settled = belly.dynamicPosition();
    const Vector3 velocity = belly.velocity();
    frame();
    // Without any force the point coasts, moving on by the velocity it already had. Velocity is a
    // distance per step and not per second, so it is added without the frame time.
    expectNear(belly.dynamicPosition(), settled + velocity, 1e-6f);
}

TEST_F(JiggleRegionsTest, CharacterCompleteHandsTheSettingsToTheAvatarsController) {
    AvatarComponent& avatar = builtAvatar();
    // The source sits on an object without an avatar and only carries settings; the controller
    // that drives the bones is the one added to the avatar's own object.
    auto& source = world.createObject("Settings").addComponent<Kelo_JiggleButt>();
    source._buttStiffness = 0.4f;
    source._buttSideStretch = 0.05f;
    source.simulationRate.fixedRate = true;
    source.OnCharacterComplete(*avatar.data());
    auto* added = avatar.sceneObject().getComponent<Kelo_JiggleButt>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->_buttStiffness, 0.4f);
    EXPECT_EQ(added->_buttSideStretch, 0.05f);
    EXPECT_TRUE(added->simulationRate.fixedRate);
    ASSERT_TRUE(added->initialized());
    EXPECT_EQ(added->_jigglers[0].Stiffness, 0.15f);  // set up with its defaults when it was created
    avatar.forceUpdate(true, false, false);
    EXPECT_EQ(added->_jigglers[0].Stiffness, 0.4f);  // the next initialisation takes the copy
    source.OnCharacterComplete(*avatar.data());
    EXPECT_EQ(avatar.sceneObject().getComponent<Kelo_JiggleButt>(), added);  // found, not added again
}

TEST_F(JiggleRegionsTest, FollowsTheAvatarOnlyWhileEnabled) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    breasts.setEnabled(false);
    setDna(avatar, "breastSize", 0.9f);
    // Still the factor from its creation, although the DNA would now give 1.8: a disabled
    // controller does not hear the rebuild.
    EXPECT_EQ(breasts._jigglers[0].AnatomyScaleFactor, 1);
    breasts.setEnabled(true);
    breasts.setEnabled(false);
    breasts.setEnabled(true);  // subscribed once however often it is enabled
    setDna(avatar, "breastSize", 0.6f);
    EXPECT_FLOAT_EQ(breasts._jigglers[0].AnatomyScaleFactor, 1.2f);
    // Enabling again must not add a second listener, or each avatar update would initialise the
    // controller more than once.
    EXPECT_EQ(avatar.characterUpdated.count(), 1);
}

TEST_F(JiggleRegionsTest, BadNumbersNeverReachALaterFrame) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    auto& butt = avatar.sceneObject().addComponent<Kelo_JiggleButt>();

    setDna(avatar, "breastSize", NAN);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning,
                              "Kelo_JiggleBreasts on Avatar: the DNA value breastSize is not a finite number; the size factor is 1."));
    // Without the fallback to 1 the NAN would go through the factor into the bone's scale.
    EXPECT_EQ(breasts._jigglers[0].AnatomyScaleFactor, 1);

    // Written straight into the elements, past the controller's own settings. A rebuild would
    // overwrite them, so only frames follow until the checks are done.
    butt._jigglers[0].Stiffness = INFINITY;
    butt._jigglers[1].Mass = 0;
    // The sides shrink by the lag times this value, so with 50 any lag above 0.02 would take them
    // below zero. The mass of 0 on the same element would be a division by zero in the spring.
    butt._jigglers[1].SideStretch = 50;
    Transform& gluteus = *butt._jigglers[0].Bone;
    const Vector3 scale = gluteus.localScale();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning,
                              "Kelo_JiggleButt on Avatar: LeftGluteus has a setting that is not a finite number; it is left alone."));
    // The element with the infinite stiffness is passed over as a whole, so its bone keeps the
    // scale it had before these frames.
    EXPECT_EQ(gluteus.localScale(), scale);
    for (const JiggleElement& e : butt._jigglers) {
        EXPECT_TRUE(isFinite(e.DynamicPosition) && isFinite(e.Velocity));
        const Vector3 s = e.Bone->localScale();
        EXPECT_TRUE(isFinite(s));
        EXPECT_GE(std::fmin(s.x, std::fmin(s.y, s.z)), 0);  // flattened, never mirrored
    }

    // A pose that is not finite is waited out; the spring picks up again once it is sound.
    avatar.transform().setPosition({NAN, 0, 0});
    frame();
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning,
                              "Kelo_JiggleBreasts on Avatar: LeftOuterBreast has a pose that is not finite; its spring waits."));
    avatar.transform().setPosition({0, 0, 0});
    frame();
    // Had the NAN got into a dynamic point, it would stay there, since each step starts from the
    // point before it.
    for (const JiggleElement& e : breasts._jigglers) EXPECT_TRUE(isFinite(e.DynamicPosition));

    // A bone destroyed under a running controller is skipped, and the next build finds the rest.
    breasts._jigglers[0].Bone->sceneObject().destroy();
    frame();
    frame();
    EXPECT_FALSE(breasts._jigglers[0].Bone);
    avatar.forceUpdate(true, false, false);
    // The rebuild drops the element whose bone is gone instead of keeping an empty one, and one
    // bone is enough for the controller to count as initialised.
    EXPECT_EQ(breasts._jigglers.size(), 1u);
    EXPECT_TRUE(breasts.initialized());
}

// A controller keeps where its bones live from frame to frame; whatever happens to a bone after
// that, the next frame steps the bone the element holds, from where it hangs now, and never
// touches one it no longer holds.
TEST_F(JiggleRegionsTest, AStepFollowsItsBoneThroughChangesUnderTheController) {
    struct Case {
        const char* name;
        // Changes the first element's bone; returns a bone that the controller must leave alone.
        Transform* (*change)(AvatarComponent&, Kelo_JiggleBreasts&, World&);
    } cases[] = {
        {"re-hung under another bone",
         [](AvatarComponent& avatar, Kelo_JiggleBreasts& b, World&) -> Transform* {
             b._jigglers[0].Bone->setParent(&bone(avatar, "Head"));
             return nullptr;
         }},
        {"an ancestor re-hung",
         [](AvatarComponent& avatar, Kelo_JiggleBreasts&, World&) -> Transform* {
             // Here the breast bone keeps its own parent and only the chain above it changes, so a
             // controller that watched just the direct parent would go on with an outdated pose.
             bone(avatar, "Spine1").setParent(&bone(avatar, "LeftUpLeg"));
             return nullptr;
         }},
        {"replaced by another bone",
         [](AvatarComponent& avatar, Kelo_JiggleBreasts& b, World&) -> Transform* {
             Transform* old = b._jigglers[0].Bone.get();
             // The element keeps its spring state and only the bone is exchanged, so the next step
             // pulls the old point toward the new bone's target.
             b._jigglers[0].Bone = &bone(avatar, "LeftTrapezius");
             return old;
         }},
        {"a moved avatar",
         [](AvatarComponent& avatar, Kelo_JiggleBreasts&, World&) -> Transform* {
             avatar.transform().setPosition({3, 0, 1});
             avatar.transform().setEulerAngles({0, 90, 0});
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarComponent& avatar = builtAvatar();
        auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
        frame();
        frame();
        Transform* untouched = c.change(avatar, breasts, world);
        const Quaternion untouchedRotation = untouched ? untouched->localRotation() : Quaternion::identity();
        std::vector<JiggleMotion> expected;
        // Worked out after the change, because the step must start from where the bones hang now.
        for (const JiggleElement& e : breasts._jigglers) expected.push_back(nextStep(e));
        frame();
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            expectNear(breasts._jigglers[i].DynamicPosition, expected[i].dynamicPosition, 1e-5f);
            expectNear(breasts._jigglers[i].Velocity, expected[i].velocity, 1e-5f);
        }
        if (untouched) {
            // The bone that was replaced is still alive in the rig, and a controller that kept its
            // own note of it would go on turning it.
            EXPECT_EQ(untouched->localRotation(), untouchedRotation);
        }
        // The avatar is removed before the next case, so that its controller does not run on
        // beside the new one.
        avatar.sceneObject().destroy();
        frame();
    }
}

TEST_F(JiggleRegionsTest, ANewObjectInADestroyedBonesPlaceIsNeverDriven) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    auto& belly = avatar.sceneObject().addComponent<Kelo_JiggleBelly>();
    frame();
    // The handles are copied before the bones are destroyed; their index is what later tells
    // whether a new object has taken the same slot.
    const Handle breastBone = breasts._jigglers[0].Bone.handle();
    const Handle bellyBone = belly.monitoredBone()->handle();
    breasts._jigglers[0].Bone->sceneObject().destroy();
    belly.monitoredBone()->sceneObject().destroy();
    frame();
    // New objects take the destroyed bones' slots in the object table (the transform itself or
    // its scene object, whichever comes first).
    std::vector<Transform*> newcomers;
    for (int i = 0; i < 64 && newcomers.size() < 2; ++i) {
        Transform& t = world.createObject("Newcomer").transform();
        for (const Handle gone : {breastBone, bellyBone})
            if (t.handle().index == gone.index || t.sceneObject().handle().index == gone.index) newcomers.push_back(&t);
    }
    // Without two newcomers in the old slots the checks below would prove nothing, so the test
    // stops here.
    ASSERT_EQ(newcomers.size(), 2u);
    frame();
    frame();
    for (Transform* t : newcomers) {
        // A new object starts with no rotation and a scale of one. A controller that went by the
        // slot alone would turn and scale it as if it were the lost bone.
        EXPECT_EQ(t->localRotation(), Quaternion::identity());
        EXPECT_EQ(t->localScale(), Vector3::one());
    }
    EXPECT_FALSE(breasts._jigglers[0].Bone);
    EXPECT_EQ(belly.monitoredBone(), nullptr);
    // The other breast still jiggles.
    const JiggleMotion expected = nextStep(breasts._jigglers[1]);
    frame();
    expectNear(breasts._jigglers[1].DynamicPosition, expected.dynamicPosition, 1e-5f);
}

TEST_F(JiggleRegionsTest, FramesAfterBonesWereLostOrReHungAllocateNothing) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    avatar.sceneObject().addComponent<Kelo_JiggleButt>();
    avatar.sceneObject().addComponent<Kelo_JiggleBelly>();
    // A few frames first, so that what is allocated once at the start is not counted.
    for (int i = 0; i < 3; ++i) frame();
    breasts._jigglers[0].Bone->sceneObject().destroy();
    frame();  // destroyed at its end: the next frame looks every bone up again
    {
        // The watch counts from its construction. Its block ends before the bone is re-hung below,
        // so what setParent itself may allocate stays out of both counts.
        testing::AllocationWatch watch;
        frame();
        EXPECT_EQ(watch.count(), 0u);
    }
    breasts._jigglers[1].Bone->setParent(&bone(avatar, "Head"));
    testing::AllocationWatch watch;
    // The first frame meets the re-hung bone and the second runs with everything in place; neither
    // may allocate.
    frame();
    frame();
    EXPECT_EQ(watch.count(), 0u);
}

TEST_F(JiggleRegionsTest, ARebuildJudgesEachBoneByItsNameAsItStandsAndRefindsReplacedBones) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    frame();
    setDna(avatar, "breastSize", 0.6f);
    // A bone renamed out of the region is no longer refreshed; the other still is.
    breasts._jigglers[0].Bone->sceneObject().setName("Renamed");
    setDna(avatar, "breastSize", 0.8f);
    // The renamed bone keeps the 2 * 0.6 = 1.2 of the rebuild before, while its neighbour moves on
    // to 2 * 0.8 = 1.6. With the name restored, the next rebuild takes it in again.
    EXPECT_FLOAT_EQ(breasts._jigglers[0].AnatomyScaleFactor, 1.2f);
    EXPECT_FLOAT_EQ(breasts._jigglers[1].AnatomyScaleFactor, 1.6f);
    breasts._jigglers[0].Bone->sceneObject().setName("LeftOuterBreast");
    setDna(avatar, "breastSize", 0.7f);
    EXPECT_FLOAT_EQ(breasts._jigglers[0].AnatomyScaleFactor, 1.4f);

    // A bone the skeleton replaced is found again by the next build.
    Transform& old = *breasts._jigglers[0].Bone;
    // The parent is read before the bone is destroyed, since the reference to the old bone must
    // not be used after the frame.
    Transform* spine = old.parent();
    old.sceneObject().destroy();
    frame();
    Transform& replacement = world.createObject("LeftOuterBreast").transform();
    replacement.setParent(spine, false);
    // The new object has the right name and place, but the avatar's skeleton must be told of it
    // before the update for the controller to find it.
    avatar.data()->skeleton->addBone("LeftOuterBreast", replacement);
    avatar.forceUpdate(false, false, true);
    ASSERT_EQ(boneNames(breasts._jigglers), (std::vector<std::string>{"LeftOuterBreast", "RightOuterBreast"}));
    EXPECT_EQ(breasts._jigglers[0].Bone.get(), &replacement);
    frame();
    // The replacement was created without a rotation, so any other value shows that the controller
    // now drives it.
    EXPECT_NE(replacement.localRotation(), Quaternion::identity());
}

TEST_F(JiggleRegionsTest, MonitorJigglingIsOneStepOfOneElement) {
    AvatarComponent& avatar = builtAvatar();
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    breasts.simulationRate.fixedRate = true;  // a single step all the same
    JiggleElement& e = breasts._jigglers[1];
    // The element is a reference into the controller and the call below changes it, so target and
    // expected motion are worked out first.
    const Vector3 target = testing::MotionScene::targetOf(*e.Bone, e.BoneAxis);
    const JiggleMotion expected =
        stepJiggleSpring({e.Stiffness, e.Mass, e.Damping, e.Gravity}, target, {e.Force, e.Acceleration, e.Velocity, e.DynamicPosition});
    breasts.MonitorJiggling(e);
    expectNear(e.DynamicPosition, expected.dynamicPosition, 1e-6f);
    // No frame has run since the controller was added, so the other point must still be exactly
    // where it was seated.
    expectNear(breasts._jigglers[0].DynamicPosition, seatedPoint(breasts._jigglers[0]));  // the other untouched
}

}  // namespace
}  // namespace kelo

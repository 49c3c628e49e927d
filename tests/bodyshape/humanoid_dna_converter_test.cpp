#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/asset_index.h"
#include "platform/avatar/avatar_component.h"
#include "platform/avatar/package_errors.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo {
namespace {

class HumanoidConverter : public ::testing::Test {
protected:
    void SetUp() override {
        startUp();
    }

    // Builds an avatar of the race with the given DNA (every other value neutral).
    AvatarComponent& build(const std::string& race, std::vector<DnaValue> dna = {}) {
        AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar.racePreset = race;
        avatar.queueDna(std::move(dna), true);
        world.step(0.02f);
        EXPECT_TRUE(avatar.isBuilt());
        return avatar;
    }
    static Transform& bone(AvatarComponent& avatar, const char* name) {
        Transform* t = avatar.data()->skeleton->boneTransform(nameHash(name));
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }
    static Vector3 offset(AvatarComponent& avatar, const char* name) {
        return bone(avatar, name).localPosition() - avatar.data()->skeleton->bone(nameHash(name))->restPosition;
    }
    static void expectNear(Vector3 actual, Vector3 expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
    }
    // Degrees about the one axis the rotation turns around (positive or negative).
    static float degreesAbout(Quaternion q, int axis) {
        const float s = axis == 0 ? q.x : (axis == 1 ? q.y : q.z);
        return 2 * std::atan2(s, q.w) * kDegreesPerRadian;
    }

    World world;
};

TEST_F(HumanoidConverter, NeutralFemaleKeepsEveryBoneAtRestButThePosition) {
    AvatarComponent& avatar = build("HumanFemale");
    for (std::string_view name : HumanoidDnaConverterBase::kBoneNames) {
        SCOPED_TRACE(std::string(name));
        const std::string bone = std::string(name);
        Transform& t = HumanoidConverter::bone(avatar, bone.c_str());
        expectNear(t.localScale(), name == "Position" ? Vector3(0.81f, 0.81f, 0.81f) : Vector3::one(), "scale");
        expectNear(offset(avatar, bone.c_str()), Vector3::zero(), "offset");
        EXPECT_NEAR(std::fabs(t.localRotation().w), 1.0f, 1e-6f);
    }
    const AvatarData& data = *avatar.data();
    const Race& race = *data.recipe->race;
    EXPECT_FLOAT_EQ(data.characterHeight, 1.025f * 0.81f * race.baseHeight);
    EXPECT_FLOAT_EQ(data.characterRadius, race.baseRadius);
    EXPECT_FLOAT_EQ(data.characterMass, 0.81f * race.baseMass + 25);
}

TEST_F(HumanoidConverter, NeutralMaleUsesTheMaleConstants) {
    AvatarComponent& avatar = build("HumanMale");
    expectNear(bone(avatar, "Position").localScale(), {0.88f, 0.88f, 0.88f}, "Position");
    expectNear(bone(avatar, "Spine1Adjust").localScale(), {1, 0.9f, 0.7f}, "Spine1Adjust");
    expectNear(bone(avatar, "SpineAdjust").localScale(), {1, 0.9f, 0.8f}, "SpineAdjust");
    expectNear(offset(avatar, "LeftShoulder"), {0, -0.003f, 0}, "LeftShoulder");
    expectNear(offset(avatar, "RightShoulder"), {0, 0.003f, 0}, "RightShoulder");
    const AvatarData& data = *avatar.data();
    const Race& race = *data.recipe->race;
    EXPECT_NEAR(data.characterHeight, 1.025f * 0.88f * race.baseHeight, 1e-5f);
    EXPECT_FLOAT_EQ(data.characterMass, 0.88f * race.baseMass + 26);
}

TEST_F(HumanoidConverter, ClampsEveryValueButTheEyeRotation) {
    struct Case {
        const char* name;
        const char* race;
        std::vector<DnaValue> dna;
        const char* bone;
        enum { Scale, Offset, Rotation } kind;
        Vector3 expected;  // for rotations: x = degrees, y = axis
    };
    const Case cases[] = {
        {"head size 1 doubles the head", "HumanFemale", {{"headSize", 1}}, "Head", Case::Scale, {2, 2, 2}},
        {"head size 0 is held at half", "HumanFemale", {{"headSize", 0}}, "Head", Case::Scale, {0.5f, 0.5f, 0.5f}},
        {"eye rotation 1 turns the left eye", "HumanFemale", {{"eyeRotation", 1}}, "LeftEyeAdjust", Case::Rotation, {10, 0, 0}},
        {"eye rotation 1 turns the right eye back", "HumanFemale", {{"eyeRotation", 1}}, "RightEyeAdjust", Case::Rotation, {-10, 0, 0}},
        {"eye rotation 3 is not clamped", "HumanFemale", {{"eyeRotation", 3}}, "LeftEyeAdjust", Case::Rotation, {50, 0, 0}},
        {"ears rotation 0 clamps the left ear", "HumanFemale", {{"earsRotation", 0}}, "LeftEarAdjust", Case::Rotation, {-15, 2, 0}},
        {"ears rotation 0 clamps the right ear", "HumanFemale", {{"earsRotation", 0}}, "RightEarAdjust", Case::Rotation, {15, 2, 0}},
        {"ears rotation 1", "HumanFemale", {{"earsRotation", 1}}, "RightEarAdjust", Case::Rotation, {-20, 2, 0}},
        {"small feet shift the female forward", "HumanFemale", {{"feetSize", 0}}, "Position", Case::Offset, {0.0675f, 0, 0}},
        {"small feet shift the male forward", "HumanMale", {{"feetSize", 0}}, "Position", Case::Offset, {0.0675f, 0, 0}},
        {"big feet, female", "HumanFemale", {{"feetSize", 1}}, "Position", Case::Offset, {-0.085f, 0, 0}},
        {"big feet, male", "HumanMale", {{"feetSize", 1}}, "Position", Case::Offset, {-0.1f, 0, 0}},
        {"long legs scale the position", "HumanFemale", {{"legsSize", 1}}, "Position", Case::Scale, {1.31f, 1.31f, 1.31f}},
        {"long legs shrink the lower back", "HumanFemale", {{"legsSize", 1}}, "LowerBack", Case::Scale, {0.5f, 0.5f, 0.5f}},
        {"long legs thin the upper leg", "HumanFemale", {{"legsSize", 1}}, "LeftUpLegAdjust", Case::Scale, {1, 0.5f, 0.5f}},
        {"big belly, male", "HumanMale", {{"belly", 1}}, "LowerBackBelly", Case::Scale, {1.5f, 1.175f, 1.625f}},
        {"big breasts are held at 1.5", "HumanFemale", {{"breastSize", 1}, {"upperWeight", 1}}, "RightOuterBreast", Case::Scale, {1.5f, 1.5f, 1.5f}},
        {"muscle lowers the male shoulder", "HumanMale", {{"upperMuscle", 1}}, "LeftShoulder", Case::Offset, {0, -0.085f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarComponent& avatar = build(c.race, c.dna);
        Transform& t = bone(avatar, c.bone);
        if (c.kind == Case::Scale) {
            expectNear(t.localScale(), c.expected, c.bone);
        } else if (c.kind == Case::Offset) {
            expectNear(offset(avatar, c.bone), c.expected, c.bone);
        } else {
            EXPECT_NEAR(degreesAbout(t.localRotation(), int(c.expected.y)), c.expected.x, 1e-3f);
        }
    }
}

TEST_F(HumanoidConverter, MaleMuscleBelowNeutralAddsNothingToTheRadius) {
    AvatarComponent& weak = build("HumanMale", {{"upperMuscle", 0.2f}});
    EXPECT_FLOAT_EQ(weak.data()->characterRadius, weak.data()->recipe->race->baseRadius);
    AvatarComponent& strong = build("HumanMale", {{"upperMuscle", 1.0f}});
    EXPECT_FLOAT_EQ(strong.data()->characterRadius, 0.19f * 0.5f + strong.data()->recipe->race->baseRadius);
}

TEST_F(HumanoidConverter, RebuildsStartFromTheRestPose) {
    AvatarComponent& avatar = build("HumanFemale", {{"chinPosition", 1}});
    const Vector3 once = offset(avatar, "MandibleAdjust");
    avatar.forceUpdate(true, false, false);
    avatar.build(true);
    expectNear(offset(avatar, "MandibleAdjust"), once, "MandibleAdjust");
    EXPECT_NEAR(once.z, 0.00375f, 1e-7f);
}

TEST_F(HumanoidConverter, AnUpdateLeavesEveryBoneAsRestingAndConvertingOnItsOwnWould) {
    // Every value off neutral, some beyond its range, on both bodies; bones moved in between.
    for (const char* race : {"HumanFemale", "HumanMale"}) {
        SCOPED_TRACE(race);
        std::vector<DnaValue> dna;
        for (int i = 0; i < HumanoidDna::kCount; ++i)
            dna.push_back({std::string(HumanoidDna::kNames[size_t(i)]), -0.4f + 0.047f * float(i)});
        AvatarComponent& avatar = build(race, dna);
        AvatarData& data = *avatar.data();
        Skeleton& skeleton = *data.skeleton;
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < skeleton.bones().size(); i += 5) {
                Transform& t = *skeleton.bones()[i].transform;
                t.setLocalPosition(t.localPosition() + Vector3{0.1f, 0, 0});
                t.setLocalRotation(Quaternion::euler({0, 30, 0}));
            }
            avatar.forceUpdate(true, false, false);
            std::vector<Skeleton::Pose> updated;
            for (const Skeleton::Bone& b : skeleton.bones())
                updated.push_back({b.transform->localPosition(), b.transform->localRotation(), b.transform->localScale()});
            const float height = data.characterHeight;

            skeleton.resetToRest();
            (std::string(race) == "HumanMale" ? HumanMaleDNAConverterBehaviour::UpdateKeloMaleDNABones
                                              : HumanFemaleDNAConverterBehaviour::UpdateKeloFemaleDNABones)(data, skeleton);
            for (size_t i = 0; i < updated.size(); ++i) {
                const Transform& t = *skeleton.bones()[i].transform;
                const Skeleton::Pose converted{t.localPosition(), t.localRotation(), t.localScale()};
                SCOPED_TRACE(skeleton.bones()[i].name);
                EXPECT_EQ(std::memcmp(&updated[i], &converted, sizeof(Skeleton::Pose)), 0);
            }
            EXPECT_EQ(data.characterHeight, height);
        }
    }
}

TEST_F(HumanoidConverter, ACrowdRebuiltInTurnLeavesEachAvatarAsItsOwnConversionWould) {
    // Bodies of different skeletons, with and without hair bones, rebuilt one after another in
    // several rounds with bones moved by another part of the game in between.
    struct Member {
        const char* race;
        bool hair;
        float dna;  // every value, off neutral
    };
    const Member members[] = {{"HumanFemale", false, 0.2f}, {"o3n Female", true, 0.9f},
                              {"HumanMale", false, -0.3f}, {"HumanFemale", true, 1.4f}};
    std::vector<AvatarComponent*> crowd;
    for (const Member& m : members) {
        std::vector<DnaValue> dna;
        for (std::string_view name : HumanoidDna::kNames) dna.push_back({std::string(name), m.dna});
        AvatarComponent& avatar = build(m.race, dna);
        if (m.hair) {
            avatar.setSlot(AssetIndex::instance().get<WardrobeRecipe>("FemaleLongHair01"));
            avatar.build(true);
        }
        crowd.push_back(&avatar);
    }
    auto poseOf = [](const Transform& t) { return Skeleton::Pose{t.localPosition(), t.localRotation(), t.localScale()}; };
    for (int round = 0; round < 3; ++round) {
        for (AvatarComponent* avatar : crowd) {
            const std::vector<Skeleton::Bone>& bones = avatar->data()->skeleton->bones();
            for (size_t i = size_t(round); i < bones.size(); i += 7) {
                bones[i].transform->setLocalPosition({1, 2, 3});
                bones[i].transform->setLocalScale({0.5f, 0.5f, 0.5f});
            }
            avatar->forceUpdate(true, false, false);
        }
        for (size_t a = 0; a < crowd.size(); ++a) {
            SCOPED_TRACE(a);
            AvatarData& data = *crowd[a]->data();
            const std::vector<Skeleton::Bone>& bones = data.skeleton->bones();
            std::vector<Skeleton::Pose> rebuilt;
            for (const Skeleton::Bone& b : bones) rebuilt.push_back(poseOf(*b.transform));
            // The same bones put at rest one by one and converted on their own.
            for (const Skeleton::Bone& b : bones) {
                b.transform->setLocalPosition(b.restPosition);
                b.transform->setLocalRotation(b.restRotation);
                b.transform->setLocalScale(b.restScale);
            }
            data.recipe->race->converter->convert(data, *data.skeleton);
            ASSERT_GT(bones.size(), 100u);
            for (size_t i = 0; i < bones.size(); ++i) {
                const Skeleton::Pose alone = poseOf(*bones[i].transform);
                EXPECT_EQ(std::memcmp(&rebuilt[i], &alone, sizeof(Skeleton::Pose)), 0) << bones[i].name;
            }
        }
    }
}

TEST_F(HumanoidConverter, SkipsBonesTheRigLacks) {
    // The o3n rig has no outer breast bones but still gets the rest of the list.
    AvatarComponent& avatar = build("o3n Female", {{"headSize", 1}});
    EXPECT_FALSE(avatar.data()->skeleton->hasBone(nameHash("LeftOuterBreast")));
    expectNear(bone(avatar, "Head").localScale(), {2, 2, 2}, "Head");
}

TEST_F(HumanoidConverter, FollowsTheSkeletonWhenBonesLeaveItOrAreDestroyed) {
    AvatarComponent& avatar = build("HumanFemale", {{"headSize", 1}, {"handsSize", 1}});
    AvatarData& data = *avatar.data();
    Skeleton& skeleton = *data.skeleton;
    // An early bone leaves the table (every later slot moves down); another one is destroyed.
    skeleton.removeBone(nameHash("HeadAdjust"));
    Transform& leftHand = bone(avatar, "LeftHand");
    leftHand.sceneObject().destroy();
    world.step(0.02f);
    skeleton.resetToRest();
    HumanFemaleDNAConverterBehaviour::UpdateKeloFemaleDNABones(data, skeleton);
    expectNear(bone(avatar, "Head").localScale(), {2, 2, 2}, "Head");
    expectNear(bone(avatar, "RightHand").localScale(), {2, 2, 2}, "RightHand");
    expectNear(bone(avatar, "NeckAdjust").localScale(), Vector3::one(), "NeckAdjust");
    EXPECT_EQ(skeleton.boneTransform(nameHash("LeftHand")), nullptr);
}

TEST_F(HumanoidConverter, StopsBeforeAnyEditWithoutHumanoidDna) {
    AvatarComponent& avatar = build("HumanFemale", {{"headSize", 1}});
    AvatarData& data = *avatar.data();
    data.recipe->dna.clear();
    data.skeleton->resetToRest();
    EXPECT_THROW(HumanFemaleDNAConverterBehaviour::UpdateKeloFemaleDNABones(data, *data.skeleton), MissingObjectError);
    expectNear(bone(avatar, "Head").localScale(), Vector3::one(), "Head");
}

TEST_F(HumanoidConverter, BoneHashesAreDistinctAndBuiltOnce) {
    HumanFemaleDNAConverterBehaviour converter;
    EXPECT_TRUE(HumanoidDnaConverterBase::hashesBuilt());
    std::vector<NameHash> hashes;
    for (std::string_view name : HumanoidDnaConverterBase::kBoneNames) hashes.push_back(nameHash(name));
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
    EXPECT_EQ(HumanoidDnaConverterBase::hashes().Mandible, nameHash("Mandible"));
}

}  // namespace
}  // namespace kelo

// DNA far outside 0 to 1, and NaN and infinity, through both humanoid converters. A build never
// fails and never touches bones it does not own; whatever such a build leaves, the next build with
// sound values gives exactly the avatar a fresh build with those values gives, because every
// build starts again from the rest pose.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/avatar_component.h"
#include "platform/avatar/dna.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo {
namespace {

struct Pose {
    std::vector<Vector3> positions, scales;
    std::vector<Quaternion> rotations;
    float height = 0, radius = 0, mass = 0;
};

Pose poseOf(const AvatarComponent& avatar) {
    Pose pose;
    const AvatarData& data = *avatar.data();
    for (const Skeleton::Bone& bone : data.skeleton->bones()) {
        pose.positions.push_back(bone.transform->localPosition());
        pose.scales.push_back(bone.transform->localScale());
        pose.rotations.push_back(bone.transform->localRotation());
    }
    pose.height = data.characterHeight;
    pose.radius = data.characterRadius;
    pose.mass = data.characterMass;
    return pose;
}

std::vector<DnaValue> everyValue(float value) {
    std::vector<DnaValue> all;
    for (std::string_view name : HumanoidDna::kNames) all.push_back({std::string(name), value});
    return all;
}

class DnaExtremes : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        startUp();
    }
    AvatarComponent& avatarWith(std::vector<DnaValue> dna) {
        AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar.racePreset = GetParam();
        avatar.queueDna(std::move(dna), true);
        world.step(0.02f);
        EXPECT_TRUE(avatar.isBuilt());
        return avatar;
    }
    World world;
};

TEST_P(DnaExtremes, ASoundBuildAfterAnyValuesIsExactlyAFreshOne) {
    const Pose fresh = poseOf(avatarWith(everyValue(0.5f)));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float extreme : {nan, inf, -inf, 1e30f, -1e30f, 100.0f, -100.0f, 3.2767f, -3.2768f}) {
        SCOPED_TRACE(extreme);
        AvatarComponent& avatar = avatarWith(everyValue(extreme));
        ASSERT_EQ(avatar.data()->skeleton->boneCount(), int(fresh.positions.size()));
        avatar.queueDna(everyValue(0.5f), true);
        avatar.build();
        const Pose again = poseOf(avatar);
        EXPECT_EQ(again.positions, fresh.positions);
        EXPECT_EQ(again.scales, fresh.scales);
        EXPECT_EQ(again.rotations, fresh.rotations);
        EXPECT_EQ(again.height, fresh.height);
        EXPECT_EQ(again.radius, fresh.radius);
        EXPECT_EQ(again.mass, fresh.mass);
    }
}

TEST_P(DnaExtremes, FarButFiniteValuesGiveFiniteBonesAndMeasures) {
    for (float extreme : {100.0f, -100.0f, 3.2767f, -3.2768f}) {
        SCOPED_TRACE(extreme);
        const Pose pose = poseOf(avatarWith(everyValue(extreme)));
        for (size_t i = 0; i < pose.positions.size(); ++i) {
            EXPECT_TRUE(isFinite(pose.positions[i]) && isFinite(pose.scales[i])) << "bone " << i;
            EXPECT_TRUE(std::isfinite(pose.rotations[i].w)) << "bone " << i;
        }
        EXPECT_TRUE(std::isfinite(pose.height) && std::isfinite(pose.radius) && std::isfinite(pose.mass));
    }
}

INSTANTIATE_TEST_SUITE_P(BothConverters, DnaExtremes, ::testing::Values("HumanFemale", "HumanMale"));

}  // namespace
}  // namespace kelo

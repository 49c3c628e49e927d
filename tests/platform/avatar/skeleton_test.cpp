#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/avatar/skeleton.h"
#include "platform/object.h"
#include "platform/world.h"
#include "tests/support/allocation_counter.h"

namespace kelo {
namespace {

// The bones a pass edits: one list for the whole process, as a converter keeps it.
const std::array<NameHash, 3> kPassBones = {nameHash("Head"), nameHash("Tail"), nameHash("Hand")};

class SkeletonPass : public ::testing::Test {
protected:
    Transform& bone(const char* name) {
        Transform& t = world.createObject(name).transform();
        skeleton.addBone(name, t);
        return t;
    }

    World world;
    Skeleton skeleton;
};

TEST_F(SkeletonPass, GivesTheLiveTransformOfEachBoneAndNullForABoneTheSkeletonLacks) {
    Transform& head = bone("Head");
    Transform& hand = bone("Hand");
    const Skeleton::LiveBones bones(skeleton, kPassBones);
    EXPECT_EQ(bones[0], &head);
    EXPECT_EQ(bones[1], nullptr);  // no tail
    EXPECT_EQ(bones[2], &hand);
}

TEST_F(SkeletonPass, FollowsEveryChangeOfTheBoneTableAndEveryDestroyedBone) {
    Transform& head = bone("Head");
    Transform& hand = bone("Hand");
    EXPECT_EQ((Skeleton::LiveBones(skeleton, kPassBones)[1]), nullptr);

    Transform& tail = bone("Tail");  // added after the list was first looked up
    EXPECT_EQ((Skeleton::LiveBones(skeleton, kPassBones)[1]), &tail);

    Transform& newHead = world.createObject("Head2").transform();
    skeleton.addBone("Head", newHead);  // the same name on another object replaces the bone
    EXPECT_EQ((Skeleton::LiveBones(skeleton, kPassBones)[0]), &newHead);
    EXPECT_NE(&head, &newHead);

    skeleton.removeBone(nameHash("Tail"));  // a bone before the hand leaves: its slot moves
    {
        const Skeleton::LiveBones bones(skeleton, kPassBones);
        EXPECT_EQ(bones[1], nullptr);
        EXPECT_EQ(bones[2], &hand);
    }

    hand.sceneObject().destroy();
    world.step(0.02f);
    world.createObject("Newcomer");  // may take the destroyed hand's place in the object table
    EXPECT_EQ((Skeleton::LiveBones(skeleton, kPassBones)[2]), nullptr);
    EXPECT_EQ((Skeleton::LiveBones(skeleton, kPassBones)[0]), &newHead);
}

TEST_F(SkeletonPass, LooksTheListUpOnceAndLaterPassesAllocateNothing) {
    bone("Head");
    bone("Tail");
    Skeleton::LiveBones first(skeleton, kPassBones);
    testing::AllocationWatch watch;
    for (int i = 0; i < 10; ++i) {
        const Skeleton::LiveBones bones(skeleton, kPassBones);
        EXPECT_NE(bones[0], nullptr);
    }
    EXPECT_EQ(watch.count(), 0u);
}


// --- pose passes -------------------------------------------------------------------------------

class SkeletonPosePass : public SkeletonPass {
protected:
    // A bone resting at `rest`, then moved away from it by some other part of the game.
    Transform& movedBone(const char* name, Vector3 rest) {
        Transform& t = world.createObject(name).transform();
        t.setLocalPosition(rest);
        skeleton.addBone(name, t);
        t.setLocalPosition(rest + Vector3{5, 5, 5});
        t.setLocalRotation(Quaternion::euler({0, 90, 0}));
        t.setLocalScale({3, 3, 3});
        return t;
    }
    static void expectPose(const Transform& t, Vector3 position, Quaternion rotation, Vector3 scale) {
        EXPECT_EQ(t.localPosition(), position);
        EXPECT_EQ(t.localRotation(), rotation);
        EXPECT_EQ(t.localScale(), scale);
    }
};

TEST_F(SkeletonPosePass, EveryBoneStartsAtRestAndTakesItsEditsOnlyWhenThePassEnds) {
    Transform& head = movedBone("Head", {0, 1, 0});
    Transform& tail = movedBone("Tail", {0, 0, -1});
    const Quaternion turn = Quaternion::euler({10, 0, 0});
    {
        const Skeleton::PosePass pass(skeleton);
        EXPECT_TRUE(skeleton.inPosePass());
        skeleton.addPosition(nameHash("Head"), {1, 0, 0}, 0.5f);
        skeleton.addPosition(nameHash("Head"), {0, 0, 2});  // edits add up from rest
        skeleton.setScale(nameHash("Tail"), {2, 2, 2});
        skeleton.setRotation(nameHash("Tail"), turn);
        skeleton.setScale(nameHash("Wing"), {9, 9, 9});  // a bone the skeleton lacks
        expectPose(head, {5, 6, 5}, Quaternion::euler({0, 90, 0}), {3, 3, 3});  // not written yet
    }
    EXPECT_FALSE(skeleton.inPosePass());
    expectPose(head, Vector3{0, 1, 0} + Vector3{1, 0, 0} * 0.5f + Vector3{0, 0, 2}, Quaternion::identity(), Vector3::one());
    expectPose(tail, {0, 0, -1}, turn, {2, 2, 2});

    skeleton.resetToRest();
    expectPose(tail, {0, 0, -1}, Quaternion::identity(), Vector3::one());
    // Outside a pass the edits act on the bones at once, from where they stand.
    skeleton.addPosition(nameHash("Tail"), {0, 1, 0});
    skeleton.addPosition(nameHash("Tail"), {0, 1, 0});
    EXPECT_EQ(tail.localPosition(), (Vector3{0, 2, -1}));
}

// Bone lists of a pass for tables of any size: the edits through a list land on its own bones.
template <size_t N>
void expectPassPosesReachTheirBones(int tableSize, const char* what) {
    SCOPED_TRACE(what);
    World world;
    std::vector<Transform*> bones;
    for (int i = 0; i < tableSize; ++i) bones.push_back(&world.createObject("B" + std::to_string(i)).transform());
    // The list names the last N - 1 bones of the table, first to last, then one it lacks.
    static std::array<NameHash, N> list;
    for (size_t k = 0; k + 1 < N; ++k) list[k] = nameHash("B" + std::to_string(size_t(tableSize) - (N - 1) + k));
    list[N - 1] = nameHash("Missing");
    Skeleton skeleton;
    for (int i = 0; i < tableSize; ++i) skeleton.addBone("B" + std::to_string(i), *bones[size_t(i)]);
    for (int pass = 0; pass < 2; ++pass) {
        const Skeleton::PosePass posing(skeleton);
        const Skeleton::PassPoses<N> poses(skeleton, list);
        EXPECT_EQ(poses[N - 1], nullptr);
        for (size_t k = 0; k + 1 < N; ++k) poses[k]->scale = {float(k + 2), 1, float(pass + 1)};
    }
    for (size_t k = 0; k + 1 < N; ++k)
        EXPECT_EQ(bones[size_t(tableSize) - (N - 1) + k]->localScale(), (Vector3{float(k + 2), 1, 2})) << "bone " << k;
    EXPECT_EQ(bones[0]->localScale(), Vector3::one());
}

TEST(SkeletonPassPoses, ReachTheirBonesInTablesOfAnySize) {
    expectPassPosesReachTheirBones<3>(20, "a small table");
    expectPassPosesReachTheirBones<3>(300, "bones beyond the 255th");
    expectPassPosesReachTheirBones<100>(120, "a list of a hundred bones");
}

TEST_F(SkeletonPosePass, APassEndedByAnErrorStillPutsEveryBoneAtRest) {
    Transform& head = movedBone("Head", {0, 1, 0});
    EXPECT_THROW(
        {
            const Skeleton::PosePass pass(skeleton);
            skeleton.setScale(nameHash("Head"), {2, 2, 2});
            throw ConfigurationError("the converter gave up");
        },
        ConfigurationError);
    EXPECT_FALSE(skeleton.inPosePass());
    expectPose(head, {0, 1, 0}, Quaternion::identity(), {2, 2, 2});
}

TEST_F(SkeletonPosePass, FollowsBonesAddedRemovedOrDestroyedOnTheWay) {
    Transform& head = movedBone("Head", {0, 1, 0});
    Transform& hand = movedBone("Hand", {1, 0, 0});
    movedBone("Tail", {0, 0, -1});
    skeleton.resetToRest();  // the list of every bone is found here
    hand.sceneObject().destroy();
    world.step(0.02f);
    world.createObject("Newcomer");  // may take the destroyed hand's place in the object table
    head.setLocalPosition({7, 7, 7});
    {
        const Skeleton::PosePass pass(skeleton);
        skeleton.removeBone(nameHash("Tail"));
        Transform& ear = world.createObject("Ear").transform();
        ear.setLocalPosition({0, 2, 0});
        skeleton.addBone("Ear", ear);
        ear.setLocalPosition({4, 4, 4});
        skeleton.addPosition(nameHash("Ear"), {0, 1, 0});
        skeleton.addPosition(nameHash("Hand"), {1, 1, 1});  // destroyed: skipped at the end
    }
    EXPECT_EQ(head.localPosition(), (Vector3{0, 1, 0}));
    EXPECT_EQ(skeleton.boneTransform(nameHash("Ear"))->localPosition(), (Vector3{0, 3, 0}));
    EXPECT_EQ(skeleton.boneCount(), 3);
}

TEST_F(SkeletonPosePass, LaterPassesAllocateNothing) {
    movedBone("Head", {0, 1, 0});
    movedBone("Tail", {0, 0, -1});
    skeleton.resetToRest();
    testing::AllocationWatch watch;
    for (int i = 0; i < 10; ++i) {
        const Skeleton::PosePass pass(skeleton);
        skeleton.addPosition(nameHash("Head"), {0, 0.1f, 0});
    }
    EXPECT_EQ(watch.count(), 0u);
}

// Bit for bit, so that -0 and 0 tell apart.
bool samePose(const Transform& t, const Skeleton::Pose& pose) {
    const Skeleton::Pose now{t.localPosition(), t.localRotation(), t.localScale()};
    return std::memcmp(&now, &pose, sizeof(Skeleton::Pose)) == 0;
}

TEST_F(SkeletonPosePass, PutsEveryKindOfRestPoseBackBitForBit) {
    // Rig bones rest unturned and unscaled; bones added from the scene may rest any way at all.
    const Skeleton::Pose rests[] = {
        {{0, 1, 0}},
        {{0.25f, -0.5f, 3}, Quaternion::euler({0, 45, 0})},
        {{1, 0, 0}, Quaternion::identity(), {2, 0.5f, 1}},
        {{-0.0f, 0, -0.0f}, Quaternion{-0.0f, 0, 0, 1}},  // a turn of -0 is not the identity's bits
        {{0, 0, 0}, Quaternion::identity(), {1, -0.0f, 1}},
    };
    std::vector<Transform*> bones;
    for (const Skeleton::Pose& rest : rests) {
        Transform& t = world.createObject("Bone" + std::to_string(bones.size())).transform();
        t.setLocalPosition(rest.position);
        t.setLocalRotation(rest.rotation);
        t.setLocalScale(rest.scale);
        skeleton.addBone(t.sceneObject().name(), t);
        bones.push_back(&t);
    }
    for (int round = 0; round < 2; ++round) {
        for (Transform* t : bones) {  // some other part of the game moves every bone
            t->setLocalPosition({9, 9, 9});
            t->setLocalRotation(Quaternion::euler({30, 0, 0}));
            t->setLocalScale({0, 0, 0});
        }
        if (round == 0) {
            skeleton.resetToRest();
        } else {
            const Skeleton::PosePass pass(skeleton);
            skeleton.setScale(nameHash("Bone0"), {2, 2, 2});  // the others keep no edit
        }
        for (size_t i = 0; i < bones.size(); ++i) {
            Skeleton::Pose expected = rests[i];
            if (round == 1 && i == 0) expected.scale = {2, 2, 2};
            EXPECT_TRUE(samePose(*bones[i], expected)) << "bone " << i << ", round " << round;
        }
    }
}

TEST_F(SkeletonPosePass, APassOnAnotherSkeletonInsideAPassKeepsEachOnesPoses) {
    Transform& head = movedBone("Head", {0, 1, 0});
    Skeleton other;
    Transform& tail = world.createObject("Tail").transform();
    tail.setLocalPosition({0, 0, -1});
    other.addBone("Tail", tail);
    Transform& ear = world.createObject("Ear").transform();
    other.addBone("Ear", ear);
    tail.setLocalScale({4, 4, 4});
    {
        const Skeleton::PosePass pass(skeleton);
        skeleton.addPosition(nameHash("Head"), {1, 0, 0});
        {
            const Skeleton::PosePass inner(other);
            other.setScale(nameHash("Ear"), {3, 3, 3});
            other.addPosition(nameHash("Head"), {5, 5, 5});  // not a bone of this one
        }
        EXPECT_TRUE(samePose(tail, {{0, 0, -1}}));
        EXPECT_TRUE(samePose(ear, {{0, 0, 0}, Quaternion::identity(), {3, 3, 3}}));
        skeleton.setScale(nameHash("Head"), {2, 2, 2});
        // A pass that begins and ends on the other skeleton now leaves this one's table alone.
        other.resetToRest();
    }
    EXPECT_TRUE(samePose(head, {{1, 1, 0}, Quaternion::identity(), {2, 2, 2}}));
    EXPECT_TRUE(samePose(ear, {{0, 0, 0}}));
}

TEST_F(SkeletonPosePass, ABoneReplacedDuringThePassStartsFromItsNewRest) {
    movedBone("Head", {0, 1, 0});
    skeleton.resetToRest();
    Transform& newHead = world.createObject("NewHead").transform();
    newHead.setLocalRotation(Quaternion::euler({0, 0, 90}));
    newHead.setLocalScale({1, 2, 1});
    {
        const Skeleton::PosePass pass(skeleton);
        skeleton.addPosition(nameHash("Head"), {1, 0, 0});  // lost with the bone it was for
        skeleton.addBone("Head", newHead);
        newHead.setLocalScale({5, 5, 5});
        skeleton.addPosition(nameHash("Head"), {0, 0, 1});
    }
    EXPECT_TRUE(samePose(newHead, {{0, 0, 1}, Quaternion::euler({0, 0, 90}), {1, 2, 1}}));
}

}  // namespace
}  // namespace kelo

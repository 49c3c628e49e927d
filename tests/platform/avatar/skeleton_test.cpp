#include <gtest/gtest.h>

#include <array>

#include "platform/avatar/skeleton.h"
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

}  // namespace
}  // namespace kelo

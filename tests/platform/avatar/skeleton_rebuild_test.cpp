// A skeleton rebuilt pass after pass passes by the bones it left at rest and nobody has moved
// since, without reading them: these tests move, edit, replace, destroy and share bones between
// rebuilds and check that every bone still ends each rebuild exactly where it must.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/avatar/skeleton.h"
#include "platform/object.h"
#include "platform/world.h"

namespace kelo {
namespace {

// Bit for bit, so that -0 and 0 tell apart.
bool samePose(const Transform& t, const Skeleton::Pose& pose) {
    const Skeleton::Pose now{t.localPosition(), t.localRotation(), t.localScale()};
    return std::memcmp(&now, &pose, sizeof(Skeleton::Pose)) == 0;
}

// A small rig, each bone resting somewhere of its own:
//   Hips
//   +-- Spine
//   |   +-- Head
//   +-- Tail
class SkeletonRebuild : public ::testing::Test {
protected:
    SkeletonRebuild() {
        hips = &bone("Hips", nullptr, {{0, 1, 0}});
        spine = &bone("Spine", hips, {{0, 0.2f, 0}, Quaternion::euler({10, 0, 0})});
        head = &bone("Head", spine, {{0, 0.3f, 0.01f}, Quaternion::identity(), {1.1f, 1.1f, 1.1f}});
        tail = &bone("Tail", hips, {{0, -0.1f, -0.2f}});
        // The first rebuild reads every bone; the second finds them all at rest.
        rebuild();
        rebuild();
    }

    Transform& bone(const char* name, Transform* parent, const Skeleton::Pose& rest) {
        Transform& t = world.createObject(name).transform();
        if (parent) t.setParent(parent, false);
        t.setLocalPosition(rest.position);
        t.setLocalRotation(rest.rotation);
        t.setLocalScale(rest.scale);
        skeleton.addBone(name, t);
        rests.push_back(rest);
        return t;
    }

    void rebuild(const std::function<void()>& edits = {}) {
        const Skeleton::PosePass pass(skeleton);
        if (edits) edits();
    }

    void expectEveryBoneAtRest(const std::string& when) {
        const Transform* bones[] = {hips, spine, head, tail};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(samePose(*bones[i], rests[i])) << bones[i]->sceneObject().name() << ", " << when;
    }

    World world;
    Skeleton skeleton;
    std::vector<Skeleton::Pose> rests;
    Transform* hips = nullptr;
    Transform* spine = nullptr;
    Transform* head = nullptr;
    Transform* tail = nullptr;
};

TEST_F(SkeletonRebuild, PutsBackABoneMovedBySomeoneElseThroughAnySetter) {
    struct Move {
        const char* name;
        std::function<void(Transform&)> move;
    };
    const Move moves[] = {
        {"local position", [](Transform& t) { t.setLocalPosition({3, 0, 0}); }},
        {"local rotation", [](Transform& t) { t.setLocalRotation(Quaternion::euler({0, 30, 0})); }},
        {"local scale", [](Transform& t) { t.setLocalScale({2, 2, 2}); }},
        {"rotation and scale", [](Transform& t) { t.setLocalRotationAndScale(Quaternion::euler({5, 0, 0}), {1, 3, 1}); }},
        {"whole local pose", [](Transform& t) { t.setLocalPose({1, 2, 3}, Quaternion::euler({0, 5, 0}), {2, 1, 1}); }},
        {"world position", [](Transform& t) { t.setPosition({4, 4, 4}); }},
        {"world rotation", [](Transform& t) { t.setRotation(Quaternion::euler({0, 0, 45})); }},
        {"euler angles", [](Transform& t) { t.setEulerAngles({0, 90, 0}); }},
        {"local euler angles", [](Transform& t) { t.setLocalEulerAngles({20, 0, 0}); }},
        {"look at", [](Transform& t) { t.lookAt({5, 0, 5}); }},
        {"rotate", [](Transform& t) { t.rotate({0, 15, 0}); }},
        {"rotate about a world axis", [](Transform& t) { t.rotateAboutWorldAxis({0, 1, 0}, 30); }},
        {"rotate around a point", [](Transform& t) { t.rotateAround({1, 0, 0}, {0, 1, 0}, 60); }},
        {"new parent, world pose kept", [](Transform& t) { t.setParent(nullptr, true); }},
    };
    for (const Move& m : moves) {
        m.move(*head);
        m.move(*tail);
        ASSERT_FALSE(samePose(*head, rests[2])) << m.name << " did not move the head";
        rebuild();
        expectEveryBoneAtRest(m.name);
        if (head->parent()) {  // its world pose follows its local one
            EXPECT_LT(distance(head->position(), spine->localToWorld().point(rests[2].position)), 1e-5f) << m.name;
        }
        if (!head->parent()) head->setParent(spine, false);
        if (!tail->parent()) tail->setParent(hips, false);
        rebuild();  // settled again, unread, before the next move
    }
}

TEST_F(SkeletonRebuild, ABoneEditedInOneRebuildAndNotTheNextReturnsToRest) {
    const NameHash headHash = nameHash("Head"), tailHash = nameHash("Tail");
    rebuild([&] {
        skeleton.setScale(headHash, {2, 2, 2});
        skeleton.addPosition(tailHash, {0, 0, 1});
        skeleton.setRotation(tailHash, Quaternion::euler({0, 0, 30}));
    });
    EXPECT_TRUE(samePose(*head, {rests[2].position, rests[2].rotation, {2, 2, 2}}));
    EXPECT_FALSE(samePose(*tail, rests[3]));
    rebuild();
    expectEveryBoneAtRest("the rebuild after the edit");
    // An edit that lands exactly on the rest pose changes nothing, and the rebuild after it none.
    rebuild([&] { skeleton.setScale(headHash, rests[2].scale); });
    expectEveryBoneAtRest("an edit to the rest scale");
    rebuild([&] { skeleton.setScale(headHash, {0.5f, 0.5f, 0.5f}); });
    rebuild();
    rebuild();
    expectEveryBoneAtRest("two rebuilds after the edit");
}

TEST_F(SkeletonRebuild, AJiggledBoneIsPutBackAtEveryRebuild) {
    // Something turns the bone after every rebuild, as secondary motion does each frame.
    for (int frame = 0; frame < 4; ++frame) {
        rebuild([&] { skeleton.setScale(nameHash("Spine"), {1, 1.0f + 0.1f * float(frame), 1}); });
        EXPECT_TRUE(samePose(*spine, {rests[1].position, rests[1].rotation, {1, 1.0f + 0.1f * float(frame), 1}}));
        EXPECT_TRUE(samePose(*head, rests[2])) << "frame " << frame;
        head->setLocalRotation(Quaternion::euler({0, float(frame) * 7, 0}));
    }
}

TEST_F(SkeletonRebuild, ABoneMovedForAWhileThenLeftAloneThenMovedOnceIsPutBackEachTime) {
    // Moved after every rebuild for long enough to be read at every rebuild, then left alone long
    // enough to be passed by again, then moved once.
    for (int frame = 0; frame < 200; ++frame) {
        const bool moving = frame < 100 || frame == 180;
        if (moving) head->setLocalPosition({0, float(frame), 0});
        rebuild();
        ASSERT_TRUE(samePose(*head, rests[2])) << "frame " << frame;
        ASSERT_TRUE(samePose(*tail, rests[3])) << "frame " << frame;
    }
}

TEST_F(SkeletonRebuild, ABoneMadeLongAfterTheOthersIsPutBackAsTheyAre) {
    // Thousands of objects made between the rig and a bone added later (a slot's bone added to
    // a crowd member built long after the first ones) put that bone's object far from the rest.
    std::vector<SceneObject*> between;
    for (int i = 0; i < 5000; ++i) between.push_back(&world.createObject("Between"));
    Transform& late = bone("Late", head, {{0, 0.05f, 0.02f}});
    ASSERT_GT(late.handle().index - hips->handle().index, 8192u);
    for (int frame = 0; frame < 6; ++frame) {
        if (frame % 2 == 0) {
            late.setLocalPosition({0, float(frame), 0});
            tail->setLocalScale({2, 2, 2});
        }
        rebuild(frame == 3 ? std::function<void()>([&] { skeleton.setScale(nameHash("Late"), {3, 3, 3}); }) : nullptr);
        const Skeleton::Pose lateNow = frame == 3 ? Skeleton::Pose{rests[4].position, rests[4].rotation, {3, 3, 3}} : rests[4];
        EXPECT_TRUE(samePose(late, lateNow)) << "frame " << frame;
        expectEveryBoneAtRest("frame " + std::to_string(frame));
    }
}

TEST_F(SkeletonRebuild, ANewObjectInADestroyedBonesSlotStartsUnknown) {
    const uint32_t tailSlot = tail->handle().index;
    tail->sceneObject().destroy();
    world.step(0.02f);
    rebuild();
    EXPECT_FALSE(skeleton.boneTransform(nameHash("Tail")));
    // Objects are made (and those that miss destroyed again) until a transform takes the
    // destroyed tail's slot.
    Transform* newcomer = nullptr;
    for (int i = 0; i < 8 && !newcomer; ++i) {
        Transform& t = world.createObject("Newcomer").transform();
        if (t.handle().index == tailSlot) {
            newcomer = &t;
        } else {
            t.sceneObject().destroy();
            world.step(0.02f);
        }
    }
    ASSERT_TRUE(newcomer) << "no transform took the destroyed bone's slot";

    // The newcomer becomes the tail, rests where it stands, and is moved before any rebuild.
    newcomer->setParent(hips, false);
    newcomer->setLocalPosition({0, 0, -0.5f});
    skeleton.addBone("Tail", *newcomer);
    newcomer->setLocalScale({4, 4, 4});
    rebuild();
    EXPECT_TRUE(samePose(*newcomer, {{0, 0, -0.5f}}));
    newcomer->setLocalRotation(Quaternion::euler({0, 10, 0}));
    rebuild();
    EXPECT_TRUE(samePose(*newcomer, {{0, 0, -0.5f}}));
    EXPECT_TRUE(samePose(*head, rests[2]));
}

TEST_F(SkeletonRebuild, TwoSkeletonsOfTheSameBonesEachPutThemWhereTheirOwnRebuildSays) {
    // A copy holds the same bones; its head rests elsewhere (taken again where the head stood).
    Skeleton copy(skeleton);
    head->setLocalPosition({0, 0.5f, 0});
    copy.addBone("Head", *head);
    const Skeleton::Pose copyHeadRest{{0, 0.5f, 0}, rests[2].rotation, rests[2].scale};
    for (int round = 0; round < 3; ++round) {
        rebuild();
        expectEveryBoneAtRest("the original's rebuild, round " + std::to_string(round));
        {
            const Skeleton::PosePass pass(copy);
            copy.setScale(nameHash("Tail"), {2, 2, 2});
        }
        EXPECT_TRUE(samePose(*head, copyHeadRest)) << "round " << round;
        EXPECT_TRUE(samePose(*tail, {rests[3].position, rests[3].rotation, {2, 2, 2}})) << "round " << round;
    }
    // Once the copy is gone, the original keeps putting the shared bones back.
    {
        const Skeleton gone = std::move(copy);
    }
    rebuild();
    expectEveryBoneAtRest("after the copy is gone");
    tail->setLocalScale({5, 5, 5});
    rebuild();
    expectEveryBoneAtRest("a move after the copy is gone");
}

// A component that keeps a skeleton of its object's children, as an avatar does.
class SkeletonHolder final : public Component {
    KELO_COMPONENT(SkeletonHolder)
public:
    Skeleton skeleton;
};

TEST_F(SkeletonRebuild, ATemplateCopyRebuildsItsOwnBones) {
    SceneObject& original = world.createObject("Avatar");
    Transform& arm = world.createObject("Arm").transform();
    arm.setParent(&original.transform(), false);
    arm.setLocalPosition({0.3f, 1.4f, 0});
    auto& holder = original.addComponent<SkeletonHolder>();
    holder.skeleton.addBone("Arm", arm);
    holder.skeleton.resetToRest();
    holder.skeleton.resetToRest();

    SceneObject& copy = world.instantiate(original);
    Skeleton& copied = copy.getComponent<SkeletonHolder>()->skeleton;
    Transform* copiedArm = copied.boneTransform(nameHash("Arm"));
    ASSERT_TRUE(copiedArm);
    ASSERT_NE(copiedArm, &arm);
    for (int round = 0; round < 3; ++round) {
        copiedArm->setLocalScale({3, 3, 3});
        arm.setLocalPosition({9, 9, 9});
        copied.resetToRest();
        EXPECT_TRUE(samePose(*copiedArm, {{0.3f, 1.4f, 0}})) << "round " << round;
        EXPECT_EQ(arm.localPosition(), (Vector3{9, 9, 9})) << "the copy's rebuild moved the original";
        holder.skeleton.resetToRest();
        EXPECT_TRUE(samePose(arm, {{0.3f, 1.4f, 0}})) << "round " << round;
    }
}

}  // namespace
}  // namespace kelo

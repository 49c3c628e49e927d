// A transform's world pose stays right whatever was read, moved, re-parented, copied or destroyed
// since it was last worked out: every read here is checked, to the bit, against the pose that
// the local poses give when worked out afresh from the root.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/world.h"

namespace kelo {
namespace {

// Multiplies from the root down, parent world times local. Float products depend on how they are
// grouped, so a match to the bit needs this same grouping: (root * child) * grandchild.
Affine freshWorld(const Transform& t) {
    Affine local = Affine::trs(t.localPosition(), t.localRotation(), t.localScale());
    return t.parent() ? freshWorld(*t.parent()) * local : local;
}

// Multiplies the quaternions along the chain instead of taking the rotation out of the matrix,
// since the two ways would round differently.
Quaternion freshRotation(const Transform& t) {
    return t.parent() ? freshRotation(*t.parent()) * t.localRotation() : t.localRotation();
}

// Serves the tests as both check and read: after this call the transform's world pose has been
// worked out, and the next move has to reach it.
void expectUpToDate(const Transform& t) {
    SCOPED_TRACE(t.sceneObject().name());
    Affine expected = freshWorld(t);
    const Affine& read = t.localToWorld();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(read.m[r][c], expected.m[r][c]) << "row " << r << " column " << c;
    EXPECT_EQ(read.t, expected.t);
    EXPECT_EQ(t.rotation(), freshRotation(t));
}

// A small avatar:
//   hips
//   ├── spine
//   │   └── head
//   │       └── braid
//   ├── legL
//   └── legR
struct Body {
    // Indexes names, parents and bones alike. A parent must come before its children, because the
    // constructor links each bone to one it has already made; kBones is the count.
    enum Bone { kHips, kSpine, kHead, kBraid, kLegL, kLegR, kBones };

    World world;
    // The objects belong to the world. Once a bone is destroyed its entry dangles, so
    // expectAllUpToDate() must not be called after that.
    Transform* bones[kBones];

    Body() {
        const char* names[kBones] = {"hips", "spine", "head", "braid", "legL", "legR"};
        const int parents[kBones] = {-1, kHips, kSpine, kHead, kHips, kHips};
        for (int i = 0; i < kBones; ++i) {
            bones[i] = &world.createObject(names[i]).transform();
            if (parents[i] >= 0) bones[i]->setParent(bones[parents[i]], false);
            // Gives each bone its own pose, so that following the wrong parent shows up as a wrong
            // number. For legL, index 4, x is 0.4 and the first angle is 40.
            bones[i]->setLocalPosition({0.1f * float(i), 1, -0.2f});
            bones[i]->setLocalRotation(Quaternion::euler(10.0f * float(i), 5, 0));
        }
    }
    Transform& operator[](int bone) { return *bones[bone]; }
    void expectAllUpToDate() {
        for (Transform* t : bones) expectUpToDate(*t);
    }
};

// Runs scripted reads and moves on a body. Which bones were read before a move, and in which
// order, must not matter to the poses read afterwards.
TEST(TransformMarking, AMoveReachesWhatWasReadInAnyOrder) {
    enum Op { kRead, kMove };
    struct Step {
        Op op;
        int bone;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The last case leaves the bones in mixed states: after the spine moves, head is read again
    // but braid is not, and then hips moves above both. In the case before it, legL is moved and
    // read twice, so it must still be reached when hips moves at the end.
    const Case cases[] = {
        {"siblings read one way", {{kRead, Body::kLegL}, {kRead, Body::kLegR}, {kRead, Body::kSpine}, {kMove, Body::kHips}}},
        {"siblings read the other way", {{kRead, Body::kSpine}, {kRead, Body::kLegR}, {kRead, Body::kLegL}, {kMove, Body::kHips}}},
        {"one sibling read", {{kRead, Body::kLegR}, {kMove, Body::kHips}, {kRead, Body::kLegR}, {kMove, Body::kHips}}},
        {"only a deep bone read", {{kRead, Body::kBraid}, {kMove, Body::kHips}}},
        {"a child moved on its own and read again",
         {{kRead, Body::kLegR}, {kRead, Body::kLegL}, {kRead, Body::kSpine}, {kMove, Body::kLegL}, {kRead, Body::kLegL},
          {kMove, Body::kLegL}, {kRead, Body::kLegL}, {kMove, Body::kHips}}},
        {"a middle bone moved between reads",
         {{kRead, Body::kBraid}, {kMove, Body::kSpine}, {kRead, Body::kHead}, {kMove, Body::kHips}, {kRead, Body::kBraid},
          {kMove, Body::kHead}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new body per case, so that reads made by one case do not prepare the next.
        Body body;
        float x = 0;
        for (const Step& step : c.steps) {
            if (step.op == kRead) {
                expectUpToDate(body[step.bone]);
            } else {
                // Grows with each move, so no move sets the pose a bone already has: the first
                // gives x 0.5 and 10 degrees, the second 1 and 20. A repeated pose could hide a
                // stale one.
                x += 0.5f;
                body[step.bone].setLocalPosition({x, 1, 0});
                body[step.bone].setLocalRotation(Quaternion::euler(0, 20 * x, 0));
            }
        }
        // Several cases end on a move; this is the read that shows whether it arrived.
        body.expectAllUpToDate();
    }
}

TEST(TransformMarking, AReadChildReparentedAwayAndBackFollowsItsParentOfTheMoment) {
    Body body;
    Transform& leg = body[Body::kLegL];
    Transform& head = body[Body::kHead];
    Transform& hips = body[Body::kHips];
    float x = 0;
    // Each call takes the next x from the shared counter, so two moves in this test do not repeat
    // a position.
    auto move = [&](Transform& t) { t.setLocalPosition({x += 0.5f, 0, 0}); };
    // The second round starts from the hierarchy the first one restored, with leg under hips
    // again. The local pose of leg may differ by then, which does no harm because each check
    // starts from the current local poses.
    for (bool keepWorldPose : {true, false}) {
        SCOPED_TRACE(keepWorldPose ? "keeping the world pose" : "keeping the local pose");
        expectUpToDate(leg);
        leg.setParent(&head, keepWorldPose);
        expectUpToDate(leg);
        move(head);
        expectUpToDate(leg);
        leg.setParent(nullptr, keepWorldPose);
        expectUpToDate(leg);
        // leg is a root here, so neither its last parent nor the one before may affect it.
        move(head);
        move(hips);
        expectUpToDate(leg);
        leg.setParent(&hips, keepWorldPose);
        expectUpToDate(leg);
        move(hips);
        expectUpToDate(leg);
        // head was the parent for a while; now that leg is back under hips, moving head must leave
        // it alone.
        move(head);
        body.expectAllUpToDate();
    }
}

TEST(TransformMarking, ADestroyedReadChildLeavesItsSiblingsAndANewcomerInItsPlaceRight) {
    Body body;
    body.expectAllUpToDate();
    body[Body::kLegL].sceneObject().destroy();
    body[Body::kSpine].sceneObject().destroy();
    // Lets the destruction take effect. The spine takes head and braid with it, so legR is the one
    // child left under hips.
    body.world.step(1.0f / 60);
    ASSERT_EQ(body[Body::kHips].childCount(), 1);
    // A new bone may take the destroyed ones' memory and slots.
    Transform& newcomer = body.world.createObject("newcomer").transform();
    newcomer.setParent(&body[Body::kHips], false);
    newcomer.setLocalPosition({0, -1, 0});
    // Reading both siblings before hips moves gives the move something to reach in the newcomer as
    // well as in the child that was there before.
    expectUpToDate(newcomer);
    expectUpToDate(body[Body::kLegR]);
    body[Body::kHips].setLocalPosition({5, 0, 0});
    expectUpToDate(newcomer);
    expectUpToDate(body[Body::kLegR]);
    expectUpToDate(body[Body::kHips]);
}

// Reads the whole template first, so that a copy still tied to the template's worked-out poses or
// children would be caught. The copy's root moves before the template's, to check both directions.
TEST(TransformMarking, ACopyOfAReadTemplateFollowsItsOwnRootOnly) {
    Body body;
    body.expectAllUpToDate();
    SceneObject& copy = body.world.instantiate(body[Body::kHips].sceneObject(), {1, 0, 0}, Quaternion::identity());
    Transform* copyBraid = copy.transform().findDeep("braid");
    Transform* copyLeg = copy.transform().find("legR");
    ASSERT_TRUE(copyBraid && copyLeg);
    expectUpToDate(*copyBraid);
    expectUpToDate(*copyLeg);
    copy.transform().setLocalPosition({-4, 0, 0});
    expectUpToDate(*copyBraid);
    expectUpToDate(*copyLeg);
    // Kept by value, to show that moving the template's hips leaves the copy where it was.
    Vector3 copyBraidAt = copyBraid->position();
    body[Body::kHips].setLocalPosition({7, 0, 0});
    body.expectAllUpToDate();
    EXPECT_EQ(copyBraid->position(), copyBraidAt);
    // And a copy hung under a read bone of the template.
    SceneObject& hung = body.world.instantiate(body[Body::kSpine].sceneObject(), {0, 0, 0}, Quaternion::identity(), &body[Body::kHead]);
    expectUpToDate(hung.transform());
    // This move has to pass through spine and head of the template, then the hung copy of spine,
    // to reach the copied head read next.
    body[Body::kHips].setLocalPosition({0, 0, 3});
    expectUpToDate(*hung.transform().find("head"));
    body.expectAllUpToDate();
}

TEST(TransformMarking, ABoneWithManyChildrenMarksEveryReadOne) {
    World world;
    Transform& head = world.createObject("head").transform();
    std::vector<Transform*> children;
    for (int i = 0; i < 150; ++i) {
        children.push_back(&world.createObject("c" + std::to_string(i)).transform());
        children.back()->setParent(&head, false);
        children.back()->setLocalPosition({float(i), 0, 0});
    }
    for (int stride : {1, 7, 64}) {
        SCOPED_TRACE(stride);
        // Called for its effect alone: it makes the child work out its world pose before head
        // moves. A stride of 1 goes through all 150 children, 7 through 22 of them and 64 through
        // children 0, 64 and 128.
        for (size_t i = 0; i < children.size(); i += size_t(stride)) (void)children[i]->position();
        head.setLocalPosition({0, float(stride), 0});
        for (Transform* child : children) expectUpToDate(*child);
    }
}

// Reads, moves, re-parenting, destruction and new bones in a long random mix: every read is
// checked against the pose worked out afresh.
TEST(TransformMarking, ARandomMixOfChangesNeverLeavesAStaleWorldPose) {
    World world;
    // The fixed seed lets a failing run be repeated with the same build.
    std::mt19937 random(16);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    std::vector<Transform*> live;
    // The first bone is a root, and later ones are roots one time in four. Names come from the
    // current size of the list, so they can repeat after a destruction; they serve the failure
    // messages.
    auto addBone = [&] {
        Transform& t = world.createObject("bone" + std::to_string(live.size())).transform();
        if (!live.empty() && pick(4) != 0) t.setParent(live[pick(live.size())], false);
        t.setLocalPosition({float(pick(5)), 1, 0});
        live.push_back(&t);
    };
    for (int i = 0; i < 16; ++i) addBone();
    // Stops at the first failure, since the steps after it would mostly repeat the same error.
    for (int step = 0; step < 3000 && !::testing::Test::HasFailure(); ++step) {
        Transform& t = *live[pick(live.size())];
        // Out of ten draws, four read, two move, and one each rotates, re-parents, destroys and
        // adds a bone.
        switch (pick(10)) {
            case 0: case 1: case 2: case 3:
                expectUpToDate(t);
                break;
            case 4: case 5:
                t.setLocalPosition({float(pick(7)) - 3, float(pick(3)), 0});
                break;
            case 6:
                t.setLocalRotation(Quaternion::euler(0, float(pick(360)), float(pick(90))));
                break;
            case 7: {
                Transform* parent = pick(5) == 0 ? nullptr : live[pick(live.size())];
                // Hanging a bone under itself or one of its descendants would close a loop, so
                // such a draw is skipped.
                if (parent && parent->isChildOf(t)) break;
                t.setParent(parent, pick(2) == 0);
                break;
            }
            case 8:
                if (live.size() > 8) {
                    t.sceneObject().destroy();
                    Transform* doomed = &t;
                    // Drops the whole subtree from the list, the doomed bone included. This has to
                    // happen before the step, while the parent links can still be followed.
                    std::erase_if(live, [&](Transform* bone) { return bone->isChildOf(*doomed); });
                    world.step(1.0f / 60);
                }
                break;
            default:
                addBone();
                break;
        }
    }
    // The random reads may have missed the latest changes, so the bones still alive get a last
    // check.
    for (Transform* t : live) expectUpToDate(*t);
}

}  // namespace
}  // namespace kelo

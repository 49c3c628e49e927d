#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "motion/sway_bone.h"
#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

// The chain of every test, hanging from a root:
//
//   Hair (root)
//   ├── A        0.1 below Hair
//   │   └── B    0.1 below A
//   └── X        0.1 beside Hair
//       └── Y    0.1 below X
class SwayBoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
        hang(a, root, {0, -0.1f, 0});
        hang(b, a, {0, -0.1f, 0});
        hang(x, root, {0.1f, 0, 0});
        hang(y, x, {0, -0.1f, 0});
    }
    static void hang(SceneObject& child, SceneObject& parent, Vector3 offset) {
        child.transform().setParent(&parent.transform(), false);
        child.transform().setLocalPosition(offset);
    }
    SwayRootBone& swayRoot() { return root.addComponent<SwayRootBone>(); }
    // One frame with exactly one fixed physics step (the physics interval stays 0.02 s).
    void physicsStep() { world.step(1 / 60.0f, 1); }
    static Vector3 restOf(const SwayBone& bone) {
        return bone.transform().parent()->transformPoint(bone.localRestingPos);
    }

    World world;
    SceneObject& root = world.createObject("Hair");
    SceneObject& a = world.createObject("A");
    SceneObject& b = world.createObject("B");
    SceneObject& x = world.createObject("X");
    SceneObject& y = world.createObject("Y");
};

TEST_F(SwayBoneTest, SetUpListsEveryDescendantDepthFirstWithTheRootsSettings) {
    auto& sway = swayRoot();
    sway.elasticity = 3;
    sway.limit = 1.5f;
    physicsStep();  // set up before its first frame
    ASSERT_EQ(sway.SwayBones.size(), 4u);
    const SceneObject* order[] = {&a, &b, &x, &y};
    for (size_t i = 0; i < 4; ++i) {
        const SwayBone& bone = *sway.SwayBones[i];
        EXPECT_EQ(&bone.sceneObject(), order[i]);
        EXPECT_EQ(bone.elasticity, 3);
        EXPECT_EQ(bone.inertia, 0.75f);
        EXPECT_FLOAT_EQ(bone.MaxDistance, 0.15f);
    }
    EXPECT_EQ(root.getComponent<SwayBone>(), &sway);  // the root itself is no bone of the chain
}

TEST_F(SwayBoneTest, AnExclusionTakesItsWholeSubtreeOut) {
    auto& sway = swayRoot();
    sway.Exclusions = {&x.transform()};
    sway.SetupBoneChains();
    ASSERT_EQ(sway.SwayBones.size(), 2u);
    EXPECT_EQ(&sway.SwayBones[1]->sceneObject(), &b);
    EXPECT_EQ(x.getComponent<SwayBone>(), nullptr);
    EXPECT_EQ(y.getComponent<SwayBone>(), nullptr);
}

TEST_F(SwayBoneTest, SettingUpAgainStepsEachBoneOncePerPhysicsStep) {
    auto& sway = swayRoot();
    sway.SetupBoneChains();  // explicitly, and again before the first frame
    physicsStep();
    EXPECT_EQ(sway.SwayBones.size(), 4u);

    // One step after a jump pulls each bone once: A by D / 30.
    const Vector3 before = a.transform().position();
    root.transform().setPosition({0.06f, 0, 0});
    physicsStep();
    EXPECT_NEAR(a.transform().position().x - before.x, 0.002f, 1e-6f);
}

TEST_F(SwayBoneTest, AtRestTheChainStaysAndMomentumDecays) {
    auto& sway = swayRoot();
    physicsStep();
    const Vector3 restA = a.transform().position();
    const Vector3 restB = b.transform().position();
    for (int i = 0; i < 10; ++i) physicsStep();
    expectNear(a.transform().position(), restA, 1e-6f);
    expectNear(b.transform().position(), restB, 1e-6f);
    expectNear(sway.SwayBones[0]->currentForce, Vector3(), 1e-7f);

    // Momentum alone moves the bone while it decays by the inertia each step.
    SwayBone& bone = *sway.SwayBones[3];
    bone.currentForce = {0.001f, 0, 0};
    physicsStep();
    expectNear(y.transform().position(), restOf(bone) + Vector3{0.001f, 0, 0}, 1e-6f);
    EXPECT_NEAR(bone.currentForce.x, 0.001f * 0.75f, 1e-7f);
}

TEST_F(SwayBoneTest, AJumpOfTheParentPullsBySixtiethsAndKeepsMomentum) {
    auto& sway = swayRoot();
    physicsStep();
    SwayBone& boneA = *sway.SwayBones[0];
    SwayBone& boneB = *sway.SwayBones[1];
    const Vector3 a0 = a.transform().position();
    const Vector3 b0 = b.transform().position();
    const Vector3 jump{0.06f, 0.03f, -0.03f};  // small enough to stay within the limit
    root.transform().setPosition(jump);
    physicsStep();
    // The pull is D × (1/60) × 2 = D / 30, whatever the physics interval; the child's rest point
    // follows its parent as already moved in the same step.
    expectNear(a.transform().position(), a0 + jump / 30, 1e-6f);
    expectNear(boneA.currentForce, jump / 30 * 0.75f, 1e-6f);
    expectNear(b.transform().position(), b0 + jump / 30 / 30, 1e-6f);

    physicsStep();
    const Vector3 pull = (jump - jump / 30) / 30;
    expectNear(a.transform().position(), a0 + jump / 30 + pull + jump / 30 * 0.75f, 1e-5f);
    expectNear(boneA.currentForce, (pull + jump / 30 * 0.75f) * 0.75f, 1e-6f);
    expectNear(boneB.LastWorldPos, b.transform().position());
}

TEST_F(SwayBoneTest, ABoneNeverEndsAStepBeyondItsLimitFromRest) {
    for (float limit : {2.0f, 1.0f}) {
        SCOPED_TRACE(limit);
        World w;
        SceneObject& top = w.createObject("Top");
        SceneObject& strand = w.createObject("Strand");
        hang(strand, top, {0, -0.1f, 0});
        auto& sway = top.addComponent<SwayRootBone>();
        sway.limit = limit;
        sway.elasticity = 4;
        sway.inertia = 1;
        w.step(1 / 60.0f, 1);
        const SwayBone& bone = *sway.SwayBones[0];
        float farthest = 0;
        for (int i = 0; i < 40; ++i) {
            top.transform().setPosition({std::sin(float(i)) * 3, float(i % 3), 0});
            w.step(1 / 60.0f, 1);
            farthest = std::fmax(farthest, (strand.transform().position() - restOf(bone)).length());
        }
        EXPECT_LE(farthest, 0.1f * limit + 1e-5f);
        EXPECT_GT(farthest, 0.1f * limit - 1e-5f);  // and it does get that far
    }
}

TEST_F(SwayBoneTest, OrientOnlyNeverMovesTheChain) {
    auto& sway = swayRoot();
    sway.OrientOnly = true;
    physicsStep();
    for (int i = 0; i < 5; ++i) {
        root.transform().setPosition({0.2f * float(i), 0, 0});
        physicsStep();
    }
    EXPECT_EQ(a.transform().localPosition(), Vector3(0, -0.1f, 0));
    EXPECT_EQ(b.transform().localPosition(), Vector3(0, -0.1f, 0));
    expectNear(sway.SwayBones[0]->LastWorldPos, a.transform().position());
}

TEST_F(SwayBoneTest, ChangesOnTheRootReachTheBonesOnlyWhenAskedTo) {
    auto& sway = swayRoot();
    physicsStep();
    sway.elasticity = 4;
    sway.limit = 1;
    physicsStep();
    EXPECT_EQ(sway.SwayBones[0]->elasticity, 2);
    sway.UpdateChangesEachFrame = true;
    physicsStep();
    EXPECT_EQ(sway.SwayBones[0]->elasticity, 4);
    EXPECT_EQ(sway.SwayBones[0]->limit, 1);
    EXPECT_FLOAT_EQ(sway.SwayBones[0]->MaxDistance, 0.2f);  // until the next set-up
}

TEST_F(SwayBoneTest, DestroyedBonesAreDroppedAndBadNumbersDoNotStay) {
    auto& sway = swayRoot();
    physicsStep();
    x.destroy();  // takes Y with it at the end of the frame
    physicsStep();
    physicsStep();
    ASSERT_EQ(sway.SwayBones.size(), 2u);
    EXPECT_TRUE(RecordedLog::lines().empty());

    SwayBone& boneA = *sway.SwayBones[0];
    boneA.elasticity = NAN;
    physicsStep();
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning,
                              "SwayBone on A: the step left the finite numbers; the bone stays and its momentum is cleared."));
    EXPECT_TRUE(isFinite(a.transform().position()));
    boneA.elasticity = 2;
    root.transform().setPosition({0.3f, 0, 0});
    physicsStep();
    EXPECT_TRUE(isFinite(boneA.currentForce));
    EXPECT_GT(a.transform().position().x, 0);
}

// A braid of twelve links, each 5 cm below the one before, under a top that swings and turns:
//
//   Top
//   └── L0 ── L1 ── ... ── L11
//
// The root steps its chain in one pass; the same list stepped bone by bone (SwayBone::DoUpdate in
// list order, skipping bones destroyed) must move every link alike, whatever changes on the way.
enum class Change {
    None,
    RehungFromTheTop,  // L6 hangs from the top
    ListedTwice,       // L3 is listed a second time at the end
    ListReordered,     // L8 is listed before L4
    BoneDestroyed,     // L9's sway bone goes, its object stays
    LinksDestroyed,    // L9 goes with everything below it
};
// Makes a change from inside the physics step, once, just before the braid's root steps: after
// the frame loop has asked ahead for what the root's step reads.
class ChangesBeforeTheRoot final : public Component {
    KELO_COMPONENT(ChangesBeforeTheRoot)
public:
    std::function<void()> change;

protected:
    void onFixedStep() override {
        if (change) std::exchange(change, nullptr)();
    }
};
struct Braid {
    World world;
    Transform* top = nullptr;
    std::vector<Transform*> links;
    SwayRootBone* sway = nullptr;
    ChangesBeforeTheRoot* before = nullptr;

    explicit Braid(Change change, bool byHand) {
        before = &world.createObject("Before").addComponent<ChangesBeforeTheRoot>();
        top = &world.createObject("Top").transform();
        Transform* above = top;
        for (int i = 0; i < 12; ++i) {
            Transform& link = world.createObject("L" + std::to_string(i)).transform();
            link.setParent(above, false);
            link.setLocalPosition({0, -0.05f, 0.01f * float(i % 3)});
            links.push_back(&link);
            above = &link;
        }
        sway = &top->sceneObject().addComponent<SwayRootBone>();
        sway->SetupBoneChains();
        if (byHand) sway->setEnabled(false);
        world.step(1 / 60.0f, 0);  // the root's own set-up, before its first frame
        make(change);
    }
    void make(Change change) {
        if (change == Change::RehungFromTheTop) links[6]->setParent(top);
        if (change == Change::ListedTwice) sway->SwayBones.push_back(sway->SwayBones[3]);
        if (change == Change::ListReordered) std::swap(sway->SwayBones[4], sway->SwayBones[8]);
        if (change == Change::BoneDestroyed) links[9]->sceneObject().getComponent<SwayBone>()->destroy();
        if (change == Change::LinksDestroyed) {
            links[9]->sceneObject().destroy();
            links.resize(9);
        }
    }
    void step(int i) {
        top->setPosition({std::sin(float(i)) * 0.3f, 0.1f * float(i % 4), std::cos(float(i)) * 0.2f});
        top->setRotation(Quaternion::euler(0, float(i) * 12, float(i % 5)));
        world.step(1 / 60.0f, 1);
        if (!sway->enabled())
            for (const Ref<SwayBone>& bone : sway->SwayBones)
                if (bone) bone->DoUpdate(SwayRootBone::step);
    }
};

TEST(SwayChain, ABraidOfTwelveStepsAsItsBonesOneByOne) {
    for (Change change : {Change::None, Change::RehungFromTheTop, Change::ListedTwice}) {
        SCOPED_TRACE(int(change));
        Braid chain(change, false), byHand(change, true);
        for (int i = 0; i < 30; ++i) {
            chain.step(i);
            byHand.step(i);
        }
        ASSERT_EQ(chain.sway->SwayBones.size(), byHand.sway->SwayBones.size());
        for (size_t i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            expectNear(chain.links[i]->position(), byHand.links[i]->position(), 1e-6f);
            // (A bone listed twice moves those below it again after their own step.)
            if (change != Change::ListedTwice) expectNear(chain.links[i]->position(), chain.sway->SwayBones[i]->LastWorldPos, 1e-6f);
            expectNear(chain.sway->SwayBones[i]->currentForce, byHand.sway->SwayBones[i]->currentForce, 1e-6f);
        }
        // The braid did swing: the last link is off its rest point.
        EXPECT_GT((chain.links[11]->localPosition() - Vector3(0, -0.05f, 0.02f)).length(), 1e-3f);
    }
}

// The chain is kept from step to step; a change made after it was worked out is noticed as it
// would have been at the start: the braid still moves as its bones stepped one by one.
TEST(SwayChain, ABraidChangedBetweenStepsStillStepsAsItsBonesOneByOne) {
    for (Change change : {Change::RehungFromTheTop, Change::ListReordered, Change::BoneDestroyed, Change::LinksDestroyed}) {
        SCOPED_TRACE(int(change));
        Braid chain(Change::None, false), byHand(Change::None, true);
        for (int i = 0; i < 30; ++i) {
            if (i == 10) {
                // Made between frames: both braids step the first time after the destruction.
                for (Braid* braid : {&chain, &byHand}) {
                    braid->make(change);
                    braid->world.step(1 / 60.0f, 0);
                }
            }
            chain.step(i);
            byHand.step(i);
        }
        for (size_t i = 0; i < chain.links.size(); ++i) {
            SCOPED_TRACE(i);
            expectNear(chain.links[i]->position(), byHand.links[i]->position(), 1e-6f);
            const SwayBone* bone = chain.links[i]->sceneObject().getComponent<SwayBone>();
            const SwayBone* boneByHand = byHand.links[i]->sceneObject().getComponent<SwayBone>();
            ASSERT_EQ(bone == nullptr, boneByHand == nullptr);
            if (bone) expectNear(bone->currentForce, boneByHand->currentForce, 1e-6f);
        }
        EXPECT_EQ(chain.sway->SwayBones.size(), change == Change::LinksDestroyed ? 9u : change == Change::BoneDestroyed ? 11u : 12u);
    }
}

// The same changes made in the physics step itself, after the frame loop fetched the chain
// ahead and just before the root steps, are noticed too.
TEST(SwayChain, ABraidChangedJustBeforeItsRootStepsStillStepsAsItsBonesOneByOne) {
    for (Change change : {Change::RehungFromTheTop, Change::ListedTwice, Change::ListReordered}) {
        SCOPED_TRACE(int(change));
        Braid chain(Change::None, false), byHand(Change::None, true);
        for (int i = 0; i < 30; ++i) {
            if (i == 10)
                for (Braid* braid : {&chain, &byHand}) braid->before->change = [braid, change] { braid->make(change); };
            chain.step(i);
            byHand.step(i);
        }
        ASSERT_EQ(chain.sway->SwayBones.size(), change == Change::ListedTwice ? 13u : 12u);
        for (size_t i = 0; i < chain.links.size(); ++i) {
            SCOPED_TRACE(i);
            expectNear(chain.links[i]->position(), byHand.links[i]->position(), 1e-6f);
            expectNear(chain.links[i]->sceneObject().getComponent<SwayBone>()->currentForce,
                       byHand.links[i]->sceneObject().getComponent<SwayBone>()->currentForce, 1e-6f);
        }
        EXPECT_GT((chain.links[11]->localPosition() - Vector3(0, -0.05f, 0.02f)).length(), 1e-3f);
    }
}

// Changes the chain must see through although they leave its list as long as it was, or its
// bones alive: a destruction elsewhere in the world, the braid grown and set up again, the list
// set up again after a bone was hung elsewhere.
TEST(SwayChain, ABraidKeptOrWorkedOutAgainStillStepsAsItsBonesOneByOne) {
    struct Case {
        const char* name;
        std::function<void(Braid&)> change;
    };
    const Case cases[] = {
        {"an object elsewhere destroyed",
         [](Braid& braid) { braid.world.createObject("Elsewhere").destroy(); }},
        {"grown by eight links and set up again",
         [](Braid& braid) {
             for (int i = 0; i < 8; ++i) {
                 Transform& link = braid.world.createObject("M" + std::to_string(i)).transform();
                 link.setParent(braid.links.back(), false);
                 link.setLocalPosition({0.01f, -0.05f, 0});
                 braid.links.push_back(&link);
             }
             braid.sway->SetupBoneChains();
         }},
        {"set up again after a link was hung from the top",
         [](Braid& braid) {
             braid.links[4]->setParent(braid.top);
             braid.sway->SetupBoneChains();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Braid chain(Change::None, false), byHand(Change::None, true);
        for (int i = 0; i < 30; ++i) {
            if (i == 10)
                for (Braid* braid : {&chain, &byHand}) {
                    c.change(*braid);
                    braid->world.step(1 / 60.0f, 0);
                }
            chain.step(i);
            byHand.step(i);
        }
        ASSERT_EQ(chain.sway->SwayBones.size(), byHand.sway->SwayBones.size());
        ASSERT_EQ(chain.links.size(), byHand.links.size());
        for (size_t i = 0; i < chain.links.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(chain.links[i]->position(), byHand.links[i]->position());
            const SwayBone& bone = *chain.links[i]->sceneObject().getComponent<SwayBone>();
            const SwayBone& boneByHand = *byHand.links[i]->sceneObject().getComponent<SwayBone>();
            EXPECT_EQ(bone.currentForce, boneByHand.currentForce);
            EXPECT_EQ(bone.LastWorldPos, boneByHand.LastWorldPos);
        }
        // The braid did swing: its last link is off its rest point.
        const SwayBone& last = *chain.links.back()->sceneObject().getComponent<SwayBone>();
        EXPECT_GT((chain.links.back()->localPosition() - last.localRestingPos).length(), 1e-3f);
    }
}

// A bone destroyed after the chain was worked out may leave its place in the object table, and
// its memory, to a newcomer: the chain drops the bone and never steps the newcomer in its stead.
TEST(SwayChain, ABoneInADestroyedBonesPlaceIsNotTakenForIt) {
    Braid chain(Change::None, false);
    SceneObject& spare = chain.world.createObject("Spare");
    for (int i = 0; i < 5; ++i) chain.step(i);
    SwayBone& gone = *chain.links[11]->sceneObject().getComponent<SwayBone>();
    const Handle goneHandle = gone.handle();
    gone.destroy();
    chain.world.step(1 / 60.0f, 0);  // destroyed at the end of this frame, before any step

    // New bones until one takes the destroyed one's slot (the first one does, the slot being
    // the last one freed).
    SwayBone* newcomer = nullptr;
    for (int i = 0; i < 8 && !newcomer; ++i) {
        SwayBone& bone = spare.addComponent<SwayBone>();
        bone.LastWorldPos = {7, 7, 7};
        if (bone.handle().index == goneHandle.index) newcomer = &bone;
    }
    ASSERT_NE(newcomer, nullptr) << "no new bone took the destroyed one's slot";
    for (int i = 5; i < 10; ++i) chain.step(i);
    EXPECT_EQ(chain.sway->SwayBones.size(), 11u);
    EXPECT_EQ(newcomer->LastWorldPos, Vector3(7, 7, 7));
    EXPECT_EQ(newcomer->currentForce, Vector3{});
    EXPECT_EQ(spare.transform().localPosition(), Vector3{});
}

}  // namespace
}  // namespace kelo

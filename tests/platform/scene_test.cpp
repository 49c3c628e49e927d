/*
 * Covers the transform hierarchy and the per-frame key state. The transform tests build small
 * parent chains in a fresh World, change a local value or a parent, and read world values back, so
 * they catch a cached value left stale by a change higher up. The input test queues scripted keys
 * and then steps frames by hand, because a key press is only judged between beginFrame and
 * endFrame.
 */
#include <gtest/gtest.h>

#include "platform/headless/scripted_input.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

TEST(Transform, WorldValuesFollowEveryAncestor) {
    World world;
    Transform& a = world.createObject("a").transform();
    Transform& b = world.createObject("b").transform();
    Transform& c = world.createObject("c").transform();
    b.setParent(&a);
    c.setParent(&b);
    c.setLocalPosition({0, 0, 1});
    a.setLocalPosition({1, 0, 0});
    a.setLocalRotation(Quaternion::euler(0, 90, 0));
    b.setLocalScale({2, 2, 2});
    // From c upwards: (0, 0, 1) is doubled by b to (0, 0, 2), turned by a onto x as (2, 0, 0),
    // then moved by a to (3, 0, 0).
    expectNear(c.position(), {3, 0, 0});
    a.setLocalPosition({0, 5, 0});
    expectNear(c.position(), {2, 5, 0});  // a change above re-dirties the cached subtree
    expectNear(c.inverseTransformPoint(c.transformPoint({1, 2, 3})), {1, 2, 3});
    expectNear(c.lossyScale(), {2, 2, 2});
}

// a → b → c → d, each 1 along x from its parent. A move of a reaches every transform below it,
// whichever of them were read since the last move.
TEST(Transform, AMoveReachesEveryDescendantWhateverWasReadBefore) {
    World world;
    Transform* chain[4];
    for (int i = 0; i < 4; ++i) {
        chain[i] = &world.createObject().transform();
        if (i > 0) chain[i]->setParent(chain[i - 1], false);
        chain[i]->setLocalPosition({1, 0, 0});
    }
    struct Read {
        int before;  // the transform read before the move
        int after;   // and the one read after it
    };
    // With {3, 1}, only chain[1] is read after the root moves, so chain[2] is then set while
    // neither it nor chain[3] has been read since. The last read must still give x + 3, which is 6
    // in that third round.
    const Read cases[] = {{3, 3}, {1, 3}, {3, 1}, {2, 2}, {0, 3}};
    float x = 0;
    for (const Read& c : cases) {
        SCOPED_TRACE(c.before * 10 + c.after);
        (void)chain[c.before]->position();
        x += 1;
        chain[0]->setLocalPosition({x, 0, 0});
        // Whole-number offsets with no rotation add up exactly in floats, so this can compare
        // without a tolerance.
        EXPECT_EQ(chain[c.after]->position(), Vector3(x + float(c.after), 0, 0));
        chain[2]->setLocalPosition({1, 0, 0});  // a move in the middle, read from below
        EXPECT_EQ(chain[3]->position(), Vector3(x + 3, 0, 0));
    }
}

TEST(Transform, ReparentingKeepsWorldPoseAndRefusesCycles) {
    World world;
    Transform& parent = world.createObject("parent").transform();
    Transform& child = world.createObject("child").transform();
    parent.setPosition({10, 0, 0});
    parent.setRotation(Quaternion::euler(0, 45, 0));
    child.setPosition({1, 2, 3});
    child.setParent(&parent);
    // Without a second argument, setParent recomputes the local pose so that the world pose stays,
    // even under a moved and turned parent.
    expectNear(child.position(), {1, 2, 3});
    EXPECT_EQ(world.roots().size(), 1u);
    // The child already hangs below this parent, so the link would close a loop. The refusal
    // leaves the hierarchy intact: detaching the child afterwards gives two roots.
    EXPECT_THROW(parent.setParent(&child), ConfigurationError);
    child.setParent(nullptr);
    EXPECT_EQ(world.roots().size(), 2u);
}

TEST(Transform, LookAtPointsForwardAndIgnoresDegenerateTargets) {
    World world;
    Transform& t = world.createObject().transform();
    t.lookAt({0, 0, -5});
    expectNear(t.forward(), {0, 0, -1});
    Quaternion before = t.rotation();
    // A target at the transform's own position gives no direction to face, so the rotation must
    // stay exactly as it was.
    t.lookAt(t.position());
    EXPECT_EQ(t.rotation(), before);
}

TEST(Transform, SearchesByNameDirectThenDepthFirst) {
    // root
    // ├── a
    // │   └── target (deep)
    // └── target (direct)
    World world;
    Transform& root = world.createObject("root").transform();
    Transform& a = world.createObject("a").transform();
    Transform& deep = world.createObject("target").transform();
    Transform& direct = world.createObject("target").transform();
    a.setParent(&root);
    deep.setParent(&a);
    direct.setParent(&root);
    // A plain depth-first walk would enter a first and return deep. Direct children are checked
    // before any descent, so the shallower match wins.
    EXPECT_EQ(root.findDeep("target"), &direct);
    EXPECT_EQ(a.findDeep("target"), &deep);
    EXPECT_EQ(root.find("missing"), nullptr);
    EXPECT_THROW(root.child(5), ConfigurationError);
}

TEST(Input, KeysGoDownForOneFrameAndTapsReleaseThemselves) {
    World world;
    Input& input = world.input();
    // Both keys are set before beginFrame so that the coming frame reports them as newly down.
    ScriptedInput(input).setKey("Jump", true);
    ScriptedInput(input).tapKey(115);
    input.beginFrame();
    EXPECT_TRUE(input.keyDown("Jump"));
    EXPECT_TRUE(input.keyDown(115));
    EXPECT_TRUE(input.anyKeyDown());
    input.endFrame();
    input.beginFrame();
    // In the second frame Jump is still held but no longer newly down, while the tapped key has
    // been released without a setKey(…, false).
    EXPECT_FALSE(input.keyDown("Jump"));
    EXPECT_TRUE(input.key("Jump"));
    EXPECT_FALSE(input.keyHeld(115));
    EXPECT_FALSE(input.keyDown(0));
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);
}

}  // namespace
}  // namespace kelo

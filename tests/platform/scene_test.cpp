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
    expectNear(c.position(), {3, 0, 0});
    a.setLocalPosition({0, 5, 0});
    expectNear(c.position(), {2, 5, 0});  // a change above re-dirties the cached subtree
    expectNear(c.inverseTransformPoint(c.transformPoint({1, 2, 3})), {1, 2, 3});
    expectNear(c.lossyScale(), {2, 2, 2});
}

TEST(Transform, ReparentingKeepsWorldPoseAndRefusesCycles) {
    World world;
    Transform& parent = world.createObject("parent").transform();
    Transform& child = world.createObject("child").transform();
    parent.setPosition({10, 0, 0});
    parent.setRotation(Quaternion::euler(0, 45, 0));
    child.setPosition({1, 2, 3});
    child.setParent(&parent);
    expectNear(child.position(), {1, 2, 3});
    EXPECT_EQ(world.roots().size(), 1u);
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
    EXPECT_EQ(root.findDeep("target"), &direct);
    EXPECT_EQ(a.findDeep("target"), &deep);
    EXPECT_EQ(root.find("missing"), nullptr);
    EXPECT_THROW(root.child(5), ConfigurationError);
}

TEST(Input, KeysGoDownForOneFrameAndTapsReleaseThemselves) {
    World world;
    Input& input = world.input();
    ScriptedInput(input).setKey("Jump", true);
    ScriptedInput(input).tapKey(115);
    input.beginFrame();
    EXPECT_TRUE(input.keyDown("Jump"));
    EXPECT_TRUE(input.keyDown(115));
    EXPECT_TRUE(input.anyKeyDown());
    input.endFrame();
    input.beginFrame();
    EXPECT_FALSE(input.keyDown("Jump"));
    EXPECT_TRUE(input.key("Jump"));
    EXPECT_FALSE(input.keyHeld(115));
    EXPECT_FALSE(input.keyDown(0));
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);
}

}  // namespace
}  // namespace kelo

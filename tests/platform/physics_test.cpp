#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

class PhysicsTest : public ::testing::Test {
protected:
    SceneObject& sphereAt(Vector3 position, float radius, int layer = 0) {
        SceneObject& o = world.createObject("Sphere");
        o.transform().setPosition(position);
        o.setLayer(layer);
        o.addComponent<SphereCollider>().radius = radius;
        return o;
    }
    SceneObject& boxAt(Vector3 position, Vector3 size, int layer = 0) {
        SceneObject& o = world.createObject("Box");
        o.transform().setPosition(position);
        o.setLayer(layer);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }

    World world;
    const Ray forward{{0, 0, 0}, {0, 0, 1}};
    RaycastHit hit;
};

TEST_F(PhysicsTest, RayHitsTheNearSideOfASphere) {
    SceneObject& s = sphereAt({0, 0, 10}, 2);
    ASSERT_TRUE(Physics::raycast(world, forward, hit));
    EXPECT_EQ(hit.transform.get(), &s.transform());
    EXPECT_EQ(hit.collider.get(), s.getComponent<Collider>());
    EXPECT_NEAR(hit.distance, 8, 1e-5f);
    expectNear(hit.point, {0, 0, 8});
    expectNear(hit.normal, {0, 0, -1});
}

TEST_F(PhysicsTest, ScaledAndTurnedBoxGivesTheFaceNormalInWorldSpace) {
    // A unit box stretched to 4 along its x, turned 90° about y: its x faces now look along z.
    SceneObject& b = boxAt({0, 0, 10}, Vector3::one());
    b.transform().setLocalScale({4, 1, 1});
    b.transform().setRotation(Quaternion::euler(0, 90, 0));
    ASSERT_TRUE(Physics::raycast(world, forward, hit));
    EXPECT_NEAR(hit.distance, 8, 1e-4f);
    expectNear(hit.normal, {0, 0, -1});

    // Hitting a sheared-free but non-uniform box obliquely: the normal stays the face's.
    Ray slanted{{0, 5, 10}, Vector3(0, -1, 0.2f).normalized()};
    ASSERT_TRUE(Physics::raycast(world, slanted, hit));
    expectNear(hit.normal, {0, 1, 0});
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, NearestColliderWinsAndTheMaskAndDistanceLimitTheCast) {
    SceneObject& nearBox = boxAt({0, 0, 5}, Vector3::one(), 3);
    SceneObject& farSphere = sphereAt({0, 0, 20}, 1, 4);
    ASSERT_TRUE(Physics::raycast(world, forward, hit));
    EXPECT_EQ(hit.transform.get(), &nearBox.transform());

    ASSERT_TRUE(Physics::raycast(world, forward, hit, kInfiniteDistance, 1u << 4));
    EXPECT_EQ(hit.transform.get(), &farSphere.transform());

    EXPECT_FALSE(Physics::raycast(world, forward, hit, 18.5f, 1u << 4));
    EXPECT_FALSE(hit.collider);  // a miss leaves the empty record
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_TRUE(Physics::raycast(world, forward, hit, 19.0f, 1u << 4));
}

TEST_F(PhysicsTest, TriggersDisabledCollidersAndShapesAroundTheOriginAreNotHit) {
    sphereAt({0, 0, 0}, 1);  // the ray starts inside it
    SceneObject& trigger = boxAt({0, 0, 4}, Vector3::one());
    trigger.getComponent<BoxCollider>()->isTrigger = true;
    SceneObject& off = boxAt({0, 0, 6}, Vector3::one());
    off.getComponent<BoxCollider>()->setEnabled(false);
    SceneObject& inactive = sphereAt({0, 0, 8}, 0.5f);
    inactive.setActive(false);
    EXPECT_FALSE(Physics::raycast(world, forward, hit));

    SceneObject& target = boxAt({0, 0, 12}, Vector3::one());
    ASSERT_TRUE(Physics::raycast(world, forward, hit));
    EXPECT_EQ(hit.transform.get(), &target.transform());
}

TEST_F(PhysicsTest, OtherWorldsAndDestroyedCollidersAreNotHit) {
    World other;
    SceneObject& elsewhere = other.createObject("Elsewhere");
    elsewhere.transform().setPosition({0, 0, 3});
    elsewhere.addComponent<SphereCollider>();
    SceneObject& doomed = sphereAt({0, 0, 5}, 1);
    doomed.destroy();
    world.step(0.1f);
    EXPECT_FALSE(Physics::raycast(world, forward, hit));
    EXPECT_TRUE(Physics::raycast(other, forward, hit));
}

TEST_F(PhysicsTest, LinecastStopsAtItsEndPoint) {
    boxAt({0, 0, 10}, {2, 2, 2});
    EXPECT_FALSE(Physics::linecast(world, {0, 0, 0}, {0, 0, 8.9f}, hit));
    ASSERT_TRUE(Physics::linecast(world, {0, 0, 0}, {0, 0, 9.1f}, hit));
    EXPECT_NEAR(hit.distance, 9, 1e-4f);
    EXPECT_FALSE(Physics::linecast(world, {1, 1, 1}, {1, 1, 1}, hit));
}

TEST(PhysicsLayers, NamesAndASymmetricCollisionMatrix) {
    PhysicsLayers::reset();
    EXPECT_EQ(PhysicsLayers::layerOf("Default"), 0);
    EXPECT_EQ(PhysicsLayers::layerOf("Ragdoll"), -1);
    EXPECT_EQ(PhysicsLayers::layerOf(""), -1);  // unnamed layers are not found by the empty name
    PhysicsLayers::setName(9, "Ragdoll");
    EXPECT_EQ(PhysicsLayers::layerOf("Ragdoll"), 9);
    EXPECT_EQ(PhysicsLayers::nameOf(9), "Ragdoll");

    EXPECT_FALSE(PhysicsLayers::collisionIgnored(3, 17));
    PhysicsLayers::setCollisionIgnored(17, 3, true);
    EXPECT_TRUE(PhysicsLayers::collisionIgnored(3, 17));
    EXPECT_TRUE(PhysicsLayers::collisionIgnored(17, 3));
    PhysicsLayers::setCollisionIgnored(3, 17, false);
    EXPECT_FALSE(PhysicsLayers::collisionIgnored(17, 3));
    PhysicsLayers::setCollisionIgnored(31, 31, true);
    EXPECT_TRUE(PhysicsLayers::collisionIgnored(31, 31));

    for (int bad : {-1, 32}) {
        EXPECT_THROW(PhysicsLayers::setCollisionIgnored(bad, 0, true), ConfigurationError);
        EXPECT_THROW(PhysicsLayers::collisionIgnored(0, bad), ConfigurationError);
        EXPECT_THROW(PhysicsLayers::setName(bad, "Water"), ConfigurationError);
    }
    PhysicsLayers::reset();
    EXPECT_EQ(PhysicsLayers::layerOf("Ragdoll"), -1);
    EXPECT_FALSE(PhysicsLayers::collisionIgnored(31, 31));
}

// Hears collisions and notes who it met.
class CollisionProbe final : public Component {
    KELO_COMPONENT(CollisionProbe)
public:
    std::vector<std::string> met;

protected:
    void onCollisionBegin(SceneObject& other) override { met.push_back(other.name()); }
};

TEST_F(PhysicsTest, CollisionsReachBothObjectsButNotTriggersOrDisabledComponents) {
    SceneObject& ball = sphereAt({0, 0, 0}, 1);
    SceneObject& wall = boxAt({0, 0, 1}, {4, 4, 1});
    auto& ballProbe = ball.addComponent<CollisionProbe>();
    auto& wallProbe = wall.addComponent<CollisionProbe>();
    auto& sleeping = wall.addComponent<CollisionProbe>();
    sleeping.setEnabled(false);
    Physics::reportCollision(*ball.getComponent<Collider>(), *wall.getComponent<Collider>());
    EXPECT_EQ(ballProbe.met, std::vector<std::string>{"Box"});
    EXPECT_EQ(wallProbe.met, std::vector<std::string>{"Sphere"});
    EXPECT_TRUE(sleeping.met.empty());

    wall.getComponent<Collider>()->isTrigger = true;
    Physics::reportCollision(*ball.getComponent<Collider>(), *wall.getComponent<Collider>());
    EXPECT_EQ(ballProbe.met.size(), 1u);
}

}  // namespace
}  // namespace kelo

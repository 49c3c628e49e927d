#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/headless/scripted_input.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "platform/world.h"
#include "tests/support/allocation_counter.h"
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

TEST_F(PhysicsTest, CastsFollowAnObjectMovedToAnotherLayerAfterItsColliderWasMade) {
    SceneObject& box = boxAt({0, 0, 5}, Vector3::one(), 3);
    SceneObject& sphere = sphereAt({0, 0, 20}, 1, 4);
    ASSERT_TRUE(Physics::raycast(world, forward, hit, kInfiniteDistance, 1u << 3));
    box.setLayer(4);
    sphere.setLayer(3);
    ASSERT_TRUE(Physics::raycast(world, forward, hit, kInfiniteDistance, 1u << 3));
    EXPECT_EQ(hit.transform.get(), &sphere.transform());
    ASSERT_TRUE(Physics::raycast(world, forward, hit, kInfiniteDistance, 1u << 4));
    EXPECT_EQ(hit.transform.get(), &box.transform());
    box.setLayer(40);  // outside the layers: no mask reaches it
    EXPECT_FALSE(Physics::raycast(world, forward, hit, kInfiniteDistance, 1u << 4));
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

TEST_F(PhysicsTest, SmallSphereFarAlongTheRayIsHitToTheLastPlace) {
    // A 3-unit sphere about 157 units out along a slanted ray: the entry distance is checked
    // against the same geometry worked in double precision.
    const Vector3 direction = Vector3(0.3f, -0.4f, 0.866f).normalized();
    const Vector3 centre = direction * 157.0f + Vector3(1.2f, 0.7f, 0.0f);
    sphereAt(centre, 3);
    ASSERT_TRUE(Physics::raycast(world, Ray{{0, 0, 0}, direction}, hit));

    double length = 0;
    for (int i = 0; i < 3; ++i) length += double(direction[i]) * double(direction[i]);
    length = std::sqrt(length);
    double b = 0, oc2 = 0;
    for (int i = 0; i < 3; ++i) {
        b += -double(centre[i]) * double(direction[i]) / length;
        oc2 += double(centre[i]) * double(centre[i]);
    }
    const double expected = -b - std::sqrt(b * b - (oc2 - 9.0));
    EXPECT_NEAR(hit.distance, expected, 3e-5);  // a couple of units in the last place
}

struct OverlapCase {
    const char* name;
    bool firstIsBox, secondIsBox;
    Vector3 secondPosition;
    float secondTurn;  // degrees about y
    bool overlap;
};

TEST_F(PhysicsTest, ShapesOverlapWhenTheyShareAPoint) {
    // A unit shape at the origin (sphere radius 0.5 or unit box) against a second one.
    const OverlapCase cases[] = {
        {"spheres apart", false, false, {1.1f, 0, 0}, 0, false},
        {"spheres touching", false, false, {1.0f, 0, 0}, 0, true},
        {"sphere beside a box face", false, true, {0.9f, 0, 0}, 0, true},
        {"sphere off a box corner", false, true, {0.9f, 0.9f, 0}, 0, false},
        {"sphere at a turned box's corner", false, true, {1.1f, 0, 0}, 45, true},
        {"boxes apart", true, true, {1.05f, 0, 0}, 0, false},
        {"turned box reaches in with its edge", true, true, {1.15f, 0, 0}, 45, true},
        {"turned box clear of the face", true, true, {1.25f, 0, 0}, 45, false},
        {"boxes overlapping on a slant", true, true, {0.7f, 0.7f, 0.7f}, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World scene;
        auto shapeAt = [&](bool box, Vector3 position, float turn) -> ColliderShape {
            SceneObject& o = scene.createObject("Shape");
            o.transform().setPosition(position);
            o.transform().setRotation(Quaternion::euler(0, turn, 0));
            if (box) return o.addComponent<BoxCollider>().worldShape();
            return o.addComponent<SphereCollider>().worldShape();
        };
        const ColliderShape a = shapeAt(c.firstIsBox, {0, 0, 0}, 0);
        const ColliderShape b = shapeAt(c.secondIsBox, c.secondPosition, c.secondTurn);
        EXPECT_EQ(overlaps(a, b), c.overlap);
        EXPECT_EQ(overlaps(b, a), c.overlap);
    }
}

// Records the trigger events its object hears, as "enter Name" / "exit Name".
class TriggerProbe final : public Component {
    KELO_COMPONENT(TriggerProbe)
public:
    std::vector<std::string> heard;

protected:
    void onTriggerEnter(SceneObject& other) override { heard.push_back("enter " + other.name()); }
    void onTriggerExit(SceneObject& other) override { heard.push_back("exit " + other.name()); }
};

TEST_F(PhysicsTest, TriggerHearsEachOverlapBeginAndEndOnce) {
    using Names = std::vector<std::string>;
    SceneObject& volume = boxAt({0, 0, 0}, {2, 2, 2});
    volume.getComponent<BoxCollider>()->isTrigger = true;
    auto& probe = volume.addComponent<TriggerProbe>();
    volume.addComponent<SphereCollider>();  // the volume's own other collider is no visitor
    SceneObject& walker = sphereAt({5, 0, 0}, 0.5f);
    walker.setName("Walker");
    SceneObject& stander = sphereAt({0, 0, 0.5f}, 0.25f);
    stander.setName("Stander");
    stander.setLayer(7);  // every layer counts

    world.step(0.02f);
    EXPECT_EQ(probe.heard, Names{"enter Stander"});
    probe.heard.clear();
    world.step(0.02f);
    EXPECT_TRUE(probe.heard.empty());  // staying inside is no new entry

    walker.transform().setPosition({1.2f, 0, 0});
    world.step(0.02f);
    walker.transform().setPosition({0.5f, 0, 0});
    world.step(0.02f);
    walker.transform().setPosition({5, 0, 0});
    world.step(0.02f);
    EXPECT_EQ(probe.heard, (Names{"enter Walker", "exit Walker"}));
    probe.heard.clear();

    stander.getComponent<SphereCollider>()->setEnabled(false);  // a collider switched off leaves
    world.step(0.02f);
    stander.getComponent<SphereCollider>()->setEnabled(true);
    world.step(0.02f);
    stander.destroy();  // a destroyed one has nothing left to tell
    world.step(0.02f);
    world.step(0.02f);
    EXPECT_EQ(probe.heard, (Names{"exit Stander", "enter Stander"}));

    probe.setEnabled(false);  // a disabled component hears nothing
    walker.transform().setPosition({0, 0, 0});
    world.step(0.02f);
    EXPECT_EQ(probe.heard.size(), 2u);
}

// Trigger volumes of many sizes and turns among a crowd of visitors, a ground box under them
// all and one visitor far out of reach: each volume hears exactly the visitors whose shapes
// share a point with its own, in the order the visitors came into the world, frame after frame
// as everything moves.
TEST_F(PhysicsTest, TriggersAmongACrowdHearExactlyTheVisitorsTheyOverlap) {
    uint32_t seed = 12345;
    auto random = [&](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / float(1u << 24);
    };
    auto place = [&](SceneObject& o) {
        o.transform().setPosition({random(-40, 40), random(-2, 2), random(-40, 40)});
        o.transform().setEulerAngles({random(0, 90), random(0, 360), 0});
    };
    std::vector<SceneObject*> volumes, visitors;
    for (int i = 0; i < 30; ++i) {
        SceneObject& volume =
            i % 3 ? boxAt({}, {random(0.5f, 6), random(0.5f, 3), random(0.5f, 6)}) : sphereAt({}, random(0.3f, 4));
        volume.setName("Volume" + std::to_string(i));
        if (auto* box = volume.getComponent<BoxCollider>()) box->isTrigger = true;
        if (auto* sphere = volume.getComponent<SphereCollider>()) sphere->isTrigger = true;
        volume.addComponent<TriggerProbe>();
        volumes.push_back(&volume);
    }
    for (int i = 0; i < 300; ++i) {
        SceneObject& visitor = i % 4 ? sphereAt({}, random(0.1f, 1.5f)) : boxAt({}, {random(0.2f, 2), 1, random(0.2f, 2)});
        visitor.setName("Visitor" + std::to_string(i));
        visitors.push_back(&visitor);
    }
    boxAt({0, -3, 0}, {200, 1.5f, 200}).setName("Ground");
    sphereAt({1e30f, 0, 0}, 1).setName("FarOut");

    auto shapeOf = [](const SceneObject& o) {
        const auto* box = o.getComponent<BoxCollider>();
        return box ? box->worldShape() : o.getComponent<SphereCollider>()->worldShape();
    };
    std::vector<std::vector<bool>> inside(volumes.size(), std::vector<bool>(world.roots().size()));
    int overlapsSeen = 0;
    for (int frame = 0; frame < 4; ++frame) {
        for (SceneObject* o : volumes) place(*o);
        for (SceneObject* o : visitors) place(*o);
        world.step(0.02f);
        for (size_t v = 0; v < volumes.size(); ++v) {
            SCOPED_TRACE(volumes[v]->name());
            // Those that left first, then those that came in, each in the order they came into the world.
            std::vector<std::string> left, entered;
            const std::vector<SceneObject*>& all = world.roots();
            for (size_t o = 0; o < all.size(); ++o) {
                const bool now = all[o] != volumes[v] && overlaps(shapeOf(*volumes[v]), shapeOf(*all[o]));
                overlapsSeen += now;
                if (now != inside[v][o]) (now ? entered : left).push_back((now ? "enter " : "exit ") + all[o]->name());
                inside[v][o] = now;
            }
            left.insert(left.end(), entered.begin(), entered.end());
            std::vector<std::string>& heard = volumes[v]->getComponent<TriggerProbe>()->heard;
            EXPECT_EQ(heard, left) << "frame " << frame;
            heard.clear();
        }
    }
    EXPECT_GT(overlapsSeen, 100);  // the crowd is dense enough to mean something
}

// A trigger box two metres wide and a visitor placed against it: touching a face counts, wherever
// the two stand, and so does any visitor that reaches over the trigger, however large.
TEST_F(PhysicsTest, VisitorsTouchingATriggerAnywhereAreHeard) {
    struct Case {
        const char* name;
        Vector3 volumeAt;
        Vector3 visitorOffset;  // a sphere of radius 0.5 unless a box size is given
        Vector3 visitorBox;
        bool heard;
        bool besideAnEndlessTrigger = false;  // one that reaches to infinity, far above
    };
    const Case cases[] = {
        {"touching the low x face", {}, {-1.5f, 0, 0}, {}, true},
        {"touching the high x face", {}, {1.5f, 0, 0}, {}, true},
        {"touching the low y face", {}, {0, -1.5f, 0}, {}, true},
        {"touching the high y face", {}, {0, 1.5f, 0}, {}, true},
        {"touching the low z face", {}, {0, 0, -1.5f}, {}, true},
        {"touching the high z face", {}, {0, 0, 1.5f}, {}, true},
        {"just clear of the low x face", {}, {-1.52f, 0, 0}, {}, false},
        {"just clear of the high z face", {}, {0, 0, 1.52f}, {}, false},
        {"touching a face away from the origin", {-37, 3, 115}, {0, 0, -1.5f}, {}, true},
        {"inside a trigger thirty thousand kilometres out", {3e7f, 0, 0}, {}, {}, true},
        {"beside a trigger thirty thousand kilometres out", {3e7f, 0, 0}, {0, 0, 8}, {}, false},
        {"a floor a kilometre wide under the trigger", {5, 0, 5}, {0, -1.5f, 0}, {1000, 1, 1000}, true},
        {"a floor a kilometre wide below the trigger", {5, 0, 5}, {0, -1.6f, 0}, {1000, 1, 1000}, false},
        {"touching the low x face beside an endless trigger", {}, {-1.5f, 0, 0}, {}, true, true},
        {"touching the low z face beside an endless trigger", {}, {0, 0, -1.5f}, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World scene;
        SceneObject& volume = scene.createObject("Volume");
        volume.transform().setPosition(c.volumeAt);
        auto& box = volume.addComponent<BoxCollider>();
        box.size = {2, 2, 2};
        box.isTrigger = true;
        auto& probe = volume.addComponent<TriggerProbe>();
        if (c.besideAnEndlessTrigger) {
            SceneObject& endless = scene.createObject("Endless");
            endless.transform().setPosition({0, 1000, 0});
            endless.transform().setLocalScale({10, 1, 1});
            auto& far = endless.addComponent<BoxCollider>();
            far.size = {1e38f, 1, 1};  // ten times that is more than a float holds
            far.isTrigger = true;
        }
        SceneObject& visitor = scene.createObject("Visitor");
        visitor.transform().setPosition(c.volumeAt + c.visitorOffset);
        if (c.visitorBox == Vector3{})
            visitor.addComponent<SphereCollider>();
        else
            visitor.addComponent<BoxCollider>().size = c.visitorBox;
        scene.step(0.02f);
        EXPECT_EQ(probe.heard, c.heard ? std::vector<std::string>{"enter Visitor"} : std::vector<std::string>{});
    }
}

// Two volumes and more visitors walking in at once than have ever been inside: each volume hears
// every newcomer in the order they came into the world, although the two volumes' visitors came
// into the world in turn, and then each one leaving in that order, the one already inside
// among them.
TEST_F(PhysicsTest, MoreVisitorsThanEverBeforeAreAllHeardInOrder) {
    std::vector<TriggerProbe*> volumes;
    for (float x : {0.0f, 100.0f}) {
        SceneObject& volume = boxAt({x, 0, 0}, {20, 20, 20});
        volume.getComponent<BoxCollider>()->isTrigger = true;
        volumes.push_back(&volume.addComponent<TriggerProbe>());
    }
    constexpr size_t kEarly = 7;  // the one inside from the start
    std::vector<SceneObject*> visitors;
    for (size_t i = 0; i < 400; ++i) {
        SceneObject& visitor = sphereAt(i == kEarly ? Vector3{} : Vector3{50, 0, 0}, 0.5f);  // 50: in neither
        visitor.setName("Visitor" + std::to_string(i));
        visitors.push_back(&visitor);
    }
    world.step(0.02f);
    EXPECT_EQ(volumes[0]->heard, std::vector<std::string>{"enter Visitor7"});
    volumes[0]->heard.clear();

    std::vector<std::string> entered[2], left[2];
    for (size_t i = 0; i < visitors.size(); ++i) {
        const size_t into = i == kEarly ? 0 : i % 2;
        const float spread = float(i % 19) - 9;
        if (i != kEarly) {
            visitors[i]->transform().setPosition({float(into) * 100 + spread, spread * 0.5f, -spread});
            entered[into].push_back("enter " + visitors[i]->name());
        }
        left[into].push_back("exit " + visitors[i]->name());
    }
    world.step(0.02f);
    for (size_t v = 0; v < 2; ++v) {
        EXPECT_EQ(volumes[v]->heard, entered[v]);
        volumes[v]->heard.clear();
    }
    for (SceneObject* visitor : visitors) visitor->transform().setPosition({50, 0, 0});
    world.step(0.02f);
    for (size_t v = 0; v < 2; ++v) EXPECT_EQ(volumes[v]->heard, left[v]);
}

// Each world keeps its own overlaps: stepping one tells the other's volumes nothing, and a world
// that closes with its colliders still live leaves the others' casts and triggers unharmed.
TEST_F(PhysicsTest, WorldsKeepTheirOwnOverlapsAndOneThatClosesLeavesNoTrace) {
    auto volumeIn = [](World& scene, Vector3 at) -> TriggerProbe& {
        SceneObject& volume = scene.createObject("Volume");
        volume.transform().setPosition(at);
        volume.addComponent<BoxCollider>().isTrigger = true;
        return volume.addComponent<TriggerProbe>();
    };
    auto visitorIn = [](World& scene, Vector3 at) -> SceneObject& {
        SceneObject& visitor = scene.createObject("Visitor");
        visitor.transform().setPosition(at);
        visitor.addComponent<SphereCollider>();
        return visitor;
    };
    TriggerProbe& here = volumeIn(world, {0, 0, 5});
    visitorIn(world, {0, 0, 5});
    World second;
    TriggerProbe& there = volumeIn(second, {0, 0, 5});
    SceneObject& secondVisitor = visitorIn(second, {0, 0, 5});
    {
        World closing;
        volumeIn(closing, {0, 0, 5});
        visitorIn(closing, {0, 0, 5});
        visitorIn(closing, {0, 0, 3});
        closing.step(0.02f);
    }
    for (int i = 0; i < 3; ++i) world.step(0.02f);
    second.step(0.02f);
    second.step(0.02f);
    world.step(0.02f);
    EXPECT_EQ(here.heard, std::vector<std::string>{"enter Visitor"});
    EXPECT_EQ(there.heard, std::vector<std::string>{"enter Visitor"});

    secondVisitor.transform().setPosition({0, 0, 50});
    world.step(0.02f);
    EXPECT_EQ(there.heard.size(), 1u);  // not its world's update
    second.step(0.02f);
    EXPECT_EQ(there.heard, (std::vector<std::string>{"enter Visitor", "exit Visitor"}));

    ASSERT_TRUE(Physics::raycast(world, forward, hit));  // the closed world's spheres are gone
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
}

// Hears collisions and notes who it met.
class CollisionProbe final : public Component {
    KELO_COMPONENT(CollisionProbe)
public:
    std::vector<std::string> met;

protected:
    void onCollisionBegin(SceneObject& other) override { met.push_back(other.name()); }
};

// Counts trigger events and drags without keeping anything.
class EventCounter final : public Component {
    KELO_COMPONENT(EventCounter)
public:
    int triggers = 0, drags = 0;

protected:
    void onTriggerEnter(SceneObject&) override { ++triggers; }
    void onTriggerExit(SceneObject&) override { ++triggers; }
    void onColliderDrag() override { ++drags; }
};

TEST_F(PhysicsTest, TriggerAndDragFramesAllocateNothingOnceWarm) {
    // Visitors walk in and out of trigger boxes while the mouse drags over a sphere.
    SceneObject& eye = world.createObject("Eye");
    eye.setTag("MainCamera");
    eye.addComponent<Camera>();
    auto& dragged = sphereAt({0, 0, 10}, 1).addComponent<EventCounter>();
    std::vector<SceneObject*> visitors;
    std::vector<EventCounter*> volumes;
    for (int i = 0; i < 4; ++i) {
        SceneObject& volume = boxAt({20, 0, float(i) * 3}, {2, 2, 2});
        volume.getComponent<BoxCollider>()->isTrigger = true;
        volumes.push_back(&volume.addComponent<EventCounter>());
        visitors.push_back(&sphereAt({25, 0, float(i) * 3}, 0.5f));
    }
    ScriptedInput input(world);
    input.setMousePosition({float(screen().width) / 2, float(screen().height) / 2});
    input.setMouseButton(0, true);
    auto walk = [&](int frame) {
        for (size_t i = 0; i < visitors.size(); ++i)
            visitors[i]->transform().setPosition({frame % 2 ? 20.0f : 25.0f, 0, float(i) * 3});
        world.step(0.02f);
    };
    for (int frame = 0; frame < 4; ++frame) walk(frame);
    size_t total = 0;
    {
        ::kelo::testing::AllocationWatch watch;
        for (int frame = 0; frame < 20; ++frame) walk(frame);
        total = watch.total();
    }
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(dragged.drags, 23);  // every frame after the press
    for (const EventCounter* volume : volumes) EXPECT_EQ(volume->triggers, 23);  // in or out at every frame but the first
}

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

TEST_F(PhysicsTest, ContinuousForcesAddUpUntilTheNextPhysicsStepTakesThem) {
    auto& body = world.createObject("Strap").addComponent<PhysicsBody>();
    body.addForce({1, 0, 0});
    body.addForce({0, -0.5f, 0});
    world.step(1 / 60.0f, 0);
    EXPECT_EQ(body.pendingForce(), Vector3(1, -0.5f, 0));
    world.step(1 / 60.0f, 1);
    EXPECT_EQ(body.pendingForce(), Vector3());
}

}  // namespace
}  // namespace kelo

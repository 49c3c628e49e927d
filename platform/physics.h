#pragma once
// Physics: colliders on scene objects and the queries the game makes against them.
//
// Colliders are simple shapes (sphere, box) in their object's space, so they move, turn and
// scale with it. Each scene object has a layer (0..31); queries take a layer mask, bit n
// standing for layer n. Casts consider the live colliders of one world. Trigger colliders
// (isTrigger) are volumes for trigger events and are never hit by casts. A cast that starts
// inside a shape does not hit that shape.
//
// Once per frame, in the physics phase (after the frame's fixed steps), the world compares which
// colliders overlap each live trigger with the previous frame: every live component of the
// trigger's object hears onTriggerEnter for a collider that started to overlap it and
// onTriggerExit for one that stopped (or was disabled). In the input phase, a left mouse press
// over a collider, picked through the main camera, makes that object the dragged one: each
// following frame in which the button stays down, its live components hear onColliderDrag.
//
// Collisions between solid colliders are reported to the components of both objects
// (Physics::reportCollision); the headless engine simulates nothing and reports what a test or
// tool tells it. Physics bodies take continuous forces; the headless body keeps the force that
// the next fixed physics step would apply.
//
// Layers have names (layer 0 is "Default"), and a symmetric collision matrix says which pairs
// of layers collide; every pair collides until the game says otherwise. Both are process-wide
// project settings: they survive scene loads.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace kelo {

class World;
class Collider;

namespace detail {
// The kinds of collider the physics' passes know, so that they reach a collider's shape without
// a virtual call, which would read the collider's first line as well.
enum class ColliderKind : uint8_t { Sphere, Box, Other };
}  // namespace detail

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// What a cast hit. An empty record (no collider, zero point, normal and distance) on a miss.
struct RaycastHit {
    Ref<Collider> collider;
    Ref<Transform> transform;  // the hit collider's transform
    Vector3 point;             // world position of the hit
    Vector3 normal;            // unit surface normal at the hit, in world space
    float distance = 0;        // from the ray's origin to the point
};

// A collider's shape in world space: a sphere (center, radius) or a box (center and its three
// half-edge vectors, which carry its turn and scale).
struct ColliderShape {
    enum class Kind { Sphere, Box };
    Kind kind = Kind::Sphere;
    Vector3 center;
    float radius = 0;
    Vector3 halfAxes[3];

    // Whether the two shapes share a point (touching counts). Exact for spheres and for boxes
    // whose half-edges are at right angles, as scaled and turned boxes are.
    friend bool overlaps(const ColliderShape& a, const ColliderShape& b);
};

// A shape that casts can hit. Registers itself with the physics queries while it is live.
class Collider : public Component {
public:
    bool isTrigger = false;

    // The nearest entry of the ray into the shape within maxDistance: distance and world
    // normal. False when the ray misses, the entry lies beyond maxDistance, or the ray starts
    // inside the shape.
    virtual bool intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const = 0;

    // The shape in world space, for overlap tests.
    ColliderShape worldShape() const { return shapeOn(transform()); }

protected:
    // The shape in world space, given the collider's own transform (which the physics phase
    // already has at hand).
    virtual ColliderShape shapeOn(const Transform& own) const = 0;

    // A collider is in the physics' list of live colliders exactly while it is live: the casts
    // and the trigger update never look at a collider that is not.
    void onEnabled() final;
    void onDisabled() final;

private:
    friend class Physics;
};

// A sphere around `center` (object space). Its world radius is radius times the largest
// absolute component of the object's world scale.
class SphereCollider final : public Collider {
    KELO_COMPONENT(SphereCollider)
public:
    Vector3 center;
    float radius = 0.5f;

    bool intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const override;

protected:
    ColliderShape shapeOn(const Transform& own) const override;

private:
    friend class Physics;
    // intersect, given the collider's own transform.
    bool intersectOn(const Transform& own, const Ray& ray, float maxDistance, float& distance, Vector3& normal) const;
};

// A box of `size` around `center`, in object space (it turns and scales with the object).
class BoxCollider final : public Collider {
    KELO_COMPONENT(BoxCollider)
public:
    Vector3 center;
    Vector3 size = Vector3::one();

    bool intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const override;

protected:
    ColliderShape shapeOn(const Transform& own) const override;

private:
    friend class Physics;
    // intersect, given the collider's own transform.
    bool intersectOn(const Transform& own, const Ray& ray, float maxDistance, float& distance, Vector3& normal) const;
};

inline constexpr int kLayerCount = 32;

// The cloth simulation of a piece of clothing. The headless engine simulates nothing; it keeps
// what the game sets so that tests can read it.
class Cloth final : public Component {
    KELO_COMPONENT(Cloth)
public:
    // A constant acceleration (m/s², world space) applied to every cloth particle on top of
    // gravity; default zero.
    Vector3 externalAcceleration;
};

// The project's physics layers: their names and which pairs of them collide.
class PhysicsLayers {
public:
    // The layer with exactly this name, or -1 when no layer has it.
    static int layerOf(std::string_view name);
    // The layer's name; empty for an unnamed layer. Throws ConfigurationError outside 0..31.
    static const std::string& nameOf(int layer);
    // Names a layer (project set-up; tests). Throws ConfigurationError outside 0..31.
    static void setName(int layer, std::string_view name);

    // Makes the pair of layers (in either order) ignore each other, or collide again.
    // Throws ConfigurationError for a layer outside 0..31.
    static void setCollisionIgnored(int a, int b, bool ignore);
    // Whether the pair of layers ignore each other. Throws ConfigurationError outside 0..31.
    static bool collisionIgnored(int a, int b);

    // Back to the project defaults: layer 0 "Default", the other layers unnamed, every pair
    // colliding.
    static void reset();
};

// A body that physics moves. The headless engine does not simulate; it keeps the settings and
// the forces added since the last fixed physics step.
class PhysicsBody final : public Component {
    KELO_COMPONENT(PhysicsBody)
public:
    bool freezeRotation = false;  // physics no longer turns the body

    // Adds a continuous force (world space, passed as given) that acts over the next fixed
    // physics step; forces added before that step add up.
    void addForce(Vector3 force) { pendingForce_ += force; }
    // The sum of the forces added since the last fixed physics step.
    Vector3 pendingForce() const { return pendingForce_; }

protected:
    // The step applies the forces (the headless engine moves nothing) and starts a new sum.
    void onFixedStep() override { pendingForce_ = Vector3{}; }

private:
    Vector3 pendingForce_;
};

class Physics {
public:
    // The nearest non-trigger collider along the ray within maxDistance of its origin, on the
    // layers of layerMask. Fills hit and returns true on a hit; on a miss hit is the empty record.
    static bool raycast(const World& world, const Ray& ray, RaycastHit& hit, float maxDistance = kInfiniteDistance,
                        uint32_t layerMask = kAllLayers);
    // A cast from `from` to `to` on all layers (the default layers), triggers not hit.
    static bool linecast(const World& world, Vector3 from, Vector3 to, RaycastHit& hit,
                         uint32_t layerMask = kAllLayers);

    // --- called by the world each frame ------------------------------------------------------
    // Sends trigger enter and exit for the overlaps that began and ended since the last call.
    // Allocates nothing once the number of overlaps has been reached before.
    static void updateTriggers(World& world);
    // Picks the collider under a left mouse press through the main camera and sends the drag
    // callback to the pressed object while the button stays down.
    static void updateColliderDrag(World& world);
    // Two solid colliders start touching: every live component of each collider's object hears
    // of it (its collision-begin callback, with the other collider's object), a's object first.
    // Each call runs inside the engine's error boundary. A trigger or a collider that is not
    // live takes no part, and then nothing is reported.
    static void reportCollision(Collider& a, Collider& b);

private:
    // A collider's entry of a ray and its world shape, for its kind, given its own transform.
    static bool intersectKnown(const Collider& c, detail::ColliderKind kind, const Transform& own, const Ray& ray,
                               float maxDistance, float& distance, Vector3& normal);
    static ColliderShape shapeKnown(const Collider& c, detail::ColliderKind kind, const Transform& own);
};

}  // namespace kelo

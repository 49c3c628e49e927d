#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/camera.h"
#include "platform/world.h"

namespace kelo {
namespace {

// The live colliders of every world, in the order they became live.
std::vector<Ref<Collider>>& liveColliders() {
    static std::vector<Ref<Collider>> colliders;
    return colliders;
}

// Squared distance below which a ray direction counts as zero.
constexpr float kTinySqr = 1e-20f;

constexpr int kLeftButton = 0;

// A trigger and a collider that overlapped at the last trigger update of their world.
struct Contact {
    const World* world;
    Ref<Collider> trigger;
    Ref<Collider> other;
    friend bool operator==(const Contact&, const Contact&) = default;
};

struct PlacedShape {
    Ref<Collider> collider;
    const SceneObject* object;
    bool trigger;
    ColliderShape shape;
};

struct TriggerState {
    std::vector<PlacedShape> shapes;  // scratch: this world's live colliders
    std::vector<Contact> previous;  // every world's overlaps at its last update
    std::vector<Contact> current;   // scratch: this world's overlaps now
    std::vector<Contact> began, ended;
};

TriggerState& triggerState() {
    static TriggerState state;
    return state;
}

// The object pressed over its collider in each world whose left button is down.
struct Drag {
    const World* world;
    Ref<SceneObject> pressed;
};

std::vector<Drag>& drags() {
    static std::vector<Drag> list;
    return list;
}

bool inWorld(const Collider* c, const World& world) { return c && c->isLive() && &c->world() == &world; }

// Sends `call` to every live component of the object, walked by index: a handler may add
// components (destruction waits for the end of the frame).
template <class Call>
void toLiveComponents(SceneObject& object, Call&& call) {
    for (size_t i = 0; i < object.components().size(); ++i) {
        Component& c = *object.components()[i];
        if (c.isLive()) call(c);
    }
}

// The half-length of the box's projection onto the axis.
float projectedRadius(const ColliderShape& box, Vector3 axis) {
    return std::fabs(dot(box.halfAxes[0], axis)) + std::fabs(dot(box.halfAxes[1], axis)) +
           std::fabs(dot(box.halfAxes[2], axis));
}

bool sphereTouchesBox(const ColliderShape& sphere, const ColliderShape& box) {
    // The box point nearest the sphere's centre, found along the box's own (unit) axes.
    Vector3 d = sphere.center - box.center;
    Vector3 nearest = box.center;
    for (const Vector3& half : box.halfAxes) {
        float h = half.length();
        if (h <= 0) continue;
        Vector3 unit = half / h;
        nearest = nearest + unit * clamp(dot(d, unit), -h, h);
    }
    return (sphere.center - nearest).sqrLength() <= sphere.radius * sphere.radius;
}

bool boxesTouch(const ColliderShape& a, const ColliderShape& b) {
    // Separating axes: the face normals of both boxes and the crosses of their edges.
    Vector3 axes[15];
    int n = 0;
    for (const ColliderShape* box : {&a, &b}) {
        const Vector3* h = box->halfAxes;
        axes[n++] = cross(h[1], h[2]);
        axes[n++] = cross(h[2], h[0]);
        axes[n++] = cross(h[0], h[1]);
    }
    for (const Vector3& ea : a.halfAxes)
        for (const Vector3& eb : b.halfAxes) axes[n++] = cross(ea, eb);
    const Vector3 between = b.center - a.center;
    for (Vector3 axis : axes) {
        const float len = axis.length();
        if (len < 1e-12f) continue;  // parallel edges give no axis of their own
        axis = axis / len;
        if (std::fabs(dot(between, axis)) > projectedRadius(a, axis) + projectedRadius(b, axis)) return false;
    }
    return true;
}

}  // namespace

bool overlaps(const ColliderShape& a, const ColliderShape& b) {
    using Kind = ColliderShape::Kind;
    if (a.kind == Kind::Sphere && b.kind == Kind::Sphere) {
        const float reach = a.radius + b.radius;
        return (a.center - b.center).sqrLength() <= reach * reach;
    }
    if (a.kind == Kind::Sphere) return sphereTouchesBox(a, b);
    if (b.kind == Kind::Sphere) return sphereTouchesBox(b, a);
    return boxesTouch(a, b);
}

void Collider::onEnabled() {
    auto& colliders = liveColliders();
    std::erase_if(colliders, [](const Ref<Collider>& c) { return !c; });
    colliders.push_back(Ref<Collider>(this));
}

void Collider::onDisabled() {
    std::erase(liveColliders(), Ref<Collider>(this));
}

ColliderShape SphereCollider::worldShape() const {
    Vector3 s = transform().lossyScale();
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    shape.center = transform().transformPoint(center);
    shape.radius = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return shape;
}

bool SphereCollider::intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const {
    const ColliderShape shape = worldShape();
    const float r = shape.radius;
    const Vector3 c = shape.center;
    Vector3 oc = ray.origin - c;
    float b = dot(oc, ray.direction);
    float cc = dot(oc, oc) - r * r;
    if (cc <= 0) return false;  // starts inside (or on) the sphere
    // r² − (|oc|² − b²) measured as the ray's miss distance from the centre: the textbook
    // b² − cc cancels away the precision of a small sphere far along the ray.
    Vector3 offset = oc - ray.direction * b;
    float disc = r * r - dot(offset, offset);
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0 || t > maxDistance) return false;
    distance = t;
    normal = (ray.pointAt(t) - c).normalized();
    return true;
}

ColliderShape BoxCollider::worldShape() const {
    const Affine& toWorld = transform().localToWorld();
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    shape.center = toWorld.point(center);
    shape.halfAxes[0] = toWorld.direction({size.x * 0.5f, 0, 0});
    shape.halfAxes[1] = toWorld.direction({0, size.y * 0.5f, 0});
    shape.halfAxes[2] = toWorld.direction({0, 0, size.z * 0.5f});
    return shape;
}

bool BoxCollider::intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const {
    const Affine& toWorld = transform().localToWorld();
    Affine toLocal = toWorld.inverse();
    // An affine map keeps the ray parameter, so t along the local ray is the world distance.
    Vector3 o = toLocal.point(ray.origin) - center;
    Vector3 d = toLocal.direction(ray.direction);
    if (d.sqrLength() < kTinySqr) return false;
    Vector3 half = size * 0.5f;
    float tNear = -kInfiniteDistance, tFar = kInfiniteDistance;
    int nearAxis = -1;
    float nearSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        float h = std::fabs(half[axis]);
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < -h || o[axis] > h) return false;
            continue;
        }
        float t1 = (-h - o[axis]) / d[axis];
        float t2 = (h - o[axis]) / d[axis];
        float sign = -1;  // entering through the face on the negative side
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tNear) {
            tNear = t1;
            nearAxis = axis;
            nearSign = sign;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (nearAxis < 0 || tNear < 0 || tNear > maxDistance) return false;  // inside, behind or too far
    distance = tNear;
    // Normals go to world space by the inverse transpose, which keeps them perpendicular to
    // the faces of a scaled box.
    Vector3 n;
    for (int i = 0; i < 3; ++i) n[i] = toLocal.m[nearAxis][i] * nearSign;
    normal = n.normalized();
    return true;
}

bool Physics::raycast(const World& world, const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    hit = RaycastHit{};
    bool found = false;
    for (const Ref<Collider>& ref : liveColliders()) {
        Collider* c = ref.get();
        if (!c || !c->isLive() || c->isTrigger || &c->world() != &world) continue;
        int layer = c->sceneObject().layer();
        if (layer < 0 || layer > 31 || (layerMask & (1u << layer)) == 0) continue;
        float distance = 0;
        Vector3 normal;
        float limit = found ? hit.distance : maxDistance;
        if (c->intersect(ray, limit, distance, normal) && (!found || distance < hit.distance)) {
            found = true;
            hit.collider = ref;
            hit.transform = Ref<Transform>(c->transform());
            hit.distance = distance;
            hit.normal = normal;
            hit.point = ray.pointAt(distance);
        }
    }
    return found;
}

bool Physics::linecast(const World& world, Vector3 from, Vector3 to, RaycastHit& hit, uint32_t layerMask) {
    Vector3 d = to - from;
    float length = d.length();
    if (length <= 0) {
        hit = RaycastHit{};
        return false;
    }
    return raycast(world, Ray{from, d / length}, hit, length, layerMask);
}

void Physics::updateTriggers(World& world) {
    TriggerState& s = triggerState();
    s.current.clear();
    // Each live collider of this world with its shape, worked out once for all the pairs.
    s.shapes.clear();
    for (const Ref<Collider>& ref : liveColliders()) {
        const Collider* c = ref.get();
        if (inWorld(c, world)) s.shapes.push_back({ref, &c->sceneObject(), c->isTrigger, c->worldShape()});
    }
    for (const PlacedShape& volume : s.shapes) {
        if (!volume.trigger) continue;
        for (const PlacedShape& other : s.shapes) {
            if (other.object == volume.object) continue;  // the volume's own colliders are no visitors
            if (overlaps(volume.shape, other.shape)) s.current.push_back({&world, volume.collider, other.collider});
        }
    }

    s.began.clear();
    s.ended.clear();
    for (const Contact& c : s.current)
        if (std::find(s.previous.begin(), s.previous.end(), c) == s.previous.end()) s.began.push_back(c);
    for (const Contact& c : s.previous)
        if (c.world == &world && std::find(s.current.begin(), s.current.end(), c) == s.current.end()) s.ended.push_back(c);
    // Keep the other worlds' overlaps (dropping those whose colliders are gone) and this world's new ones.
    std::erase_if(s.previous, [&](const Contact& c) { return c.world == &world || !c.trigger || !c.other; });
    s.previous.insert(s.previous.end(), s.current.begin(), s.current.end());

    // Callbacks may move, add or remove colliders: they run once the lists are settled.
    for (const Contact& c : s.ended) {
        Collider* trigger = c.trigger.get();
        Collider* other = c.other.get();
        if (!trigger || !other) continue;  // destroyed with its object: nothing is left to tell
        SceneObject& otherObject = other->sceneObject();
        toLiveComponents(trigger->sceneObject(), [&](Component& target) { Callbacks::triggerExit(target, otherObject); });
    }
    for (const Contact& c : s.began) {
        Collider* trigger = c.trigger.get();
        Collider* other = c.other.get();
        if (!trigger || !other) continue;
        SceneObject& otherObject = other->sceneObject();
        toLiveComponents(trigger->sceneObject(), [&](Component& target) { Callbacks::triggerEnter(target, otherObject); });
    }
}

void Physics::updateColliderDrag(World& world) {
    const Input& input = world.input();
    auto& list = drags();
    auto it = std::find_if(list.begin(), list.end(), [&](const Drag& d) { return d.world == &world; });
    if (input.mouseButtonDown(kLeftButton)) {
        if (it != list.end()) list.erase(it);
        const Camera* camera = Camera::main(world);
        if (!camera) return;
        const Vector2 pointer = input.mousePosition();
        RaycastHit hit;
        if (raycast(world, camera->screenPointToRay({pointer.x, pointer.y, 0}), hit, camera->farClipPlane))
            list.push_back({&world, Ref<SceneObject>(hit.transform->sceneObject())});
        return;
    }
    if (it == list.end()) return;
    SceneObject* pressed = it->pressed.get();
    if (!input.mouseButton(kLeftButton) || !pressed) {
        list.erase(it);
        return;
    }
    toLiveComponents(*pressed, [](Component& target) { Callbacks::colliderDrag(target); });
}

void Physics::reportCollision(Collider& a, Collider& b) {
    if (a.isTrigger || b.isTrigger || !a.isLive() || !b.isLive()) return;
    // Handles, not pointers: a callback may destroy components or the other object's collider.
    Ref<SceneObject> first(a.sceneObject()), second(b.sceneObject());
    auto deliver = [](const Ref<SceneObject>& to, const Ref<SceneObject>& other) {
        if (!to || !other) return;
        const auto& components = to->components();
        for (size_t i = 0; i < components.size() && other; ++i) {
            Component& c = *components[i];
            if (c.isLive()) Callbacks::collisionBegin(c, *other);
        }
    };
    deliver(first, second);
    deliver(second, first);
}


// --- layers ----------------------------------------------------------------------------------

namespace {

struct LayerSettings {
    std::array<std::string, kLayerCount> names{"Default"};
    std::array<uint32_t, kLayerCount> ignored{};  // bit b of row a: a and b ignore each other
};

LayerSettings& layerSettings() {
    static LayerSettings settings;
    return settings;
}

int checkedLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        throw ConfigurationError("A physics layer must lie between 0 and 31, not " + std::to_string(layer) + ".");
    return layer;
}

}  // namespace

int PhysicsLayers::layerOf(std::string_view name) {
    if (name.empty()) return -1;
    const auto& names = layerSettings().names;
    for (int i = 0; i < kLayerCount; ++i)
        if (names[size_t(i)] == name) return i;
    return -1;
}

const std::string& PhysicsLayers::nameOf(int layer) { return layerSettings().names[size_t(checkedLayer(layer))]; }

void PhysicsLayers::setName(int layer, std::string_view name) {
    layerSettings().names[size_t(checkedLayer(layer))] = std::string(name);
}

void PhysicsLayers::setCollisionIgnored(int a, int b, bool ignore) {
    auto& rows = layerSettings().ignored;
    const size_t i = size_t(checkedLayer(a)), j = size_t(checkedLayer(b));
    if (ignore) {
        rows[i] |= 1u << j;
        rows[j] |= 1u << i;
    } else {
        rows[i] &= ~(1u << j);
        rows[j] &= ~(1u << i);
    }
}

bool PhysicsLayers::collisionIgnored(int a, int b) {
    return (layerSettings().ignored[size_t(checkedLayer(a))] >> checkedLayer(b)) & 1u;
}

void PhysicsLayers::reset() { layerSettings() = LayerSettings{}; }

}  // namespace kelo

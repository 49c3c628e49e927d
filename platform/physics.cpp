#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kelo {
namespace {

// The live colliders of every world, in the order they became live.
std::vector<Ref<Collider>>& liveColliders() {
    static std::vector<Ref<Collider>> colliders;
    return colliders;
}

// Squared distance below which a ray direction counts as zero.
constexpr float kTinySqr = 1e-20f;

}  // namespace

void Collider::onEnabled() {
    auto& colliders = liveColliders();
    std::erase_if(colliders, [](const Ref<Collider>& c) { return !c; });
    colliders.push_back(Ref<Collider>(this));
}

void Collider::onDisabled() {
    std::erase(liveColliders(), Ref<Collider>(this));
}

bool SphereCollider::intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const {
    Vector3 s = transform().lossyScale();
    float r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    Vector3 c = transform().transformPoint(center);
    Vector3 oc = ray.origin - c;
    float b = dot(oc, ray.direction);
    float cc = dot(oc, oc) - r * r;
    if (cc <= 0) return false;  // starts inside (or on) the sphere
    float disc = b * b - cc;
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0 || t > maxDistance) return false;
    distance = t;
    normal = (ray.pointAt(t) - c).normalized();
    return true;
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

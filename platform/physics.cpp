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
    Vector3 low, high;  // the shape's world bounds
};

// Two contacts are the same when their world, trigger and collider are.
struct ContactKey {
    const World* world;
    uint64_t trigger;
    uint64_t other;
    friend auto operator<=>(const ContactKey&, const ContactKey&) = default;
};

uint64_t packed(Handle h) { return uint64_t(h.index) << 32 | h.generation; }
ContactKey keyOf(const Contact& c) { return {c.world, packed(c.trigger.handle()), packed(c.other.handle())}; }

// The trigger volumes' neighbourhoods: every collider filed under the grid cells its bounds
// cover, so that each trigger only meets the colliders near it. A cell is twice as large as the
// largest trigger, so a trigger covers at most two cells along each axis. A collider too large,
// too far out or not finite to file (more than kMaxCells cells, or beyond a million cells from
// the origin) is met by every trigger.
class TriggerGrid {
public:
    static constexpr int64_t kMaxCells = 64;
    static constexpr size_t kSlotsPerShape = 8;

    // Files every shape by its index in `shapes`. The storage grows with the number of
    // shapes (room for several cells each), not with where they stand, so a crowd that keeps its
    // colliders moves through the grid without asking the heap for more.
    void build(const std::vector<PlacedShape>& shapes, float cellSize) {
        cell_ = cellSize;
        if (++stamp_ == 0) {  // the stamps came round: every slot is marked free again
            table_.assign(table_.size(), Slot{});
            stamp_ = 1;
        }
        entries_.clear();
        everywhere_.clear();
        size_t filed = 0;
        for (const PlacedShape& s : shapes) {
            CellRange r;
            filed += cells(s, r) ? size_t(r.count()) : 0;
        }
        entries_.reserve(std::max(filed, shapes.size() * 8));
        // At most half the slots in use, so every search ends at a free one.
        size_t capacity = std::max<size_t>(table_.size(), 16);
        while (capacity < std::max(filed * 2, shapes.size() * kSlotsPerShape)) capacity *= 2;
        if (capacity != table_.size()) table_.assign(capacity, Slot{});
        for (uint32_t i = 0; i < shapes.size(); ++i) {
            CellRange r;
            if (!cells(shapes[i], r)) {
                everywhere_.push_back(i);
                continue;
            }
            r.forEach([&](int64_t x, int64_t y, int64_t z) {
                Slot& filing = slot(x, y, z, true);
                entries_.push_back({i, filing.head});
                filing.head = uint32_t(entries_.size());
            });
        }
        seen_.assign(shapes.size(), kNone);
    }

    // The shapes near `volume` (the one at index `self`), in index order, into `out`.
    void near(const std::vector<PlacedShape>& shapes, uint32_t self, std::vector<uint32_t>& out) {
        out.clear();
        auto add = [&](uint32_t i) {
            if (seen_[i] == self) return;
            seen_[i] = self;
            out.push_back(i);
        };
        CellRange r;
        if (cells(shapes[self], r)) {
            r.forEach([&](int64_t x, int64_t y, int64_t z) {
                for (uint32_t e = slot(x, y, z, false).head; e != 0; e = entries_[e - 1].next) add(entries_[e - 1].shape);
            });
            for (uint32_t i : everywhere_) add(i);
        } else {
            for (uint32_t i = 0; i < shapes.size(); ++i) add(i);
        }
        std::sort(out.begin(), out.end());
    }

private:
    static constexpr uint32_t kNone = ~0u;
    struct Slot {
        uint64_t cell = 0;   // the cell's packed coordinates
        uint32_t head = 0;   // 1 + the cell's first entry, 0 for none
        uint32_t stamp = 0;  // the slot is in use when this is the current build's stamp
    };
    struct Entry {
        uint32_t shape;
        uint32_t next;  // 1 + the next entry of the same cell, 0 for none
    };
    struct CellRange {
        int64_t low[3], high[3];
        int64_t count() const { return (high[0] - low[0] + 1) * (high[1] - low[1] + 1) * (high[2] - low[2] + 1); }
        template <class F>
        void forEach(F&& f) const {
            for (int64_t x = low[0]; x <= high[0]; ++x)
                for (int64_t y = low[1]; y <= high[1]; ++y)
                    for (int64_t z = low[2]; z <= high[2]; ++z) f(x, y, z);
        }
    };

    bool cells(const PlacedShape& s, CellRange& r) const {
        constexpr float kFar = 1e6f;  // cell numbers fit 21 bits each
        for (int a = 0; a < 3; ++a) {
            const float lo = s.low[a] / cell_, hi = s.high[a] / cell_;
            if (!(lo >= -kFar && hi <= kFar && lo <= hi)) return false;
            r.low[a] = int64_t(std::floor(lo));
            r.high[a] = int64_t(std::floor(hi));
        }
        return r.count() <= kMaxCells;
    }

    // The cell's slot; a free one is taken for a new cell when filing, and left free (an empty
    // cell) when only looking.
    Slot& slot(int64_t x, int64_t y, int64_t z, bool filing) {
        constexpr uint64_t kBias = 1u << 20, kMask = (1u << 21) - 1;
        const uint64_t cell = (uint64_t(x + kBias) & kMask) << 42 | (uint64_t(y + kBias) & kMask) << 21 |
                              (uint64_t(z + kBias) & kMask);
        const uint64_t h = cell * 0x9E3779B97F4A7C15ull;
        const size_t mask = table_.size() - 1;
        for (size_t i = size_t(h >> 32) & mask;; i = (i + 1) & mask) {
            Slot& candidate = table_[i];
            if (candidate.stamp != stamp_) {
                if (!filing) return empty_;
                candidate = {cell, 0, stamp_};
                return candidate;
            }
            if (candidate.cell == cell) return candidate;
        }
    }

    float cell_ = 1;
    uint32_t stamp_ = 0;
    Slot empty_;  // what looking up a cell that nothing was filed under finds
    std::vector<Slot> table_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> everywhere_;
    std::vector<uint32_t> seen_;
};

struct TriggerState {
    std::vector<PlacedShape> shapes;  // scratch: this world's live colliders
    TriggerGrid grid;
    std::vector<uint32_t> near;     // scratch: the shapes near one trigger
    std::vector<Contact> previous;  // every world's overlaps at its last update
    std::vector<Contact> current;   // scratch: this world's overlaps now
    std::vector<Contact> began, ended;
    std::vector<ContactKey> previousKeys, currentKeys;  // scratch, sorted
};

TriggerState& triggerState() {
    static TriggerState state;
    return state;
}

// The shape's world bounds.
void bound(PlacedShape& placed) {
    const ColliderShape& s = placed.shape;
    Vector3 reach;
    if (s.kind == ColliderShape::Kind::Sphere) {
        reach = {s.radius, s.radius, s.radius};
    } else {
        for (const Vector3& h : s.halfAxes) reach = reach + Vector3{std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
    }
    placed.low = s.center - reach;
    placed.high = s.center + reach;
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
    s.shapes.clear();
    const bool anyTrigger = std::any_of(liveColliders().begin(), liveColliders().end(), [&](const Ref<Collider>& ref) {
        const Collider* c = ref.get();
        return inWorld(c, world) && c->isTrigger;
    });
    if (anyTrigger) {
        // Each live collider of this world with its shape and bounds, worked out once for all
        // the pairs; the cells are twice as large as the largest trigger.
        float cellSize = 0;
        for (const Ref<Collider>& ref : liveColliders()) {
            const Collider* c = ref.get();
            if (!inWorld(c, world)) continue;
            PlacedShape& placed =
                s.shapes.emplace_back(PlacedShape{ref, &c->sceneObject(), c->isTrigger, c->worldShape(), {}, {}});
            bound(placed);
            if (placed.trigger)
                for (int a = 0; a < 3; ++a) cellSize = std::max(cellSize, placed.high[a] - placed.low[a]);
        }
        // Room for two contacts per collider, kept from frame to frame: the lists only grow
        // when colliders are added or the overlaps outnumber them twice over.
        const size_t room = 2 * s.shapes.size();
        for (std::vector<Contact>* list : {&s.current, &s.began, &s.ended}) list->reserve(room);
        s.previous.reserve(s.previous.size() + room);
        s.previousKeys.reserve(room);
        s.currentKeys.reserve(room);

        s.grid.build(s.shapes, std::isfinite(cellSize) && cellSize > 1e-6f ? 2 * cellSize : 1.0f);
        for (uint32_t v = 0; v < s.shapes.size(); ++v) {
            const PlacedShape& volume = s.shapes[v];
            if (!volume.trigger) continue;
            s.grid.near(s.shapes, v, s.near);
            for (uint32_t o : s.near) {
                const PlacedShape& other = s.shapes[o];
                if (other.object == volume.object) continue;  // the volume's own colliders are no visitors
                if (overlaps(volume.shape, other.shape)) s.current.push_back({&world, volume.collider, other.collider});
            }
        }
    }

    // What began and what ended, matched through sorted keys rather than pair by pair.
    auto sortedKeys = [](std::vector<ContactKey>& keys, const std::vector<Contact>& contacts, const World* only) {
        keys.clear();
        for (const Contact& c : contacts)
            if (!only || c.world == only) keys.push_back(keyOf(c));
        std::sort(keys.begin(), keys.end());
    };
    auto contains = [](const std::vector<ContactKey>& keys, const Contact& c) {
        return std::binary_search(keys.begin(), keys.end(), keyOf(c));
    };
    sortedKeys(s.previousKeys, s.previous, &world);
    sortedKeys(s.currentKeys, s.current, nullptr);
    s.began.clear();
    s.ended.clear();
    for (const Contact& c : s.current)
        if (!contains(s.previousKeys, c)) s.began.push_back(c);
    for (const Contact& c : s.previous)
        if (c.world == &world && !contains(s.currentKeys, c)) s.ended.push_back(c);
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

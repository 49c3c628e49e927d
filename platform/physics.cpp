#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/camera.h"
#include "platform/world.h"

namespace kelo {
namespace {

using detail::ColliderKind;

ColliderKind kindOf(const Collider& c) {
    if (dynamic_cast<const SphereCollider*>(&c)) return ColliderKind::Sphere;
    if (dynamic_cast<const BoxCollider*>(&c)) return ColliderKind::Box;
    return ColliderKind::Other;
}

// One live collider with what the per-frame passes read first: where it and its object and
// transform live, its world, its kind and its object's layer. A collider's object, transform,
// world and kind never change; the layer is read again whenever any object has changed layer.
struct LiveCollider {
    Ref<Collider> ref;
    Collider* collider;
    const SceneObject* object;
    const Transform* transform;
    const World* world;
    int layer;
    ColliderKind kind;
};

// The live colliders of every world, in the order they became live. A collider leaves when it is
// disabled (destroying it disables it first), but a world that closes destroys its colliders
// without disabling them: the list drops those the next time it is read after any object has
// been destroyed, so the pointers it hands out are always those of live objects.
class ColliderList {
public:
    void add(Collider& c) {
        entries();
        entries_.push_back({Ref<Collider>(c), &c, &c.sceneObject(), &c.transform(), &c.world(), c.sceneObject().layer(),
                            kindOf(c)});
    }
    void remove(const Collider& c) {
        std::erase_if(entries_, [&](const LiveCollider& e) { return e.collider == &c; });
    }
    const std::vector<LiveCollider>& entries() {
        if (checkedAt_ != Object::destroyedCount()) {
            std::erase_if(entries_, [](const LiveCollider& e) { return !e.ref; });
            checkedAt_ = Object::destroyedCount();
        }
        if (layersAt_ != SceneObject::layerChangeCount()) {
            for (LiveCollider& e : entries_) e.layer = e.object->layer();
            layersAt_ = SceneObject::layerChangeCount();
        }
        return entries_;
    }

private:
    std::vector<LiveCollider> entries_;
    uint64_t checkedAt_ = 0;
    uint64_t layersAt_ = 0;
};

ColliderList& liveColliders() {
    static ColliderList colliders;
    return colliders;
}

// Asks for what a pass over the colliders reads of one of them: the collider's own fields (the
// trigger flag and the shape) and its transform's world pose.
void prefetchCollider(const LiveCollider& e) {
    // A sphere's or a box's shape fields follow the trigger flag within these bytes.
    constexpr size_t kShapeBytes = 32;
    if (e.kind == ColliderKind::Other)
        prefetchLines(e.collider, 2);
    else
        prefetchBytes(&e.collider->isTrigger, kShapeBytes);
    Transform::prefetchAt(e.transform);
}

// How far ahead of its use a pass over the colliders asks for one.
constexpr size_t kCollidersAhead = 8;

// Visits, in order, the colliders the pass keeps, asking for each one kCollidersAhead places
// before its visit. Those it passes by (a cast for a few layers passes most by on their entries
// alone) are never asked for.
template <class Keeps, class Visit>
void forEachCollider(const std::vector<LiveCollider>& colliders, Keeps&& keeps, Visit&& visit) {
    const size_t n = colliders.size();
    for (size_t i = 0; i < std::min(n, kCollidersAhead); ++i)
        if (keeps(colliders[i])) prefetchCollider(colliders[i]);
    for (size_t i = 0; i < n; ++i) {
        if (i + kCollidersAhead < n && keeps(colliders[i + kCollidersAhead])) prefetchCollider(colliders[i + kCollidersAhead]);
        if (keeps(colliders[i])) visit(colliders[i]);
    }
}

// Squared distance below which a ray direction counts as zero.
constexpr float kTinySqr = 1e-20f;

constexpr int kLeftButton = 0;

// A trigger and a collider that overlapped at the last trigger update of their world.
struct Contact {
    const World* world;
    Ref<Collider> trigger;
    Ref<Collider> other;
};

// A box around a shape in world space. It is a little larger than the shape's exact reach, by
// more than the rounding of the overlap tests, so that two shapes whose boxes do not meet
// cannot touch.
struct ShapeBox {
    Vector3 low, high;
};

bool boundsMeet(const ShapeBox& a, const ShapeBox& b) {
    // Written as a rejection so that bounds that are not numbers never reject.
    return !(a.low.x > b.high.x || b.low.x > a.high.x || a.low.y > b.high.y || b.low.y > a.high.y ||
             a.low.z > b.high.z || b.low.z > a.high.z);
}

ShapeBox boundsOf(const ColliderShape& s) {
    Vector3 reach;
    if (s.kind == ColliderShape::Kind::Sphere) {
        reach = {s.radius, s.radius, s.radius};
    } else {
        for (const Vector3& h : s.halfAxes) reach = reach + Vector3{std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
    }
    constexpr float kSlack = 0x1p-18f;  // far more than the few roundings of the overlap tests
    const Vector3 pad = (Vector3{std::fabs(s.center.x), std::fabs(s.center.y), std::fabs(s.center.z)} + reach) * kSlack;
    return {s.center - reach - pad, s.center + reach + pad};
}

// Who a collider that takes part in this world's trigger update is.
struct PlacedOwner {
    Ref<Collider> collider;
    const SceneObject* object;
};

// The trigger volumes' neighbourhoods: each trigger filed under the grid cell of its low corner,
// so that each collider only meets the triggers near it. A cell is four times as large as the
// largest trigger, so a collider looks in the cells from its own low corner less a trigger's
// size to its high corner: one or two along each axis for a collider no larger than a trigger.
// Most of the cells a collider looks in hold no trigger; a bit per hashed cell, a few bits per
// trigger in all, says so without a search of the table. A trigger too far out or not finite to
// file (endless, or beyond a million cells from the origin) is met by every collider; a collider
// that would look in more than kMaxCells cells meets every trigger.
class TriggerGrid {
public:
    static constexpr int64_t kMaxCells = 64;

    // Files the triggers (`triggers` lists their indices in `boxes`). The storage grows with the
    // number of triggers, not with where they stand, so triggers that move through the grid
    // never ask the heap for more.
    void build(const std::vector<ShapeBox>& boxes, const std::vector<uint32_t>& triggers) {
        Vector3 largest;
        for (uint32_t t : triggers)
            if (const Vector3 size = boxes[t].high - boxes[t].low; finite(size))
                for (int a = 0; a < 3; ++a) largest[a] = std::max(largest[a], size[a]);
        const float extent = std::max({largest.x, largest.y, largest.z});
        perCell_ = 1 / (extent > 1e-6f ? 4 * extent : 1.0f);
        reach_ = largest;
        if (++stamp_ == 0) {  // the stamps came round: every slot is marked free again
            table_.assign(table_.size(), Slot{});
            stamp_ = 1;
        }
        // At most half the slots in use, so every search ends at a free one.
        size_t capacity = std::max<size_t>(table_.size(), 16);
        while (capacity < triggers.size() * 2) capacity *= 2;
        if (capacity != table_.size()) table_.assign(capacity, Slot{});
        // Sixteen times as many bits as slots: a cell without triggers finds its bit set by
        // another one in one look in thirty-two.
        occupied_.assign(capacity / 4, 0);
        next_.resize(triggers.size());
        loose_.clear();
        for (uint32_t t = 0; t < triggers.size(); ++t) {
            const ShapeBox& box = boxes[triggers[t]];
            int64_t at[3];
            if (!finite(box.high - box.low) || !cellOf(box.low, at)) {
                loose_.push_back(t);
                continue;
            }
            const uint64_t key = packedCell(at[0], at[1], at[2]);
            const uint64_t bit = bitOf(key);
            occupied_[bit / 64] |= uint64_t(1) << (bit % 64);
            Slot& filing = slotFor(key);
            next_[t] = filing.head;
            filing.head = t + 1;
        }
        triggerCount_ = uint32_t(triggers.size());
    }

    // Calls `meet` with the position in `triggers` of every trigger whose box may meet `box`,
    // each once, in no particular order.
    template <class Meet>
    void forEachNear(const ShapeBox& box, Meet&& meet) const {
        // Below the low corner by a trigger's size, and by a little more than that subtraction
        // may round away.
        constexpr float kSlack = 0x1p-20f;
        const Vector3 magnitude{std::fabs(box.low.x), std::fabs(box.low.y), std::fabs(box.low.z)};
        int64_t low[3], high[3];
        if (!cellOf(box.low - reach_ - (magnitude + reach_) * kSlack, low) || !cellOf(box.high, high) ||
            (high[0] - low[0] + 1) * (high[1] - low[1] + 1) * (high[2] - low[2] + 1) > kMaxCells) {
            for (uint32_t t = 0; t < triggerCount_; ++t) meet(t);
            return;
        }
        for (int64_t x = low[0]; x <= high[0]; ++x)
            for (int64_t y = low[1]; y <= high[1]; ++y)
                for (int64_t z = low[2]; z <= high[2]; ++z) {
                    const uint64_t key = packedCell(x, y, z);
                    const uint64_t bit = bitOf(key);
                    if (!(occupied_[bit / 64] >> (bit % 64) & 1)) continue;
                    for (uint32_t t = find(key); t != 0; t = next_[t - 1]) meet(t - 1);
                }
        for (uint32_t t : loose_) meet(t);
    }

private:
    struct Slot {
        uint64_t cell = 0;   // the cell's packed coordinates
        uint32_t head = 0;   // 1 + the cell's first trigger, 0 for none
        uint32_t stamp = 0;  // the slot is in use when this is the current build's stamp
    };

    static bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    // The cell of a point, by multiplying with the cells per metre: rounded or not, a point
    // further along never lands in an earlier cell, which is all that filing and looking up by
    // the same rule needs.
    bool cellOf(Vector3 p, int64_t (&at)[3]) const {
        constexpr float kFar = 1e6f;  // cell numbers fit 21 bits each
        for (int a = 0; a < 3; ++a) {
            const float c = p[a] * perCell_;
            if (!(c >= -kFar && c <= kFar)) return false;
            const int64_t whole = int64_t(c);  // toward zero; one less below zero unless exact
            at[a] = whole - (float(whole) > c);
        }
        return true;
    }

    static uint64_t packedCell(int64_t x, int64_t y, int64_t z) {
        constexpr uint64_t kBias = 1u << 20, kMask = (1u << 21) - 1;
        return (uint64_t(x + kBias) & kMask) << 42 | (uint64_t(y + kBias) & kMask) << 21 | (uint64_t(z + kBias) & kMask);
    }
    static uint64_t hashed(uint64_t cell) { return cell * 0x9E3779B97F4A7C15ull; }
    size_t home(uint64_t cell) const { return size_t(hashed(cell) >> 32) & (table_.size() - 1); }
    uint64_t bitOf(uint64_t cell) const { return (hashed(cell) >> 8) & (occupied_.size() * 64 - 1); }

    // The cell's slot; a free one is taken for a new cell.
    Slot& slotFor(uint64_t cell) {
        const size_t mask = table_.size() - 1;
        for (size_t i = home(cell);; i = (i + 1) & mask) {
            Slot& candidate = table_[i];
            if (candidate.stamp != stamp_) {
                candidate = {cell, 0, stamp_};
                return candidate;
            }
            if (candidate.cell == cell) return candidate;
        }
    }
    // 1 + the first trigger filed under the cell, 0 for none.
    uint32_t find(uint64_t cell) const {
        const size_t mask = table_.size() - 1;
        for (size_t i = home(cell);; i = (i + 1) & mask) {
            const Slot& candidate = table_[i];
            if (candidate.stamp != stamp_) return 0;
            if (candidate.cell == cell) return candidate.head;
        }
    }

    float perCell_ = 1;
    Vector3 reach_;  // how far below a collider's low corner a trigger's low corner may lie
    uint32_t stamp_ = 0;
    uint32_t triggerCount_ = 0;
    std::vector<Slot> table_;
    std::vector<uint64_t> occupied_;  // a bit per hashed cell: set when a trigger is filed under one
    std::vector<uint32_t> next_;      // per trigger: 1 + the next trigger of its cell, 0 for none
    std::vector<uint32_t> loose_;
};

// One world's overlaps of the last update, found by their colliders: a table of positions in the
// list of every world's overlaps, open addressed on the two colliders' handles.
class ContactIndex {
public:
    static constexpr uint32_t kNone = ~0u;

    void build(const std::vector<Contact>& contacts, const World* world) {
        size_t count = 0;
        for (const Contact& c : contacts) count += c.world == world;
        // At most half the slots in use, so every search ends at a free one.
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        table_.assign(std::max(capacity, table_.size()), 0);
        for (uint32_t i = 0; i < contacts.size(); ++i) {
            if (contacts[i].world != world) continue;
            size_t at = home(contacts[i]);
            while (table_[at] != 0) at = (at + 1) & (table_.size() - 1);
            table_[at] = i + 1;
        }
    }

    // Where the overlap of the same two colliders stands in `contacts`, or kNone.
    uint32_t find(const std::vector<Contact>& contacts, const Contact& c) const {
        for (size_t at = home(c);; at = (at + 1) & (table_.size() - 1)) {
            const uint32_t i = table_[at];
            if (i == 0) return kNone;
            const Contact& known = contacts[i - 1];
            if (known.trigger == c.trigger && known.other == c.other) return i - 1;
        }
    }

private:
    static uint64_t packed(Handle h) { return uint64_t(h.index) << 32 | h.generation; }
    size_t home(const Contact& c) const {
        const uint64_t h = (packed(c.trigger.handle()) * 0x9E3779B97F4A7C15ull) ^ packed(c.other.handle());
        return size_t((h * 0xC2B2AE3D27D4EB4Full) >> 32) & (table_.size() - 1);
    }

    std::vector<uint32_t> table_;  // 1 + a position in the contacts, 0 for a free slot
};

// A trigger (its position in the update's trigger list) and a collider (its index) that overlap.
struct Meeting {
    uint32_t trigger;
    uint32_t other;
};

struct TriggerState {
    // Scratch: this world's live colliders, side by side in the order they became live.
    std::vector<ShapeBox> bounds;
    std::vector<ColliderShape> shapes;
    std::vector<PlacedOwner> owners;
    std::vector<uint32_t> triggers;  // the indices of the triggers among them
    size_t triggerSeenAt = 0;        // where the last search of the collider list found a trigger
    TriggerGrid grid;
    std::vector<Meeting> meetings;  // scratch, in the order of the colliders
    std::vector<uint32_t> firstOfTrigger;  // scratch: where each trigger's overlaps start
    std::vector<Contact> previous;  // every world's overlaps at its last update
    std::vector<Contact> current;   // scratch: this world's overlaps now
    std::vector<Contact> began, ended;
    ContactIndex previousIndex;  // this world's part of `previous`
    std::vector<uint8_t> stays;  // scratch: per previous overlap, whether it is found again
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

void Collider::onEnabled() { liveColliders().add(*this); }

void Collider::onDisabled() { liveColliders().remove(*this); }

ColliderShape SphereCollider::shapeOn(const Transform& own) const {
    Vector3 s = own.lossyScale();
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    shape.center = own.transformPoint(center);
    shape.radius = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return shape;
}

bool SphereCollider::intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const {
    return intersectOn(transform(), ray, maxDistance, distance, normal);
}

bool SphereCollider::intersectOn(const Transform& own, const Ray& ray, float maxDistance, float& distance,
                                 Vector3& normal) const {
    const ColliderShape shape = shapeOn(own);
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

ColliderShape BoxCollider::shapeOn(const Transform& own) const {
    const Affine& toWorld = own.localToWorld();
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    shape.center = toWorld.point(center);
    shape.halfAxes[0] = toWorld.direction({size.x * 0.5f, 0, 0});
    shape.halfAxes[1] = toWorld.direction({0, size.y * 0.5f, 0});
    shape.halfAxes[2] = toWorld.direction({0, 0, size.z * 0.5f});
    return shape;
}

bool BoxCollider::intersect(const Ray& ray, float maxDistance, float& distance, Vector3& normal) const {
    return intersectOn(transform(), ray, maxDistance, distance, normal);
}

bool BoxCollider::intersectOn(const Transform& own, const Ray& ray, float maxDistance, float& distance,
                              Vector3& normal) const {
    const Affine& toWorld = own.localToWorld();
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

bool Physics::intersectKnown(const Collider& c, ColliderKind kind, const Transform& own, const Ray& ray,
                             float maxDistance, float& distance, Vector3& normal) {
    switch (kind) {
        case ColliderKind::Sphere:
            return static_cast<const SphereCollider&>(c).intersectOn(own, ray, maxDistance, distance, normal);
        case ColliderKind::Box:
            return static_cast<const BoxCollider&>(c).intersectOn(own, ray, maxDistance, distance, normal);
        case ColliderKind::Other:
            break;
    }
    return c.intersect(ray, maxDistance, distance, normal);
}

ColliderShape Physics::shapeKnown(const Collider& c, ColliderKind kind, const Transform& own) {
    switch (kind) {
        case ColliderKind::Sphere:
            return static_cast<const SphereCollider&>(c).SphereCollider::shapeOn(own);
        case ColliderKind::Box:
            return static_cast<const BoxCollider&>(c).BoxCollider::shapeOn(own);
        case ColliderKind::Other:
            break;
    }
    return c.shapeOn(own);
}

bool Physics::raycast(const World& world, const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    hit = RaycastHit{};
    bool found = false;
    auto cast = [&](const LiveCollider& e) {
        return e.world == &world && e.layer >= 0 && e.layer <= 31 && (layerMask & (1u << e.layer)) != 0;
    };
    forEachCollider(liveColliders().entries(), cast, [&](const LiveCollider& e) {
        const Collider* c = e.collider;
        if (c->isTrigger) return;
        float distance = 0;
        Vector3 normal;
        const float limit = found ? hit.distance : maxDistance;
        if (intersectKnown(*c, e.kind, *e.transform, ray, limit, distance, normal) && (!found || distance < hit.distance)) {
            found = true;
            hit.collider = e.ref;
            hit.transform = Ref<Transform>(c->transform());
            hit.distance = distance;
            hit.normal = normal;
            hit.point = ray.pointAt(distance);
        }
    });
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
    s.bounds.clear();
    s.shapes.clear();
    s.owners.clear();
    s.triggers.clear();
    const std::vector<LiveCollider>& colliders = liveColliders().entries();
    const size_t n = colliders.size();
    auto takesPart = [&](const LiveCollider& e) { return e.world == &world; };
    auto isTrigger = [&](const LiveCollider& e) { return takesPart(e) && e.collider->isTrigger; };
    // Where a trigger was found last time is looked at first: a scene's trigger volumes are often
    // made after its crowd, and a search from the start would read every member's collider.
    bool anyTrigger = s.triggerSeenAt < n && isTrigger(colliders[s.triggerSeenAt]);
    if (!anyTrigger) {
        const auto found = std::find_if(colliders.begin(), colliders.end(), isTrigger);
        anyTrigger = found != colliders.end();
        s.triggerSeenAt = size_t(found - colliders.begin());
    }
    if (anyTrigger) {
        // Each live collider of this world with its shape and bounds, worked out once for all
        // the pairs.
        forEachCollider(colliders, takesPart, [&](const LiveCollider& e) {
            if (e.collider->isTrigger) s.triggers.push_back(uint32_t(s.shapes.size()));
            const ColliderShape& shape = s.shapes.emplace_back(shapeKnown(*e.collider, e.kind, *e.transform));
            s.bounds.push_back(boundsOf(shape));
            s.owners.push_back({e.ref, e.object});
        });
        // Room for two overlaps per collider, kept from frame to frame: the lists only grow
        // when colliders are added or the overlaps outnumber them twice over.
        const size_t room = 2 * s.shapes.size();
        for (std::vector<Contact>* list : {&s.current, &s.began, &s.ended}) list->reserve(room);
        s.meetings.reserve(room);
        s.previous.reserve(s.previous.size() + room);
        s.stays.reserve(s.previous.size() + room);

        // Every collider meets the triggers near it, the volume's own colliders being no
        // visitors of it. The overlaps come in the colliders' order; each trigger's are then
        // gathered together, trigger by trigger, keeping that order among them.
        s.grid.build(s.bounds, s.triggers);
        s.meetings.clear();
        for (uint32_t v = 0; v < s.shapes.size(); ++v) {
            const ShapeBox& box = s.bounds[v];
            s.grid.forEachNear(box, [&](uint32_t t) {
                const uint32_t volume = s.triggers[t];
                if (s.owners[volume].object == s.owners[v].object || !boundsMeet(s.bounds[volume], box)) return;
                if (overlaps(s.shapes[volume], s.shapes[v])) s.meetings.push_back({t, v});
            });
        }
        s.firstOfTrigger.assign(s.triggers.size() + 1, 0);
        for (const Meeting& m : s.meetings) ++s.firstOfTrigger[m.trigger + 1];
        for (size_t t = 1; t < s.firstOfTrigger.size(); ++t) s.firstOfTrigger[t] += s.firstOfTrigger[t - 1];
        s.current.resize(s.meetings.size());
        for (const Meeting& m : s.meetings)
            s.current[s.firstOfTrigger[m.trigger]++] = {&world, s.owners[s.triggers[m.trigger]].collider,
                                                        s.owners[m.other].collider};
    }

    // What began and what ended: each overlap now looked up among this world's last ones.
    s.previousIndex.build(s.previous, &world);
    s.stays.assign(s.previous.size(), 0);
    s.began.clear();
    s.ended.clear();
    for (const Contact& c : s.current) {
        const uint32_t before = s.previousIndex.find(s.previous, c);
        if (before == ContactIndex::kNone)
            s.began.push_back(c);
        else
            s.stays[before] = 1;
    }
    for (size_t i = 0; i < s.previous.size(); ++i)
        if (s.previous[i].world == &world && !s.stays[i]) s.ended.push_back(s.previous[i]);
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

#pragma once
// The scene graph: scene objects, their transforms and their components.
//
// A World owns its scene objects; a scene object owns its components, the first of which is
// always its transform. Transforms are lazy: setting a local value marks the subtree dirty, and
// reading a world value recomputes only what is dirty.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace kelo {

namespace detail {
// The moves of watched transforms (Transform::watchMoves): one bit per object slot, as many words
// as the highest slot watched so far needs. Kept by platform/scene.cpp for the life of the process.
inline constinit uint64_t* transformMoves = nullptr;
inline constinit uint32_t transformMoveWords = 0;
}  // namespace detail

// Cache-line aligned: the frame's hot data (the local pose, the parent and what marking needs)
// fills the line after the component's own, and the world pose the next one, so that reading a
// bone's world pose or writing its local pose touches one or two lines, and marking a bone dirty
// touches one.
class alignas(64) Transform : public Component {
    KELO_COMPONENT(Transform)
public:
    Transform() = default;
    // Copies the local pose; the copy has no parent and no children.
    Transform(const Transform& other);

    bool hasEnabledFlag() const override { return false; }

    Vector3 position() const { return world().t; }
    void setPosition(Vector3 p);
    Vector3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vector3 p);

    Quaternion rotation() const;
    void setRotation(Quaternion q);
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q);

    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s);
    // Sets the local rotation and scale together, marking the subtree once.
    void setLocalRotationAndScale(Quaternion q, Vector3 s);
    // Sets the whole local pose, marking the subtree once.
    void setLocalPose(Vector3 p, Quaternion q, Vector3 s);
    // World scale as far as a scale can describe it (exact without skew).
    Vector3 lossyScale() const;

    // World and local Euler angles in degrees; read back in [0, 360).
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 degrees) { setRotation(Quaternion::euler(degrees)); }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 degrees) { setLocalRotation(Quaternion::euler(degrees)); }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    // Turns so that local +z points at the world point, +y toward worldUp. Leaves the rotation
    // unchanged when the point is the transform's own position or lies straight along worldUp.
    void lookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
    // rotation := rotation · Euler(degrees): a turn about the transform's own axes.
    void rotate(Vector3 eulerDegrees);
    // rotation := angle-axis · rotation, about a world axis; the position stays.
    void rotateAboutWorldAxis(Vector3 axis, float degrees);
    // Turns the position about the world point and the rotation about the world axis.
    void rotateAround(Vector3 point, Vector3 axis, float degrees);

    // Rotation only: no scale or translation.
    Vector3 transformDirection(Vector3 v) const { return rotation() * v; }
    Vector3 inverseTransformDirection(Vector3 v) const { return rotation().inverse() * v; }
    // Full transform: scale, rotation and translation.
    Vector3 transformPoint(Vector3 p) const { return world().point(p); }
    Vector3 inverseTransformPoint(Vector3 p) const { return world().inverse().point(p); }
    const Affine& localToWorld() const { return world(); }
    // Whether the cached world pose is up to date, so that reading it works nothing out (and
    // reads none of the parents).
    bool worldPoseCurrent() const { return !link_.dirty(); }
    // Fetches what reading this transform's world pose or writing its local pose touches, ahead
    // of the read (a hint for loops over bones that live apart).
    void prefetch() const { prefetchAt(this); }
    // The same by address alone, for a list of transforms kept across frames: the transform may
    // have been destroyed since, as nothing is read through the pointer.
    static void prefetchAt(const Transform* t) { prefetchLines(localPoseLine(t), 2); }
    // Fetches only what comparing or writing the local pose touches (a hint for loops that put
    // many bones' local poses back without reading their world poses).
    void prefetchLocalPose() const { prefetchLocalPoseAt(this); }
    static void prefetchLocalPoseAt(const Transform* t) { prefetchLines(localPoseLine(t), 1); }

    // Watching a transform's local pose. Whoever keeps its own record of where a transform stands
    // (a skeleton its bones) watches it, and from then on every change of its local pose, by any
    // setter, sets the bit of its object slot (its handle's index) in one engine-wide bit set. A
    // watcher of many transforms made together finds all their bits in a line or two, and reads
    // only the transforms whose bit is set instead of every one. Watching sets the bit, so that a
    // transform newly watched counts as moved. A transform without watchers pays a flag test per
    // write.
    //
    // Starts watching. A transform watched again while it is watched (by another, or by the same
    // watcher under a second name) is watched by many from then on: no watcher can tell whether
    // a move was its own or another's, so its bit must stay set and nobody clears it.
    void watchMoves();
    // The only watcher stops watching; a transform watched by many stays as it is.
    void unwatchMoves();
    bool watchedByMany() const { return link_.watchedByMany(); }
    // Whether the transform in `slot` has been moved since its bit was last cleared. `slot` is the
    // handle index of a transform watched now or earlier (its bit is kept from then on).
    static bool movedSinceCleared(uint32_t slot) {
        return detail::transformMoves[slot >> 6] >> (slot & 63) & 1;
    }
    // Clears the bit of this transform, watched by one, in `slot` (its handle's index), once its
    // watcher has seen where it stands: its next move is noted again.
    void clearMoved(uint32_t slot) {
        detail::transformMoves[slot >> 6] &= ~(uint64_t(1) << (slot & 63));
        link_.setArmed(true);
    }
    // Sets the whole local pose as its only watcher: the watcher keeps track of it itself, so the
    // write sets no bit (a transform watched by many keeps its bit set anyway).
    void setLocalPoseAsWatcher(Vector3 p, Quaternion q, Vector3 s);

    Transform* parent() const { return parent_; }
    // Re-parents; keeps the world position and rotation unless keepWorldPose is false.
    // A null parent makes this a root. Parenting under its own descendant is refused.
    void setParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const { return int(children_.size()); }
    // Throws ConfigurationError for an index outside the children.
    Transform& child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    bool isChildOf(const Transform& ancestor) const;

    // The first direct child with exactly this name, or null.
    Transform* find(std::string_view name) const;
    // This transform's own child lookup first, then each child's subtree in child order, depth
    // first; the first match or null.
    Transform* findDeep(std::string_view name) const;

private:
    friend class SceneObject;
    friend class World;

    // The link of a transform in its parent's list of read children, with the transform's own
    // dirty and watched flags beside it: one word, the flags in the low bits that a transform's
    // 64-byte alignment leaves free.
    class ReadLink {
    public:
        bool dirty() const { return bits_ & kDirty; }
        void setDirty() { bits_ |= kDirty; }
        void setClean() { bits_ &= ~kDirty; }
        // In the parent's list; may have been marked on its own since it joined.
        bool listed() const { return bits_ & kListed; }
        Transform* next() const { return reinterpret_cast<Transform*>(bits_ & ~kFlags); }
        // Listed, followed by `next` (null at the end of the list).
        void linkTo(Transform* next) { bits_ = reinterpret_cast<uintptr_t>(next) | (bits_ & kOwn) | kListed; }
        void unlist() { bits_ &= kOwn; }
        bool watched() const { return bits_ & kWatched; }
        bool watchedByMany() const { return bits_ & kWatchedByMany; }
        void setWatched(bool watched) { bits_ = watched ? bits_ | kWatched : bits_ & ~(kWatched | kArmed); }
        void setWatchedByMany() { bits_ |= kWatchedByMany; }
        // The next change of the local pose is noted; the ones after it need not be, as its
        // bit stays set until its watcher has seen it.
        bool armed() const { return bits_ & kArmed; }
        void setArmed(bool armed) { bits_ = armed ? bits_ | kArmed : bits_ & ~kArmed; }

    private:
        static constexpr uintptr_t kDirty = 1, kListed = 2, kWatched = 4, kWatchedByMany = 8, kArmed = 16;
        static constexpr uintptr_t kOwn = kDirty | kWatched | kWatchedByMany | kArmed, kFlags = kOwn | kListed;
        uintptr_t bits_ = kDirty;
    };

    // The line of the local pose, the parent and the marking links, the world pose's follows it;
    // by address arithmetic alone, never reading through the pointer.
    static const char* localPoseLine(const Transform* t) { return reinterpret_cast<const char*>(t) + 64; }

    const Affine& world() const;
    void markDirty();
    // A change of the local pose: noted for the watchers, then the subtree marked.
    void localPoseChanged() {
        if (link_.armed()) noteMove();
        markDirty();
    }
    void noteMove();
    void detachFromParent();
    void leaveReadList() const;

    // One line: the local pose, the parent, the first of the children read since this transform
    // was last marked and this transform's own link in its parent's such list; the next line:
    // the cached world pose. A dirty transform has no read children (every child's read works
    // out its parent first), so marking stops at a dirty one and otherwise visits only the
    // children on its list: a moving avatar marks just the bones read since it last moved.
    Vector3 localPosition_;
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    mutable Transform* firstRead_ = nullptr;
    mutable ReadLink link_;
    alignas(64) mutable Quaternion worldRotation_ = Quaternion::identity();
    mutable Affine world_;
    std::vector<Transform*> children_;
};

// The transform kind of UI elements.
class RectTransform : public Transform {
    KELO_COMPONENT(RectTransform)
public:
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
};

class SceneObject : public Object {
public:
    SceneObject(const SceneObject&) = delete;
    ~SceneObject() override;

    World& world() const { return *world_; }
    Transform& transform() const { return *transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) {
        name_ = std::move(name);
        ++renames_;
    }
    // How many times scene objects have been renamed so far: while it stays the same, a name
    // read earlier still holds, so what was concluded from it may be kept.
    static uint64_t renameCount() { return renames_; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) {
        layer_ = layer;
        ++layerChanges_;
    }
    // How many times scene objects have changed layer so far: while it stays the same, a layer
    // read earlier still holds.
    static uint64_t layerChangeCount() { return layerChanges_; }

    bool activeSelf() const { return activeSelf_; }
    // Active together with all its parents.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Adds a component; its created callback runs inside the call when the object is active,
    // and its enabled callback follows when it is live.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        attach(std::move(component));
        return added;
    }

    // The first component of type T (derived types included), active or not; null if none.
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* match = dynamic_cast<T*>(c.get())) return match;
        return nullptr;
    }
    // The first component whose type name is exactly `typeName`; null if none.
    Component* getComponent(std::string_view typeName) const;

    // Self first, then the descendants depth first in child order. Without includeInactive,
    // only objects active in the hierarchy are searched.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visitSubtree(includeInactive, [&](const SceneObject& o) {
            found = o.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        visitSubtree(includeInactive, [&](const SceneObject& o) {
            for (const auto& c : o.components_)
                if (auto* match = dynamic_cast<T*>(c.get())) out.push_back(match);
            return true;
        });
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Queues this object and its subtree for destruction at the end of the frame. Until then it
    // stays a child, is counted and found.
    void destroy();
    bool destroyQueued() const { return destroyQueued_; }

    // The object and its subtree survive later scene loads (only roots can be kept).
    void keepAcrossLoads() { keptAcrossLoads_ = true; }
    bool keptAcrossLoads() const { return keptAcrossLoads_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    SceneObject(World& world, std::string name, std::unique_ptr<Transform> transform);

    void attach(std::unique_ptr<Component> component);
    void refreshActiveState();
    // Visits self and descendants depth first while visit returns true.
    template <class F>
    bool visitSubtree(bool includeInactive, F&& visit) const;

    static inline uint64_t renames_ = 0;
    static inline uint64_t layerChanges_ = 0;

    // The world and the transform side by side in the object's first line (each component keeps
    // its own copy of both); the components last, so that they go first when the object does.
    World* world_;
    Transform* transform_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    bool keptAcrossLoads_ = false;
    size_t ownedIndex_ = 0;  // position in the world's object list
    std::string name_;
    std::string tag_ = "Untagged";
    std::vector<std::unique_ptr<Component>> components_;
};

template <class F>
bool SceneObject::visitSubtree(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visit(*this)) return false;
    for (Transform* child : transform_->children())
        if (!child->sceneObject().visitSubtree(includeInactive, visit)) return false;
    return true;
}

}  // namespace kelo

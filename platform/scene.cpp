/*
 * Keeps a tree of transforms whose world poses are worked out on demand, and the scene objects
 * that carry them. A local setter stores its value, notes the move if a watcher is armed, and
 * marks the subtree dirty. The next world read climbs through dirty ancestors and recomputes on
 * the way back, adding each child it passes to its parent's read list, which is what later marking
 * walks. World-space setters convert through the parent and end in the local ones. Parenting and
 * activation changes run down the tree, while roots, components and queued destruction are
 * reported to the World.
 */
#include "platform/scene.h"

#include <algorithm>
#include <string>

#include "platform/world.h"

namespace kelo {

// --- Transform ------------------------------------------------------------------------------

Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

const Affine& Transform::world() const {
    if (link_.dirty()) {
        Affine local = Affine::trs(localPosition_, localRotation_, localScale_);
        if (parent_) {
            // Has to come first: it brings the parent's worldRotation_ up to date, which the next
            // line reads directly.
            world_ = parent_->world() * local;
            worldRotation_ = parent_->worldRotation_ * localRotation_;
            // A child dirtied by its own setter is still on its clean parent's list. Linking it
            // again would overwrite its next pointer, and at the head would make the list point to
            // itself.
            if (!link_.listed()) {
                link_.linkTo(parent_->firstRead_);
                parent_->firstRead_ = const_cast<Transform*>(this);
            }
        } else {
            world_ = local;
            worldRotation_ = localRotation_;
        }
        link_.setClean();
    }
    return world_;
}

// A dirty transform always has dirty descendants, so marking can stop at one. Below a clean one
// only the children read since it was last marked can be clean; each leaves the list as it is
// marked, and the next one is asked for before the walk goes down, as siblings live apart.
void Transform::markDirty() {
    if (link_.dirty()) return;
    link_.setDirty();
    Transform* child = firstRead_;
    firstRead_ = nullptr;
    while (child) {
        // Read before unlist(), which wipes the pointer together with the listed flag.
        Transform* next = child->link_.next();
        if (next) prefetchLine(&next->link_);
        child->link_.unlist();
        child->markDirty();
        child = next;
    }
}

// Takes this transform off its parent's list of read children (before it leaves the parent).
void Transform::leaveReadList() const {
    if (!link_.listed()) return;
    Transform* next = link_.next();
    if (parent_->firstRead_ == this) {
        parent_->firstRead_ = next;
    } else {
        // The list is singly linked, so the predecessor is searched from the head. The loop has no
        // end test: it relies on a listed transform being in its current parent's list.
        Transform* before = parent_->firstRead_;
        while (before->link_.next() != this) before = before->link_.next();
        before->link_.linkTo(next);
    }
    link_.unlist();
}

Quaternion Transform::rotation() const {
    // Called for its side effect of refreshing worldRotation_.
    world();
    return worldRotation_;
}

// With an unrotated, unscaled parent at (10, 0, 0), a world target of (12, 0, 0) is stored as
// local (2, 0, 0).
void Transform::setPosition(Vector3 p) { setLocalPosition(parent_ ? parent_->world().inverse().point(p) : p); }

void Transform::setLocalPosition(Vector3 p) {
    localPosition_ = p;
    localPoseChanged();
}

void Transform::setRotation(Quaternion q) { setLocalRotation(parent_ ? parent_->rotation().inverse() * q : q); }

void Transform::setLocalRotation(Quaternion q) {
    localRotation_ = q;
    localPoseChanged();
}

void Transform::setLocalScale(Vector3 s) {
    localScale_ = s;
    localPoseChanged();
}

void Transform::setLocalRotationAndScale(Quaternion q, Vector3 s) {
    localRotation_ = q;
    localScale_ = s;
    localPoseChanged();
}

namespace {

// Makes the bit set of moves cover `slot`, every bit it adds set. It only grows, and it grows
// when a transform is first watched, never on a write.
void coverMoves(uint32_t slot) {
    const uint32_t words = slot / 64 + 1;
    if (words <= detail::transformMoveWords) return;
    // At least doubles, so that growth stays rare: with 2 words, slot 130 needs 130 / 64 + 1 = 3
    // and gets 4.
    const uint32_t grown = std::max(words, detail::transformMoveWords * 2);
    auto* moves = new uint64_t[grown];
    std::copy_n(detail::transformMoves, detail::transformMoveWords, moves);
    std::fill(moves + detail::transformMoveWords, moves + grown, ~uint64_t(0));
    delete[] detail::transformMoves;
    detail::transformMoves = moves;
    detail::transformMoveWords = grown;
}

// Slot 130 is bit 2 of word 2. There is no bounds check, so coverMoves must have covered the slot
// before.
void noteMoved(uint32_t slot) { detail::transformMoves[slot >> 6] |= uint64_t(1) << (slot & 63); }

}  // namespace

// Disarming lets further writes skip this call until clearMoved arms the transform again.
void Transform::noteMove() {
    noteMoved(handle().index);
    link_.setArmed(false);
}

void Transform::watchMoves() {
    coverMoves(handle().index);
    noteMoved(handle().index);
    // Tested before the watched flag is set, otherwise a first watcher would already count as a
    // second.
    if (link_.watched()) link_.setWatchedByMany();
    link_.setWatched(true);
    // Its bit stays set for good when watched by many: no move needs noting.
    link_.setArmed(!link_.watchedByMany());
}

void Transform::unwatchMoves() {
    // Dropping the watched flag also disarms, so later writes note nothing.
    if (!link_.watchedByMany()) link_.setWatched(false);
}

void Transform::setLocalPose(Vector3 p, Quaternion q, Vector3 s) {
    localPosition_ = p;
    localRotation_ = q;
    localScale_ = s;
    localPoseChanged();
}

// Goes straight to markDirty, leaving the armed flag alone, so the next write through an ordinary
// setter is still noted.
void Transform::setLocalPoseAsWatcher(Vector3 p, Quaternion q, Vector3 s) {
    localPosition_ = p;
    localRotation_ = q;
    localScale_ = s;
    markDirty();
}

Vector3 Transform::lossyScale() const {
    const Affine& w = world();
    // Valid because world() has just run. Each matrix column is a scaled axis: scale (2, 1, 1)
    // turned 90 degrees about z has first column (0, 2, 0), which turns back to (2, 0, 0) and
    // gives x = 2.
    Quaternion inv = worldRotation_.inverse();
    Vector3 sx = inv * Vector3{w.m[0][0], w.m[1][0], w.m[2][0]};
    Vector3 sy = inv * Vector3{w.m[0][1], w.m[1][1], w.m[2][1]};
    Vector3 sz = inv * Vector3{w.m[0][2], w.m[1][2], w.m[2][2]};
    return {sx.x, sy.y, sz.z};
}

void Transform::lookAt(Vector3 worldPoint, Vector3 worldUp) {
    Vector3 forwardDir = worldPoint - position();
    if (!Quaternion::canLookAlong(forwardDir, worldUp)) return;
    setRotation(Quaternion::lookRotation(forwardDir, worldUp));
}

void Transform::rotate(Vector3 eulerDegrees) { setLocalRotation(localRotation_ * Quaternion::euler(eulerDegrees)); }

void Transform::rotateAboutWorldAxis(Vector3 axis, float degrees) {
    setRotation(Quaternion::angleAxis(degrees, axis) * rotation());
}

void Transform::rotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion turn = Quaternion::angleAxis(degrees, axis);
    // Half a turn about y around (1, 0, 0) takes (3, 0, 0) to (-1, 0, 0). Moving leaves the
    // rotation as it was, so the next line still reads the old one.
    setPosition(point + turn * (position() - point));
    setRotation(turn * rotation());
}

Transform& Transform::child(int index) const {
    if (index < 0 || index >= childCount())
        throw ConfigurationError("Transform child out of bounds: " + std::to_string(index));
    return *children_[size_t(index)];
}

int Transform::siblingIndex() const {
    // A root also answers 0, the same as a first child.
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i] == this) return int(i);
    return 0;
}

bool Transform::isChildOf(const Transform& ancestor) const {
    // Starts at the transform itself, so it counts as its own child; setParent relies on this to
    // refuse parenting a transform to itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Transform* Transform::find(std::string_view name) const {
    for (Transform* child : children_)
        if (child->sceneObject().name() == name) return child;
    return nullptr;
}

Transform* Transform::findDeep(std::string_view name) const {
    // A direct child wins over deeper matches, but among deeper ones the earlier child's whole
    // subtree goes first, even if a later child has a shallower match.
    if (Transform* direct = find(name)) return direct;
    for (Transform* child : children_)
        if (Transform* found = child->findDeep(name)) return found;
    return nullptr;
}

void Transform::detachFromParent() {
    if (!parent_) return;
    // Needs parent_ to reach the list, so it runs before the pointer is cleared.
    leaveReadList();
    auto& siblings = parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (*it == this) {
            siblings.erase(it);
            break;
        }
    }
    parent_ = nullptr;
}

void Transform::setParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    // A cycle would make the recursion in world() endless.
    if (newParent && newParent->isChildOf(*this))
        throw ConfigurationError("Cannot parent " + sceneObject().name() + " under its own descendant");
    // Both are read while the old parent still defines them.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    World& w = sceneObject().world();
    if (!parent_) w.removeRoot(sceneObject());
    detachFromParent();
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(this);
    else
        w.makeRoot(sceneObject());
    // Its world pose now hangs from the new parent.
    markDirty();
    // The local scale is kept either way, so the size in the world can change under a scaled
    // parent.
    if (keepWorldPose) {
        setPosition(worldPosition);
        setRotation(worldRotation);
    }
    sceneObject().refreshActiveState();
}

// --- SceneObject ------------------------------------------------------------------------------

SceneObject::SceneObject(World& world, std::string name, std::unique_ptr<Transform> transform)
    : world_(&world), transform_(transform.get()), name_(std::move(name)) {
    // The transform becomes component 0 here without passing through attach(), which is why
    // refreshActiveState starts its walk at 1.
    transform->attachTo(*this);
    transform->created_ = true;
    components_.push_back(std::move(transform));
}

SceneObject::~SceneObject() = default;

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActiveState();
}

void SceneObject::refreshActiveState() {
    Transform* parent = transform_->parent();
    // Uses the parent's stored result, so parents must be refreshed before children; the recursion
    // below keeps that order.
    activeInHierarchy_ = activeSelf_ && (!parent || parent->sceneObject().activeInHierarchy_);
    // Callbacks may add components: walk by index.
    for (size_t i = 1; i < components_.size(); ++i) components_[i]->refreshLive();
    for (size_t i = 0; i < transform_->children_.size(); ++i) transform_->children_[i]->sceneObject().refreshActiveState();
}

void SceneObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.attachTo(*this);
    components_.push_back(std::move(component));
    world_->registerComponent(c);
    // Comes last because it may run callbacks, which then find the component stored and
    // registered.
    c.refreshLive();
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->typeName() == typeName) return c.get();
    return nullptr;
}

void SceneObject::destroy() {
    if (destroyQueued_) return;
    // Set on this object alone, so that repeated calls queue its handle once.
    destroyQueued_ = true;
    world_->destroyObjects_.push_back(handle());
}

}  // namespace kelo

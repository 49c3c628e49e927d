#include "platform/avatar/skeleton.h"

#include <algorithm>
#include <cstring>

#include "platform/assert.h"

namespace kelo {

namespace {

// Exactly the same bits: a pose part that holds them already is not written again.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The pose tables of the passes under way on this thread: one for a pass, and one more for
// each pass begun on another skeleton while it lasts. Kept from pass to pass, so that a crowd
// rebuilt every frame writes one table that stays in cache.
struct PassTables {
    std::vector<std::vector<Skeleton::Pose>> levels;
    size_t inUse = 0;
};
thread_local PassTables passTables;

bool handleBefore(Handle a, Handle b) { return a.index != b.index ? a.index < b.index : a.generation < b.generation; }

// What a bone resting unturned and unscaled rests with besides its position, compared by bits.
constexpr Quaternion kUnturned = Quaternion::identity();
constexpr Vector3 kUnscaled = Vector3::one();

// The highest slot a rest record keeps; a bone in a slot above it is read at every pass's end.
constexpr uint32_t kLastRecordedSlot = (uint32_t(1) << 30) - 1;

}  // namespace

Skeleton::~Skeleton() { unwatchBones(); }

Skeleton& Skeleton::operator=(Skeleton&& other) noexcept {
    if (this == &other) return *this;
    unwatchBones();
    bones_ = std::move(other.bones_);
    byHash_ = std::move(other.byHash_);
    restPositions_ = std::move(other.restPositions_);
    posing_ = other.posing_;
    passLevel_ = other.passLevel_;
    boneLists_ = std::move(other.boneLists_);
    everyBone_ = std::move(other.everyBone_);
    everyBoneFound_ = other.everyBoneFound_;
    watching_ = std::move(other.watching_);
    reads_ = std::move(other.reads_);
    other.watching_.clear();
    other.tableChanged();
    return *this;
}

Skeleton& Skeleton::operator=(const Skeleton& other) {
    bones_ = other.bones_;
    byHash_ = other.byHash_;
    restPositions_ = other.restPositions_;
    tableChanged();
    return *this;
}

void Skeleton::tableChanged() {
    boneLists_.clear();
    everyBoneFound_ = false;
}

void Skeleton::addBone(std::string name, Transform& transform) {
    const NameHash hash = nameHash(name);
    const Pose rest{transform.localPosition(), transform.localRotation(), transform.localScale()};
    Bone bone{hash, std::move(name), Ref<Transform>(transform), rest.position, rest.rotation, rest.scale};
    const RestPosition restPosition{
        rest.position, sameBits(rest.rotation, Quaternion::identity()) && sameBits(rest.scale, Vector3::one()), false, 0};
    tableChanged();
    if (int index = find(hash); index >= 0) {
        bones_[size_t(index)] = std::move(bone);
        restPositions_[size_t(index)] = restPosition;
        if (posing_) passTable()[size_t(index)] = rest;
        return;
    }
    bones_.push_back(std::move(bone));
    restPositions_.push_back(restPosition);
    if (posing_) passTable().push_back(rest);
    auto at = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                               [](const auto& entry, NameHash h) { return entry.first < h; });
    byHash_.insert(at, {hash, int(bones_.size()) - 1});
}

void Skeleton::removeBone(NameHash hash) {
    const int index = find(hash);
    if (index < 0) return;
    tableChanged();
    bones_.erase(bones_.begin() + index);
    restPositions_.erase(restPositions_.begin() + index);
    if (posing_) passTable().erase(passTable().begin() + index);
    std::erase_if(byHash_, [hash](const auto& entry) { return entry.first == hash; });
    for (auto& entry : byHash_)
        if (entry.second > index) --entry.second;
}

int Skeleton::find(NameHash hash) const {
    auto at = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                               [](const auto& entry, NameHash h) { return entry.first < h; });
    return at != byHash_.end() && at->first == hash ? at->second : -1;
}

Transform* Skeleton::live(NameHash hash) const {
    const int index = find(hash);
    return index < 0 ? nullptr : bones_[size_t(index)].transform.get();
}

SceneObject* Skeleton::boneObject(NameHash hash) const {
    Transform* t = live(hash);
    return t ? &t->sceneObject() : nullptr;
}

Transform* Skeleton::boneTransform(NameHash hash) const { return live(hash); }

const Skeleton::Bone* Skeleton::bone(NameHash hash) const {
    const int index = find(hash);
    return index < 0 ? nullptr : &bones_[size_t(index)];
}

void Skeleton::setScale(NameHash hash, Vector3 scale) {
    if (posing_) {
        if (const int index = find(hash); index >= 0) passTable()[size_t(index)].scale = scale;
    } else if (Transform* t = live(hash)) {
        t->setLocalScale(scale);
    }
}

void Skeleton::addPosition(NameHash hash, Vector3 offset, float weight) {
    if (posing_) {
        if (const int index = find(hash); index >= 0) {
            Pose& pose = passTable()[size_t(index)];
            pose.position = pose.position + offset * weight;
        }
    } else if (Transform* t = live(hash)) {
        t->setLocalPosition(t->localPosition() + offset * weight);
    }
}

void Skeleton::setRotation(NameHash hash, Quaternion rotation) {
    if (posing_) {
        if (const int index = find(hash); index >= 0) passTable()[size_t(index)].rotation = rotation;
    } else if (Transform* t = live(hash)) {
        t->setLocalRotation(rotation);
    }
}

void Skeleton::recheck(BoneList& list) {
    if (list.checkedAt == Object::destroyedCount()) return;
    Object::resolve(list.transforms, list.objects);
    list.checkedAt = Object::destroyedCount();
}

Skeleton::BoneList& Skeleton::boneList(std::span<const NameHash> bones) const {
    for (BoneList& list : boneLists_)
        if (list.bones == bones.data() && list.transforms.size() == bones.size()) return list;
    BoneList list{bones.data(), std::vector<int>(bones.size(), -1), std::vector<Handle>(bones.size()),
                  std::vector<Object*>(bones.size()), 0};
    for (size_t i = 0; i < bones.size(); ++i) {
        if (const int index = find(bones[i]); index >= 0) {
            list.indices[i] = index;
            list.transforms[i] = bones_[size_t(index)].transform.handle();
        }
    }
    Object::resolve(list.transforms, list.objects);
    list.checkedAt = Object::destroyedCount();
    return boneLists_.emplace_back(std::move(list));
}

std::span<Object* const> Skeleton::liveObjects(std::span<const NameHash> bones) const {
    BoneList& list = boneList(bones);
    recheck(list);
    return list.objects;
}

std::span<Object* const> Skeleton::liveBoneObjects() const {
    if (!everyBoneFound_) {
        everyBone_.transforms.resize(bones_.size());
        everyBone_.objects.resize(bones_.size());
        for (size_t i = 0; i < bones_.size(); ++i) everyBone_.transforms[i] = bones_[i].transform.handle();
        Object::resolve(everyBone_.transforms, everyBone_.objects);
        everyBone_.checkedAt = Object::destroyedCount();
        everyBoneFound_ = true;
    }
    recheck(everyBone_);
    return everyBone_.objects;
}

Skeleton::PosePass::PosePass(Skeleton& skeleton) : skeleton_(skeleton) { skeleton_.beginPoses(); }

Skeleton::PosePass::~PosePass() { skeleton_.commitPoses(); }

std::vector<Skeleton::Pose>& Skeleton::passTable() const { return passTables.levels[passLevel_]; }

Skeleton::Pose Skeleton::restPose(size_t index) const {
    const RestPosition& rest = restPositions_[index];
    if (rest.plain) return Pose{rest.position};
    const Bone& bone = bones_[index];
    return {bone.restPosition, bone.restRotation, bone.restScale};
}

bool Skeleton::atRest(size_t index, const Pose& pose) const {
    const RestPosition& rest = restPositions_[index];
    if (rest.plain)
        return sameBits(pose.position, rest.position) && sameBits(pose.rotation, kUnturned) &&
               sameBits(pose.scale, kUnscaled);
    const Bone& bone = bones_[index];
    return sameBits(pose.position, bone.restPosition) && sameBits(pose.rotation, bone.restRotation) &&
           sameBits(pose.scale, bone.restScale);
}

void Skeleton::beginPoses() {
    KELO_ASSERT(!posing_, "a pose pass began inside another");
    if (passTables.inUse == passTables.levels.size()) passTables.levels.emplace_back();
    passLevel_ = passTables.inUse++;
    posing_ = true;
    std::vector<Pose>& table = passTable();
    table.resize(bones_.size());
    for (size_t i = 0; i < table.size(); ++i) table[i] = restPose(i);
    // The end of the pass reads the bones that may have moved, through their entries in the list
    // of live bones: those entries are asked for now, to be there by then.
    if (everyBoneFound_ && everyBone_.objects.size() == table.size()) {
        Object* const* live = everyBone_.objects.data();
        for (size_t i = 0; i < table.size(); ++i) {
            const RestPosition& rest = restPositions_[i];
            if (!rest.settled || Transform::movedSinceCleared(rest.slot)) prefetchLines(live + i, 1);
        }
    }
}

void Skeleton::watchBones() {
    std::vector<Handle> found;
    found.reserve(bones_.size());
    const std::span<Object* const> live = everyBone_.objects;
    for (size_t i = 0; i < bones_.size(); ++i) {
        RestPosition& rest = restPositions_[i];
        rest.settled = false;
        rest.slot = 0;
        if (!live[i]) continue;
        const Handle handle = everyBone_.transforms[i];
        found.push_back(handle);
        if (handle.index <= kLastRecordedSlot) rest.slot = handle.index;
    }
    std::sort(found.begin(), found.end(), handleBefore);
    for (size_t i = 0; i < found.size(); ++i) {
        const bool again = i > 0 && found[i] == found[i - 1];  // one transform under two names
        if (again || !std::binary_search(watching_.begin(), watching_.end(), found[i], handleBefore))
            static_cast<Transform*>(Object::resolve(found[i]))->watchMoves();
    }
    for (const Handle handle : watching_)
        if (!std::binary_search(found.begin(), found.end(), handle, handleBefore))
            if (auto* t = static_cast<Transform*>(Object::resolve(handle))) t->unwatchMoves();
    found.erase(std::unique(found.begin(), found.end()), found.end());
    watching_ = std::move(found);
    reads_.resize(bones_.size());
}

void Skeleton::unwatchBones() {
    for (const Handle handle : watching_)
        if (auto* t = static_cast<Transform*>(Object::resolve(handle))) t->unwatchMoves();
    watching_.clear();
}

void Skeleton::commitPoses() {
    posing_ = false;
    KELO_ASSERT(passLevel_ + 1 == passTables.inUse, "pose passes ended out of the order they began in");
    const std::span<const Pose> poses = passTable();
    const bool watched = everyBoneFound_;
    const std::span<Object* const> live = liveBoneObjects();
    if (!watched) watchBones();
    // A bone whose pose is its rest pose, that the last pass left at rest and that nothing has
    // moved since, already stands where the pass puts it: it is passed by unread. The rest are
    // the bones to read.
    size_t reads = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        const RestPosition& rest = restPositions_[i];
        if (rest.settled && !Transform::movedSinceCleared(rest.slot) && atRest(i, poses[i])) continue;
        if (live[i]) reads_[reads++] = uint32_t(i);
    }
    // The bones live apart in memory: each one's local pose is asked for well ahead of its
    // compare, so that many are on their way at once.
    constexpr size_t kAhead = 24;
    for (size_t k = 0; k < std::min(kAhead, reads); ++k) static_cast<Transform*>(live[reads_[k]])->prefetchLocalPose();
    for (size_t k = 0; k < reads; ++k) {
        if (k + kAhead < reads) static_cast<Transform*>(live[reads_[k + kAhead]])->prefetchLocalPose();
        const size_t i = reads_[k];
        auto* t = static_cast<Transform*>(live[i]);
        const Pose& pose = poses[i];
        // Written whole when any part differs: the parts that hold their bits already take the
        // same bits again.
        if (!sameBits(t->localPosition(), pose.position) || !sameBits(t->localRotation(), pose.rotation) ||
            !sameBits(t->localScale(), pose.scale))
            t->setLocalPoseAsWatcher(pose.position, pose.rotation, pose.scale);
        RestPosition& rest = restPositions_[i];
        if (rest.slot != 0 && !t->watchedByMany()) {
            Transform::clearMoved(rest.slot);
            rest.settled = atRest(i, pose);
        }
    }
    --passTables.inUse;
}

void Skeleton::resetToRest() { const PosePass pass(*this); }

}  // namespace kelo

#include "platform/avatar/skeleton.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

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
// The end of a pass notes there the bones it reads.
struct PassTables {
    std::vector<std::vector<Skeleton::Pose>> levels;
    size_t inUse = 0;
    std::vector<uint32_t> reads;
};
thread_local PassTables passTables;

bool handleBefore(Handle a, Handle b) { return a.index != b.index ? a.index < b.index : a.generation < b.generation; }

// Equal poses must hold equal bytes to be found equal: no padding.
static_assert(sizeof(Skeleton::Pose) == 10 * sizeof(float));

// How many passes a busy bone is read at every pass before it is watched again.
constexpr uint32_t kBusyPasses = 64;

}  // namespace

Skeleton::~Skeleton() { unwatchBones(); }

std::shared_ptr<const std::vector<Skeleton::Pose>> Skeleton::share(std::vector<Pose> rests) {
    // Looked up by a hash of the poses' bytes; a block lives as long as a skeleton holds it.
    using Block = std::vector<Pose>;
    thread_local std::unordered_multimap<uint64_t, std::weak_ptr<const Block>> blocks;
    const uint64_t hash = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(rests.data()), rests.size() * sizeof(Pose)));
    auto [at, end] = blocks.equal_range(hash);
    while (at != end) {
        std::shared_ptr<const Block> block = at->second.lock();
        if (!block) {
            at = blocks.erase(at);
            continue;
        }
        if (block->size() == rests.size() &&
            std::memcmp(block->data(), rests.data(), rests.size() * sizeof(Pose)) == 0)
            return block;
        ++at;
    }
    // Blocks no skeleton holds any more are swept out now and then, however many come and go.
    thread_local size_t sweepAt = 64;
    if (blocks.size() >= sweepAt) {
        std::erase_if(blocks, [](const auto& entry) { return entry.second.expired(); });
        sweepAt = std::max<size_t>(64, 2 * blocks.size());
    }
    auto block = std::make_shared<const Block>(std::move(rests));
    blocks.emplace(hash, block);
    return block;
}

Skeleton& Skeleton::operator=(Skeleton&& other) noexcept {
    if (this == &other) return *this;
    unwatchBones();
    bones_ = std::move(other.bones_);
    byHash_ = std::move(other.byHash_);
    rests_ = std::move(other.rests_);
    watches_ = std::move(other.watches_);
    slotBase_ = other.slotBase_;
    posing_ = other.posing_;
    passLevel_ = other.passLevel_;
    boneLists_ = std::move(other.boneLists_);
    everyBone_ = std::move(other.everyBone_);
    everyBoneFound_ = other.everyBoneFound_;
    watching_ = std::move(other.watching_);
    busyBones_ = other.busyBones_;
    passes_ = other.passes_;
    other.watching_.clear();
    other.tableChanged();
    return *this;
}

Skeleton& Skeleton::operator=(const Skeleton& other) {
    bones_ = other.bones_;
    byHash_ = other.byHash_;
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
    tableChanged();
    if (int index = find(hash); index >= 0) {
        bones_[size_t(index)] = std::move(bone);
        if (posing_) passTable()[size_t(index)] = rest;
        return;
    }
    bones_.push_back(std::move(bone));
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
        if (list.bones == bones.data() && list.objects.size() == bones.size()) return list;
    BoneList list{bones.data(), std::vector<Object*>(bones.size()), 0, {}, std::vector<int>(bones.size(), -1),
                  std::vector<Handle>(bones.size())};
    for (size_t i = 0; i < bones.size(); ++i) {
        if (const int index = find(bones[i]); index >= 0) {
            list.indices[i] = index;
            list.transforms[i] = bones_[size_t(index)].transform.handle();
        }
    }
    if (bones_.size() < kNarrowNone)
        for (const int index : list.indices) list.narrow.push_back(index < 0 ? kNarrowNone : uint8_t(index));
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

void Skeleton::beginPoses() {
    KELO_ASSERT(!posing_, "a pose pass began inside another");
    if (passTables.inUse == passTables.levels.size()) passTables.levels.emplace_back();
    passLevel_ = passTables.inUse++;
    posing_ = true;
    if (!everyBoneFound_ || !rests_) {
        liveBoneObjects();
        watchBones();
    }
    passTable().assign(rests_->begin(), rests_->end());
    // The end of the pass reads the bones that may have moved, through their entries in the list
    // of live bones: those entries are asked for now, to be there by then.
    Object* const* live = everyBone_.objects.data();
    for (size_t i = 0; i < watches_.size(); ++i) {
        const BoneWatch watch = watches_[i];
        if (!watch.settled || Transform::movedSinceCleared(slotOf(watch))) prefetchLines(live + i, 1);
    }
}

void Skeleton::watchBones() {
    std::vector<Handle> found;
    found.reserve(bones_.size());
    const std::span<Object* const> live = everyBone_.objects;
    std::vector<Pose> rests(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) rests[i] = {bones_[i].restPosition, bones_[i].restRotation, bones_[i].restScale};
    rests_ = share(std::move(rests));
    watches_.assign(bones_.size(), BoneWatch{kNoSlot, 0, 0, 0});
    busyBones_ = 0;
    slotBase_ = UINT32_MAX;
    for (size_t i = 0; i < bones_.size(); ++i)
        if (live[i]) slotBase_ = std::min(slotBase_, everyBone_.transforms[i].index);
    for (size_t i = 0; i < bones_.size(); ++i) {
        if (!live[i]) continue;
        const Handle handle = everyBone_.transforms[i];
        found.push_back(handle);
        if (handle.index - slotBase_ < kNoSlot) watches_[i].slot = uint16_t(handle.index - slotBase_);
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
    const bool watched = everyBoneFound_;  // else the bone table changed during the pass
    const std::span<Object* const> live = liveBoneObjects();
    if (!watched) watchBones();
    // A bone whose pose is its rest pose, that the last pass left at rest and that nothing has
    // moved since, already stands where the pass puts it: it is passed by unread. The rest are
    // the bones to read.
    const Pose* rests = rests_->data();
    if (passTables.reads.size() < live.size()) passTables.reads.resize(live.size());  // only ever grows
    uint32_t* const toRead = passTables.reads.data();
    size_t reads = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        const BoneWatch watch = watches_[i];
        if (watch.settled && !Transform::movedSinceCleared(slotOf(watch)) && sameBits(poses[i], rests[i])) {
            if (watch.movedBefore) watches_[i].movedBefore = false;  // unmoved since
            continue;
        }
        if (live[i]) toRead[reads++] = uint32_t(i);
    }
    // The bones live apart in memory: each one's local pose is asked for well ahead of its
    // compare, so that many are on their way at once.
    constexpr size_t kAhead = 24;
    for (size_t k = 0; k < std::min(kAhead, reads); ++k) static_cast<Transform*>(live[toRead[k]])->prefetchLocalPose();
    for (size_t k = 0; k < reads; ++k) {
        if (k + kAhead < reads) static_cast<Transform*>(live[toRead[k + kAhead]])->prefetchLocalPose();
        const size_t i = toRead[k];
        auto* t = static_cast<Transform*>(live[i]);
        const Pose& pose = poses[i];
        // Written whole when any part differs: the parts that hold their bits already take the
        // same bits again.
        BoneWatch& watch = watches_[i];
        if (!sameBits(t->localPosition(), pose.position) || !sameBits(t->localRotation(), pose.rotation) ||
            !sameBits(t->localScale(), pose.scale)) {
            // A bone this skeleton does not watch may be watched by another, who must see the move.
            if (watch.busy)
                t->setLocalPose(pose.position, pose.rotation, pose.scale);
            else
                t->setLocalPoseAsWatcher(pose.position, pose.rotation, pose.scale);
        }
        if (watch.slot != kNoSlot && !watch.busy && !t->watchedByMany()) {
            const bool moved = Transform::movedSinceCleared(slotOf(watch));
            t->clearMoved(slotOf(watch));
            if (moved && watch.movedBefore) {
                stopWatching(i, *t);
            } else {
                watch.movedBefore = moved;
                watch.settled = sameBits(pose, rests[i]);
            }
        }
    }
    if (busyBones_ != 0 && ++passes_ % kBusyPasses == 0) watchBusyBones(live);
    --passTables.inUse;
}

// Its writer then pays nothing to note its moves, which no pass would use.
void Skeleton::stopWatching(size_t index, Transform& transform) {
    const Handle handle = everyBone_.transforms[index];
    const auto at = std::lower_bound(watching_.begin(), watching_.end(), handle, handleBefore);
    if (at == watching_.end() || !(*at == handle)) return;
    transform.unwatchMoves();
    watching_.erase(at);
    watches_[index] = {watches_[index].slot, false, false, true};
    ++busyBones_;
}

// Watched again, so that a bone its mover has left alone is passed by once more. Allocates
// nothing: the list of watched transforms had room for these before.
void Skeleton::watchBusyBones(std::span<Object* const> live) {
    for (size_t i = 0; i < watches_.size(); ++i) {
        BoneWatch& watch = watches_[i];
        if (!watch.busy) continue;
        watch = {watch.slot, false, false, false};
        if (auto* t = static_cast<Transform*>(live[i])) {
            const Handle handle = everyBone_.transforms[i];
            t->watchMoves();
            watching_.insert(std::lower_bound(watching_.begin(), watching_.end(), handle, handleBefore), handle);
        }
    }
    busyBones_ = 0;
}

void Skeleton::resetToRest() { const PosePass pass(*this); }

}  // namespace kelo

#pragma once
// The avatar's skeleton: its bones as scene objects, addressed by the hash of the bone name.
//
// A skeleton remembers each bone's rest pose. Every build puts the bones back at rest before
// the race's DNA converter runs, so offsets that a converter adds never pile up. Edits by a
// hash the skeleton does not hold do nothing. Lookups and edits allocate nothing.
//
// A converter that edits the same bones on every build takes their live transforms once per
// pass of edits (`Skeleton::LiveBones`): the bones are found by hash once per change of the
// bone table and checked alive again only after an object was destroyed, so no edit looks a
// bone up.
//
// A build reshapes the bones in a pose pass (`Skeleton::PosePass`): every bone's pose starts at
// rest in a table, the edits change the table, and when the pass ends each bone's transform is
// written once, only in the parts that differ. An avatar reshaped every frame (a DNA clip) then
// writes the few bones that really move, and marks nothing else as moved. The table is shared
// by every skeleton on the thread, so a crowd rebuilt each frame fills one table that stays in
// cache instead of one of its own per avatar; and so are the rest poses a pass starts from, by
// every skeleton of the same rest poses (the avatars of one rig).
//
// Most bones of a crowd rebuilt every frame are edited by nobody and stand at rest all along. The
// skeleton watches its bones' transforms (Transform::watchMoves), so the end of a pass can tell
// from the bits of the moves alone, without reading the bone, that a bone the last pass left at
// rest has not moved since: when its pose in the table is its rest pose too, it is passed by.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/avatar/name_hash.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace kelo {

class alignas(64) Skeleton {
public:
    struct Bone {
        NameHash hash = 0;
        std::string name;
        Ref<Transform> transform;
        Vector3 restPosition;
        Quaternion restRotation = Quaternion::identity();
        Vector3 restScale = Vector3::one();
    };
    // A bone's local pose.
    struct Pose {
        Vector3 position;
        Quaternion rotation = Quaternion::identity();
        Vector3 scale = Vector3::one();
    };

    Skeleton() = default;
    // A copy holds the same bones (a template copy points them at the copied objects) and looks
    // its bone lists up again, as its bones may be other objects.
    Skeleton(const Skeleton& other)
        : bones_(other.bones_), byHash_(other.byHash_) {}
    Skeleton& operator=(const Skeleton& other);
    Skeleton(Skeleton&&) = default;
    Skeleton& operator=(Skeleton&& other) noexcept;
    // Stops watching its bones.
    ~Skeleton();

    // Adds a bone (its transform's current local pose becomes its rest pose); a bone of the
    // same hash is replaced.
    void addBone(std::string name, Transform& transform);
    // The bone leaves the bone table; its scene object stays (the caller destroys it).
    void removeBone(NameHash hash);
    bool hasBone(NameHash hash) const { return find(hash) >= 0; }
    int boneCount() const { return int(bones_.size()); }
    const std::vector<Bone>& bones() const { return bones_; }

    // Notes what a pose pass reads before it reaches the bones, for fetching ahead: the
    // skeleton's first two lines, the bone watches, the bone lists and the last pass's reads.
    void noteFetches(FetchNotes& notes) const {
        notes.note(this, 128);
        notes.note(watches_.data(), watches_.size() * sizeof(BoneWatch));
        notes.note(boneLists_.data(), boneLists_.size() * sizeof(BoneList));
        notes.note(lastReads_.data(), lastReads_.size() * sizeof(ReadBone));
    }

    // The bone's scene object, or null when the skeleton lacks the bone or it was destroyed.
    SceneObject* boneObject(NameHash hash) const;
    Transform* boneTransform(NameHash hash) const;
    // The bone's rest pose; null when the skeleton lacks it.
    const Bone* bone(NameHash hash) const;

    // Sets the bone's local scale.
    void setScale(NameHash hash, Vector3 scale);
    // Adds offset × weight to the bone's local position.
    void addPosition(NameHash hash, Vector3 offset, float weight = 1.0f);
    // Sets the bone's local rotation.
    void setRotation(NameHash hash, Quaternion rotation);
    // During a pose pass the three edits above change the pass's table, not the transforms.

    // One reshaping of the bones: while the pass lasts, every bone's pose is kept in a table
    // that starts at the bone's rest pose, and the skeleton's edits change the table instead of
    // the bones. When the pass ends (also by an error), each live bone's transform takes its
    // pose from the table: a position, rotation or scale that already holds exactly those bits
    // is not written, so a bone left as it was is not marked as moved. Bones added during the
    // pass start at rest in it. Passes do not nest; a pass allocates nothing once the bone
    // table has been through one.
    class PosePass {
    public:
        explicit PosePass(Skeleton& skeleton);
        ~PosePass();
        PosePass(const PosePass&) = delete;
        PosePass& operator=(const PosePass&) = delete;

    private:
        Skeleton& skeleton_;
    };
    bool inPosePass() const { return posing_; }

    // The table entries of a fixed list of bones in the pose pass under way: null for a bone
    // the skeleton lacks. Found by hash as LiveBones are; valid until the pass ends or the bone
    // table changes.
    template <size_t N>
    class PassPoses {
    public:
        PassPoses(Skeleton& skeleton, const std::array<NameHash, N>& bones) {
            const BoneList& list = skeleton.boneList(bones);
            Pose* const table = skeleton.passTable().data();
            if (list.narrowed) {
                const uint8_t* at = list.narrow.data();
                for (size_t i = 0; i < N; ++i) poses_[i] = at[i] == kNarrowNone ? nullptr : table + at[i];
            } else {
                const int* at = list.indices.data();
                for (size_t i = 0; i < N; ++i) poses_[i] = at[i] < 0 ? nullptr : table + at[i];
            }
        }
        Pose* operator[](size_t i) const { return poses_[i]; }

    private:
        std::array<Pose*, N> poses_;
    };

    // The live transforms of a fixed list of bones, for a pass that edits many bones at once and
    // destroys none in between: null for a bone the skeleton lacks or one destroyed. The list
    // outlives the skeleton (it is remembered by its address): it is looked up by hash on the
    // first pass after the bone table changed, and its bones are checked alive again only when
    // an object has been destroyed since the last pass; a later pass allocates nothing.
    template <size_t N>
    class LiveBones {
    public:
        LiveBones(const Skeleton& skeleton, const std::array<NameHash, N>& bones) {
            const std::span<Object* const> live = skeleton.liveObjects(bones);
            std::copy_n(live.begin(), N, objects_.begin());
        }
        Transform* operator[](size_t i) const { return static_cast<Transform*>(objects_[i]); }

    private:
        std::array<Object*, N> objects_;  // the bones' transforms
    };

    // Every bone back at its rest position, rotation and scale (a pose pass without edits).
    void resetToRest();

private:
    // The bones of one fixed list, found in the bone table: the index and the handle of each
    // one's transform (-1 and none for a bone the skeleton lacks), and the objects the handles
    // resolved to when the destroyed count was `checkedAt`. A pose pass reads the indices as a
    // byte each, in the list's own first two lines (`narrow`, kNarrowNone for a bone the
    // skeleton lacks), when the table has fewer bones than kNarrowNone and the list is no longer
    // than kNarrowCapacity; from `indices` otherwise.
    static constexpr uint8_t kNarrowNone = 0xFF;
    static constexpr size_t kNarrowCapacity = 87;
    struct alignas(64) BoneList {
        const NameHash* bones = nullptr;
        HeapVector<Object*> objects;
        uint64_t checkedAt = 0;
        bool narrowed = false;
        std::array<uint8_t, kNarrowCapacity> narrow;
        HeapVector<int> indices;
        HeapVector<Handle> transforms;
    };
    // Every bone's transform, in table order, the same way.
    struct EveryBone {
        HeapVector<Object*> objects;
        uint64_t checkedAt = 0;
        HeapVector<Handle> transforms;
    };
    BoneList& boneList(std::span<const NameHash> bones) const;
    // The live objects behind the transforms of `bones` (as long as `bones`), until the bone
    // table changes.
    std::span<Object* const> liveObjects(std::span<const NameHash> bones) const;
    // The live transform objects of every bone, in table order, until the bone table changes.
    std::span<Object* const> liveBoneObjects() const;
    template <class List>
    static void recheck(List& list);
    void tableChanged();
    // Watches the transforms of the bone table just found, and stops watching those it no longer
    // holds; every bone counts as unsettled. Finds the shared rest poses.
    void watchBones();
    void unwatchBones();

    void beginPoses();
    void commitPoses();
    // The table of the pass under way (shared with other skeletons' passes on the thread).
    std::vector<Pose>& passTable() const;

    int find(NameHash hash) const;
    Transform* live(NameHash hash) const;

    static std::shared_ptr<const std::vector<Pose>> share(std::vector<Pose> rests);
    // What the end of a pass needs to pass a bone by, in table order, two bytes a bone: the slot
    // of its transform in the bit set of moves, as an offset from the skeleton's lowest one
    // (kNoSlot for none, or for one too far from the rest: the bone is always read), whether the
    // last pass left it at rest, whether it had been moved when the last pass read it, and
    // whether it is busy: moved by someone else pass after pass (as secondary motion moves its
    // bones every frame), so that it is no longer watched and is read at every pass instead,
    // until it is watched again now and then. Filled with rests_.
    struct BoneWatch {
        uint16_t slot : 13;
        uint16_t settled : 1;
        uint16_t movedBefore : 1;
        uint16_t busy : 1;
    };
    static constexpr uint16_t kNoSlot = (1 << 13) - 1;
    uint32_t slotOf(BoneWatch watch) const { return slotBase_ + watch.slot; }
    void stopWatching(size_t index, Transform& transform);
    void watchBusyBones(std::span<Object* const> live);

    // What every pass reads comes first, in the skeleton's first two lines.
    bool posing_ = false;
    mutable bool everyBoneFound_ = false;
    uint32_t busyBones_ = 0;
    uint32_t passes_ = 0;
    uint32_t slotBase_ = 0;  // the lowest slot of a watched bone
    // The level of the pass under way among the passes begun on this thread.
    size_t passLevel_ = 0;
    // Every bone's rest pose in table order, shared by every skeleton on the thread whose rest
    // poses are the same: a crowd of one rig starts its passes from one block that stays in
    // cache. Found on the first pass after the bone table changed.
    std::shared_ptr<const std::vector<Pose>> rests_;
    HeapVector<BoneWatch> watches_;
    // Lists found by LiveBones passes; emptied whenever a bone is added, replaced or removed.
    mutable HeapVector<BoneList> boneLists_;
    // Every bone's transform, for the end of a pose pass; looked up again after the same changes.
    mutable EveryBone everyBone_;

    // The bones the last pass's end read, in table order, with their transforms as resolved
    // then. While a pass reads the same bones and no object has been destroyed since
    // (lastReadsAt_), it takes their transforms from here, a line or two, instead of from the
    // entries of every bone, which lie apart; emptied whenever the bone table changes.
    struct ReadBone {
        uint32_t index;
        Object* object;
    };
    HeapVector<ReadBone> lastReads_;
    uint64_t lastReadsAt_ = 0;

    std::vector<Bone> bones_;
    // (hash, index into bones_), sorted by hash for allocation-free lookups.
    std::vector<std::pair<NameHash, int>> byHash_;
    // The transforms this skeleton watches, sorted.
    std::vector<Handle> watching_;
};

}  // namespace kelo

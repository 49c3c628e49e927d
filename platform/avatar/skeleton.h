#pragma once
// The avatar's skeleton: its bones as scene objects, addressed by the hash of the bone name.
//
// A skeleton remembers each bone's rest pose. Every build puts the bones back at rest before
// the race's DNA converter runs, so offsets that a converter adds never pile up. Edits by a
// hash the skeleton does not hold do nothing. Lookups and edits allocate nothing.
//
// A converter that edits the same bones on every build asks for their slots in the bone table
// (`slotsOf`, looked up once per change of the table) and for their live transforms once per
// pass of edits (`liveTransforms`), so that no edit looks a bone up by hash.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/avatar/name_hash.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace kelo {

class Skeleton {
public:
    struct Bone {
        NameHash hash = 0;
        std::string name;
        Ref<Transform> transform;
        Vector3 restPosition;
        Quaternion restRotation = Quaternion::identity();
        Vector3 restScale = Vector3::one();
    };

    // Adds a bone (its transform's current local pose becomes its rest pose); a bone of the
    // same hash is replaced.
    void addBone(std::string name, Transform& transform);
    // The bone leaves the bone table; its scene object stays (the caller destroys it).
    void removeBone(NameHash hash);
    bool hasBone(NameHash hash) const { return find(hash) >= 0; }
    int boneCount() const { return int(bones_.size()); }
    const std::vector<Bone>& bones() const { return bones_; }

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

    // The slot of each bone of `bones` in the bone table, -1 for a bone the skeleton lacks.
    // `bones` is a fixed list that outlives the skeleton (it is remembered by its address): the
    // slots are looked up on the first call after the bone table changed, later calls allocate
    // nothing. The span lasts until the next call or change of the bone table.
    std::span<const int> slotsOf(std::span<const NameHash> bones) const;
    // The live transforms of the bones at `slots` into `transforms` (as long as `slots`; null for
    // slot -1 or a destroyed bone), for a caller that edits many bones at once and destroys none
    // in between.
    void liveTransforms(std::span<const int> slots, std::span<Transform*> transforms) const;

    // Every bone back at its rest position, rotation and scale.
    void resetToRest();

private:
    struct SlotTable {
        const NameHash* bones;
        std::vector<int> slots;
    };

    int find(NameHash hash) const;
    Transform* live(NameHash hash) const;

    std::vector<Bone> bones_;
    // (hash, index into bones_), sorted by hash for allocation-free lookups.
    std::vector<std::pair<NameHash, int>> byHash_;
    // Slots handed out by slotsOf; emptied whenever a bone is added or removed.
    mutable std::vector<SlotTable> slotTables_;
};

}  // namespace kelo

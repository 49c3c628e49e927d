#pragma once
// One jiggling bone's frame, shared by the region controllers and the tuning component, written
// as gather, run and scatter: the few scene values the bone needs are read once (its parent's
// world pose and its own local position), a pure function steps its spring and works out its
// pose on plain values, and the pose is written back once. A crowd-scale kernel runs the same
// function over flat arrays.

#include <array>
#include <cstdint>

#include "motion/jiggle_spring.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace kelo {

// Where one bone's spring aims this frame, in world space.
struct JiggleAim {
    Vector3 target;  // targetDistance × boneAxis in front of the bone
    Vector3 up;      // the bone's up hint
};

// Everything one bone's frame needs besides the state of its spring.
struct JiggleBoneSetup {
    Vector3 boneAxis;
    Vector3 upDirection;
    Vector3 extraRotation;
    float targetDistance = 2;
    JiggleSpring spring;
    bool squashAndStretch = true;
    float frontStretch = 0;
    float sideStretch = 0;
    float sizeFactor = 1;
};

// True when every number of the setup is finite.
bool isFinite(const JiggleBoneSetup& setup);

// What a bone's frame reads of the scene, gathered before the step: its parent's world pose
// (the identity for a bone without a parent) and its own local position.
struct JiggleBonePlace {
    Affine parentWorld;
    Quaternion parentRotation = Quaternion::identity();
    Vector3 localPosition;
};
JiggleBonePlace gatherJiggleBone(const Transform& bone);

// What a bone's frame writes back: its local rotation and, with squash and stretch, its local
// scale. Nothing is written when `turned` is false.
struct JiggleBonePose {
    Quaternion localRotation = Quaternion::identity();
    Vector3 localScale = Vector3::one();
    bool turned = false;
    bool scaled = false;
};
// Writes the pose to the bone with one mark of its subtree.
void scatterJiggleBone(Transform& bone, const JiggleBonePose& pose);

enum class JiggleFrameResult {
    Posed,       // stepped and posed
    Restarted,   // the spring left the finite numbers; it starts again at rest on its target
    Unreadable,  // the bone's own pose is not finite: the spring was left alone
    BadSetting,  // a setting is not a finite number: neither the bone nor the spring was touched
};

// What a frame aimed at and showed.
struct JiggleFrameView {
    JiggleAim aim;
    Vector3 shown;  // the point the bone looks at
};

// One frame of one bone on plain values. The bone carries no rotation of its own while it aims:
// its target point lies targetDistance along boneAxis turned by the parent, its up hint is
// upDirection turned the same way. The spring advances by the plan (with reseatHistory the fixed
// rate's history starts afresh from the current dynamic point); the bone then looks at the point
// shown, with the up hint (keeping no turn of its own when the point is its own position or lies
// straight along the hint), is turned by extraTurn about its own axes and, with squash and
// stretch, scaled by its stretch for the lag times the size factor. An unreadable bone is left
// without a turn of its own; a bad setting leaves the pose unwritten.
JiggleFrameResult runJiggleBone(const JiggleBonePlace& place, const JiggleBoneSetup& setup, Quaternion extraTurn,
                                const StepPlan& plan, JiggleMotion& motion, JiggleHistory& history, bool reseatHistory,
                                JiggleBonePose& pose, JiggleFrameView* view = nullptr);

// Gather, run and scatter for one bone whose setup has the corrective turn `extraTurn`.
JiggleFrameResult jiggleBoneFrame(Transform& bone, const JiggleBoneSetup& setup, Quaternion extraTurn, const StepPlan& plan,
                                  JiggleMotion& motion, JiggleHistory& history, bool reseatHistory,
                                  JiggleFrameView* view = nullptr);

// A setup's corrective turn (its extraRotation, Euler degrees, as a quaternion), worked out again
// only when the setting changes.
class ExtraTurnCache {
public:
    Quaternion of(Vector3 extraRotation) {
        if (!(extraRotation == degrees_)) {
            degrees_ = extraRotation;
            turn_ = Quaternion::euler(extraRotation);
        }
        return turn_;
    }

private:
    Vector3 degrees_;
    Quaternion turn_ = Quaternion::identity();
};

// A run of records of a controller's own state to fetch: the first `bytes` of `count` records
// `stride` bytes apart, from `first` (null for none).
struct JiggleRecords {
    const void* first = nullptr;
    size_t bytes = 0;
    size_t count = 1;
    size_t stride = 0;
};

// What a controller's frame reads that lives apart from it: its bones and each one's ancestors
// up to the avatar's own, and up to two blocks of its own state (a run of records, such as its
// elements), so that all of it can be asked for in one batch before the first step instead of
// one wait after another up the spine. Only addresses to fetch, never read through, so an entry
// gone stale costs a wasted fetch, never a wrong result. The bones are listed again when one had
// to be looked up again or its parent changed; copies start empty.
class JiggleFetchList {
public:
    JiggleFetchList() = default;
    JiggleFetchList(const JiggleFetchList&) {}
    JiggleFetchList& operator=(const JiggleFetchList&) {
        bones_ = 0;
        stale_ = true;
        blocks_ = {};
        return *this;
    }

    // Whether the bones wait to be listed again.
    bool stale() const { return stale_; }
    void markStale() { stale_ = true; }
    // Empties the bone list; it is current again once the bones are added.
    void clearBones() {
        bones_ = 0;
        stale_ = false;
    }
    // Adds the bone and its ancestors up to `top` (inclusive) or the root; each transform once,
    // as many as the list holds.
    void add(const Transform& bone, const Transform* top);
    // The blocks of the controller's own state to fetch too (null for none); kept until set again.
    void setBlocks(JiggleRecords first, JiggleRecords second = {}) {
        blocks_[0] = Block::of(first);
        blocks_[1] = Block::of(second);
    }
    // Asks for every listed transform's frame data and the blocks.
    void fetch() const { fetchWithRecords(UINT32_MAX); }
    // Asks only for what re-seating the bones reads: the listed transforms and the first cache
    // line of each record.
    void fetchForSeating() const { fetchWithRecords(64); }

private:
    struct Block {
        const char* at = nullptr;
        uint32_t bytes = 0;
        uint16_t count = 0;
        uint16_t stride = 0;
        // Records beyond what the fields hold are left unfetched: it is only a hint.
        static Block of(const JiggleRecords& r) {
            const bool strided = r.stride <= UINT16_MAX;
            return {static_cast<const char*>(r.first), uint32_t(r.bytes < UINT32_MAX ? r.bytes : UINT32_MAX),
                    uint16_t(!strided ? 1 : r.count < UINT16_MAX ? r.count : UINT16_MAX), uint16_t(strided ? r.stride : 0)};
        }
        void fetch(uint32_t recordBytes) const {
            if (!at) return;
            for (uint32_t i = 0; i < count; ++i) prefetchBytes(at + size_t(i) * stride, recordBytes);
        }
    };

    // The listed transforms and at most `recordBytes` of each record of the blocks.
    void fetchWithRecords(uint32_t recordBytes) const {
        for (const Block& b : blocks_) b.fetch(b.bytes < recordBytes ? b.bytes : recordBytes);
        for (uint32_t i = 0; i < bones_; ++i) Transform::prefetchAt(at_[i]);
    }

    static constexpr uint32_t kCapacity = 10;
    uint32_t bones_ = 0;
    bool stale_ = true;
    std::array<Block, 2> blocks_{};
    std::array<const Transform*, kCapacity> at_{};
};

// Where one jiggling bone lives, kept from frame to frame so that a step does not look its
// handle up again. The pointer is trusted only while the element still holds the same handle and
// no object has been destroyed since it was taken: a bone destroyed, replaced by another, or a
// new object in a destroyed bone's slot is looked up afresh. Copies start empty, as a copied
// controller drives other bones.
class JiggleBoneLink {
public:
    JiggleBoneLink() = default;
    JiggleBoneLink(const JiggleBoneLink&) {}
    JiggleBoneLink& operator=(const JiggleBoneLink&) {
        handle_ = {};
        bone_ = nullptr;
        parent_ = nullptr;
        takenAt_ = namedAt_ = ~uint64_t(0);
        return *this;
    }

    // The live bone behind `ref`, or null; marks `fetches` stale when that is another bone than
    // the link held.
    Transform* bone(const Ref<Transform>& ref, JiggleFetchList& fetches) {
        if (!current(ref)) relink(ref, fetches);
        return bone_;
    }
    // Whether the bone behind `ref` is alive, without keeping what was found.
    bool alive(const Ref<Transform>& ref) const { return current(ref) ? bone_ != nullptr : ref.alive(); }
    // The bone's parent when the link was last checked (only an address to fetch; never read
    // through). Returns whether `parent` is still it, and keeps `parent` from now on.
    bool sameParent(const Transform* parent) {
        const bool same = parent == parent_;
        parent_ = parent;
        return same;
    }
    // Whether the bone's name was found to be one of its region's, as long as no scene object
    // has been renamed since and the link holds the same bone; null when unknown.
    const bool* regionBone() const { return namedAt_ == SceneObject::renameCount() ? &regionBone_ : nullptr; }
    void noteRegionBone(bool regionBone) {
        namedAt_ = SceneObject::renameCount();
        regionBone_ = regionBone;
    }

private:
    bool current(const Ref<Transform>& ref) const { return handle_ == ref.handle() && takenAt_ == Object::destroyedCount(); }
    void relink(const Ref<Transform>& ref, JiggleFetchList& fetches) {
        Transform* found = ref.get();
        if (!(handle_ == ref.handle()) || found != bone_) {
            bone_ = found;
            parent_ = nullptr;
            namedAt_ = ~uint64_t(0);
            fetches.markStale();
        }
        handle_ = ref.handle();
        takenAt_ = Object::destroyedCount();
    }

    Handle handle_;
    Transform* bone_ = nullptr;
    const Transform* parent_ = nullptr;
    uint64_t takenAt_ = ~uint64_t(0);
    uint64_t namedAt_ = ~uint64_t(0);
    bool regionBone_ = false;
};

// Logs at warning level what a frame found wrong with a bone ("<type> on <object>: <bone> ..."),
// once until a frame poses the bone soundly again; `warned` is the caller's flag for that bone.
// Reads the bone's name and allocates only when it logs.
void reportJiggleFrame(JiggleFrameResult result, bool& warned, const Component& who, const Transform& bone);

}  // namespace kelo

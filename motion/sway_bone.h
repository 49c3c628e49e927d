#pragma once
// Sway chains: bones below a root that lag behind and spring back when the body moves.
//
// A SwayRootBone on the transform at the top of a chain puts a SwayBone on every descendant
// that is not excluded (set up before the root's first frame, and again at each
// SetupBoneChains) and steps them, parents before children, at every fixed physics step with a
// constant step of 1/60 s whatever the physics interval. A set-up starts the list afresh, so
// each bone steps once per physics step however often the chain was set up; bones destroyed
// since the last step are dropped from the list.
//
// The root steps its chain in one pass: it gathers every bone's local pose and state, steps the
// chain on plain values (motion/sway_spring.h) and writes each bone's position and state back.
// A list that is not a chain below the root (a bone listed twice, or hanging from a transform
// that is neither the root nor a bone listed before it) steps bone by bone instead, through the
// same arithmetic, and so does a list of more than 32,767 bones.

#include <span>
#include <vector>

#include "motion/sway_spring.h"
#include "platform/component.h"
#include "platform/scene.h"

namespace kelo {

// One bone of a chain. On its own it does nothing; its root steps it. Cache-line aligned, so
// that a step reads a bone's settings and state, and everything its root checks of it, from the
// one line after the component's own.
class alignas(64) SwayBone : public Component {
    KELO_COMPONENT(SwayBone)
public:
    float inertia = 0.75f;   // editor range 0 to 1
    float limit = 2;         // editor range 1 to 2; farthest stretch as a multiple of the rest offset
    float elasticity = 2;    // editor range 1 to 4
    bool OrientOnly = false;

private:
    // Beside the flag above rather than after the state, so that the line keeps room for
    // listedAs_ below.
    bool warned_ = false;

public:
    Vector3 LastWorldPos;      // world position at the end of the previous step
    Vector3 localRestingPos;   // local position when initialised: the rest offset
    Vector3 currentForce;      // momentum carried to the next step
    float MaxDistance = 0;     // limit × length of localRestingPos

    // Captures the rest state from the bone's current pose and clears the momentum.
    void Initialize();
    // One step of `step` seconds. A step that leaves the finite numbers (a pose or setting that
    // is not a number) leaves the bone where it is, clears the momentum and logs a warning.
    void DoUpdate(float step);

    // Help texts and editor ranges of the configuration, in declaration order.
    static std::span<const EditorField> editorFields();

private:
    friend class SwayRootBone;
    // Keeps a step's state and warns, once until a sound step, of one that left the finite numbers.
    void finishStep(SwayStepResult result, const SwayMotion& motion);
    // The line of a bone's settings and state, by address alone, never reading through the
    // pointer (which may be stale): the line after the component's own.
    static const char* stepLine(const SwayBone* bone) { return reinterpret_cast<const char*>(bone) + 64; }

    // The bone's own handle, copied here by a root that lists it: the root checks its list
    // against its chain from the line it reads anyway, not from the component's own. Only read
    // through a root's chain, which writes it first (a copied bone carries the original's).
    Handle listedAs_;
};

class SwayRootBone final : public SwayBone {
    KELO_COMPONENT(SwayRootBone)
public:
    static constexpr float step = 1.0f / 60.0f;  // passed to every bone update; never changed

    bool UpdateChangesEachFrame = false;  // copy the root's settings into every bone after its step
    std::vector<Ref<Transform>> Exclusions;  // skipped with everything below them
    // The chain in processing order; read at every step, so it lies on the object heap.
    std::vector<Ref<SwayBone>, ObjectHeapAllocator<Ref<SwayBone>>> SwayBones;

    // Lists every non-excluded descendant (depth first, each before its own descendants) with
    // the root's settings and rest states captured now; the list starts afresh.
    void SetupBoneChains();
    // The walk below `transform`; `toplevel` is true for the call on the root itself.
    void AddChildBones(Transform& transform, bool toplevel);

    static std::span<const EditorField> editorFields();

protected:
    void onStart() override { SetupBoneChains(); }
    void onFixedStep() override;
    // The list and the chain's block, a few roots before this one steps.
    void fetchAhead() const noexcept override;
    // Then, from the block that fetchAhead asked for, the root's transform, every bone's settings
    // and local pose, and the root's parents when its world pose had to be worked out at the
    // last step, a root or two before this one steps.
    void fetchAheadNear() const noexcept override;

private:
    // The chain as last worked out, in one cache-line aligned block on the object heap beside
    // the bones (defined in sway_bone.cpp): what the step reads of it lies in a line or four.
    struct ChainBlock;
    // Owns the block. A copy of the root starts without one and works out the chain of its
    // own list.
    class OwnedChain {
    public:
        OwnedChain() = default;
        OwnedChain(const OwnedChain&) {}
        OwnedChain& operator=(const OwnedChain&) = delete;
        ~OwnedChain();

        ChainBlock* get() const { return block_; }
        // A block with room for `links` links, the one held when it is large enough.
        ChainBlock& fit(size_t links);
        // Has the chain worked out afresh at the next step.
        void forget();

    private:
        void release();

        ChainBlock* block_ = nullptr;
    };

    bool excluded(const Transform& t) const;
    // Drops destroyed bones and works out the chain of the list as it stands.
    ChainBlock& buildChain();
    // After objects were destroyed: whether the list still holds, alive, exactly the bones the
    // chain was worked out for (then the chain is kept, its objects known good again).
    bool chainSurvived(ChainBlock& chain) const;
    // Whether the list still names exactly the bones the chain was worked out for, in order.
    bool listUnchanged(const ChainBlock& chain) const;
    // Copies every bone's local pose and state into the step's working values, checking that the
    // list still names it and that it still hangs where the chain says; false at the first bone
    // listed or hung otherwise.
    bool gatherChain(const ChainBlock& chain, std::span<SwayLink> links, std::span<SwayMotion> motion) const;
    void copySettingsInto(SwayBone& bone) const;

    // Beside the list, in the one line of this component that a step reads.
    OwnedChain chain_;
};

}  // namespace kelo

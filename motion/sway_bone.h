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
// same arithmetic.

#include <array>
#include <span>
#include <vector>

#include "motion/sway_spring.h"
#include "platform/component.h"
#include "platform/scene.h"

namespace kelo {

// One bone of a chain. On its own it does nothing; its root steps it. Cache-line aligned, so
// that a step reads a bone's settings and state from the one line after the component's own.
class alignas(64) SwayBone : public Component {
    KELO_COMPONENT(SwayBone)
public:
    float inertia = 0.75f;   // editor range 0 to 1
    float limit = 2;         // editor range 1 to 2; farthest stretch as a multiple of the rest offset
    float elasticity = 2;    // editor range 1 to 4
    bool OrientOnly = false;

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

    bool warned_ = false;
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
    // The chain's buffer, the list and the root's transform, a few roots before this one steps.
    void fetchAhead() const noexcept override;
    // Then, from the chain's buffer that fetchAhead asked for, every bone's settings and local
    // pose and the root's parents, a root or two before this one steps.
    void fetchAheadNear() const noexcept override;

private:
    // One listed bone as the chain was last worked out: the bone, its transform, the bone's handle
    // and the place in the list of the bone it hangs from (-1 for the root), whose transform is
    // then the one it must still hang from. The objects stay valid while no object has been
    // destroyed since they were found (Object::destroyedCount); the transforms' handles beside
    // the links find them again after that.
    struct ChainLink {
        SwayBone* bone = nullptr;
        Transform* transform = nullptr;
        Handle boneHandle;
        int parentIndex = -1;
    };
    // The chain as last worked out. The step reads it from the one buffer of links, on the
    // object heap beside the bones. A copy of the root starts without one and works out the
    // chain of its own list.
    struct Chain {
        std::vector<ChainLink, ObjectHeapAllocator<ChainLink>> links;
        std::vector<Handle> transforms;  // beside links, read only after a destruction
        const Transform* root = nullptr;  // this root's own transform
        uint64_t checkedAt = 0;  // Object::destroyedCount when the links' objects were found
        bool isChain = false;  // every bone hangs from the root or a bone listed before it, none twice
        // The root's transform's parents up the hierarchy as last seen, fetched with the chain:
        // working out the root's world pose after the body moved walks them one after another.
        uint64_t ancestorsAt = ~uint64_t(0);  // Object::destroyedCount when they were seen
        int ancestorCount = 0;
        std::array<const Transform*, 16> ancestors{};

        Chain() = default;
        Chain(const Chain&) {}
        Chain& operator=(const Chain&) = delete;
    };

    bool excluded(const Transform& t) const;
    // Drops destroyed bones and works out the chain of the list as it stands.
    void buildChain();
    // The links' objects again from their handles, null for those destroyed since.
    void refindChainObjects();
    // Whether the chain was worked out for exactly the bones the list holds now.
    bool chainMatchesList() const;
    // Copies every bone's local pose and state into the step's working values, checking that it
    // still hangs where the chain says; false at the first bone gone or hung elsewhere.
    bool gatherChain(std::span<SwayLink> links, std::span<SwayMotion> motion) const;
    void copySettingsInto(SwayBone& bone) const;

    Chain chain_;
};

}  // namespace kelo

#include "motion/sway_bone.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "platform/log.h"

namespace kelo {
namespace {

constexpr EditorField kSwayBoneFields[] = {
    {"inertia", "How much inertia each bone has - makes it more bouncy", {}, 0, 1},
    {"limit", "How far something can stretch - 1.0 = no stretch", {}, 1, 2},
    {"elasticity", "How much it can pull away during movement", {}, 1, 4},
    {"OrientOnly", "Only rotate. Not supported in v1"},
};

constexpr EditorField kSwayRootFields[] = {
    kSwayBoneFields[0],
    kSwayBoneFields[1],
    kSwayBoneFields[2],
    kSwayBoneFields[3],
    {"UpdateChangesEachFrame", "For debugging purposes. forces changes on all bones"},
    {"Exclusions", "Bones that you want to ignore - these and their children are not processed"},
};

}  // namespace

std::span<const EditorField> SwayBone::editorFields() { return kSwayBoneFields; }
std::span<const EditorField> SwayRootBone::editorFields() { return kSwayRootFields; }

void SwayBone::Initialize() {
    currentForce = Vector3{};
    localRestingPos = transform().localPosition();
    LastWorldPos = transform().position();
    MaxDistance = limit * localRestingPos.length();
}

void SwayBone::DoUpdate(float stepSeconds) {
    Transform& bone = transform();
    SwayPose parent;
    if (const Transform* p = bone.parent()) parent = {p->localToWorld(), p->rotation()};
    const SwayLink link{-1,
                        bone.localPosition(),
                        bone.localRotation(),
                        bone.localScale(),
                        localRestingPos,
                        {elasticity, inertia, MaxDistance, OrientOnly}};
    SwayMotion motion{LastWorldPos, currentForce};
    Vector3 position;
    SwayPose pose;
    const SwayStepResult result = stepSwayBone(parent, link, stepSeconds, motion, position, pose);
    if (result == SwayStepResult::Moved) bone.setLocalPosition(position);
    finishStep(result, motion);
}

void SwayBone::finishStep(SwayStepResult result, const SwayMotion& motion) {
    LastWorldPos = motion.lastWorldPos;
    currentForce = motion.currentForce;
    if (result != SwayStepResult::Unfinite) {
        warned_ = false;
        return;
    }
    if (!warned_)
        Log::warning("SwayBone on " + sceneObject().name() +
                     ": the step left the finite numbers; the bone stays and its momentum is cleared.");
    warned_ = true;
}

bool SwayRootBone::excluded(const Transform& t) const {
    return std::any_of(Exclusions.begin(), Exclusions.end(), [&](const Ref<Transform>& e) { return e.get() == &t; });
}

void SwayRootBone::SetupBoneChains() {
    SwayBones.clear();
    chain_.forget();
    AddChildBones(transform(), true);
}

void SwayRootBone::AddChildBones(Transform& parent, bool /*toplevel*/) {
    for (int i = 0; i < parent.childCount(); ++i) {
        Transform& child = parent.child(i);
        if (excluded(child)) continue;
        SceneObject& object = child.sceneObject();
        SwayBone* bone = object.getComponent<SwayBone>();
        if (!bone) bone = &object.addComponent<SwayBone>();
        copySettingsInto(*bone);
        bone->Initialize();
        SwayBones.emplace_back(bone);
        if (child.childCount() > 0) AddChildBones(child, false);
    }
}

void SwayRootBone::copySettingsInto(SwayBone& bone) const {
    bone.elasticity = elasticity;
    bone.inertia = inertia;
    bone.limit = limit;
    bone.OrientOnly = OrientOnly;
}

// One block, in cache lines: the first holds what the step checks first and the place of each
// bone's parent in the list (for the first dozen or so bones), then come the links, two pointers
// each, then the root's parents. A braid of twelve reads four lines of it per step, and its
// root's parents only when the root's world pose has to be worked out again.
//
// The bones and transforms stay valid while no object has been destroyed since they were found
// (Object::destroyedCount); after a destruction the list's handles find them again.
struct SwayRootBone::ChainBlock {
    struct Link {
        SwayBone* bone;
        Transform* transform;
    };
    struct alignas(64) Line {
        unsigned char bytes[64];
    };
    // Longer lists step bone by bone: a parent's place must fit an int16_t.
    static constexpr size_t kMostLinks = INT16_MAX;
    static constexpr int kMostAncestors = 16;

    const Transform* root = nullptr;  // this root's own transform
    uint64_t checkedAt = 0;           // Object::destroyedCount when the links' objects were found
    uint32_t count = 0;               // links in use
    uint32_t capacity = 0;            // links there is room for
    uint8_t ancestorCount = 0;
    bool isChain = false;      // every bone hangs from the root or a bone listed before it, none twice
    bool rootWasStale = false;  // the root's world pose had to be worked out at the last step

    // Where the parents' places start: right after the fields above.
    static constexpr size_t kParentsAt = 32;
    static constexpr size_t linksAt(size_t capacity) { return (kParentsAt + 2 * capacity + 15) / 16 * 16; }
    // The lines the step reads every time: these fields, the parents' places and the links.
    static constexpr size_t stepLines(size_t links) { return (linksAt(links) + sizeof(Link) * links + 63) / 64; }
    static constexpr size_t lines(size_t capacity) {
        return (linksAt(capacity) + sizeof(Link) * capacity + sizeof(Transform*) * kMostAncestors + 63) / 64;
    }

    int16_t* parents() { return reinterpret_cast<int16_t*>(reinterpret_cast<char*>(this) + kParentsAt); }
    const int16_t* parents() const { return const_cast<ChainBlock*>(this)->parents(); }
    Link* links() { return reinterpret_cast<Link*>(reinterpret_cast<char*>(this) + linksAt(capacity)); }
    const Link* links() const { return const_cast<ChainBlock*>(this)->links(); }
    // The root's transform's parents up the hierarchy as last seen: working out the root's world
    // pose after the body moved walks them one after another, so they are fetched with the chain.
    const Transform** ancestors() { return reinterpret_cast<const Transform**>(links() + capacity); }
    const Transform* const* ancestors() const { return const_cast<ChainBlock*>(this)->ancestors(); }

    void noteAncestors() {
        ancestorCount = 0;
        for (const Transform* t = root->parent(); t && ancestorCount < kMostAncestors; t = t->parent())
            ancestors()[ancestorCount++] = t;
    }
};

SwayRootBone::OwnedChain::~OwnedChain() { release(); }

void SwayRootBone::OwnedChain::release() {
    if (!block_) return;
    ObjectHeapAllocator<ChainBlock::Line>().deallocate(reinterpret_cast<ChainBlock::Line*>(block_),
                                                       ChainBlock::lines(block_->capacity));
    block_ = nullptr;
}

void SwayRootBone::OwnedChain::forget() {
    if (block_) block_->count = 0;
}

SwayRootBone::ChainBlock& SwayRootBone::OwnedChain::fit(size_t links) {
    static_assert(sizeof(ChainBlock) <= ChainBlock::kParentsAt);
    if (block_ && block_->capacity >= links) return *block_;
    const size_t capacity = std::max(links, block_ ? size_t(block_->capacity) * 2 : size_t(1));
    ChainBlock::Line* memory = ObjectHeapAllocator<ChainBlock::Line>().allocate(ChainBlock::lines(capacity));
    release();
    block_ = new (memory) ChainBlock;
    block_->capacity = uint32_t(capacity);
    return *block_;
}

SwayRootBone::ChainBlock& SwayRootBone::buildChain() {
    std::erase_if(SwayBones, [](const Ref<SwayBone>& bone) { return !bone; });
    const size_t n = SwayBones.size();
    ChainBlock& chain = chain_.fit(n);
    const Transform& root = transform();
    chain.root = &root;
    chain.checkedAt = Object::destroyedCount();
    chain.noteAncestors();
    chain.isChain = n <= ChainBlock::kMostLinks;
    chain.count = uint32_t(n);
    ChainBlock::Link* links = chain.links();
    int16_t* parents = chain.parents();
    for (size_t i = 0; i < n; ++i) {
        SwayBone& bone = *SwayBones[i];
        Transform& t = bone.transform();
        KELO_ASSERT(stepLine(&bone) == reinterpret_cast<const char*>(&bone.inertia) &&
                        reinterpret_cast<const char*>(&bone.listedAs_ + 1) <= stepLine(&bone) + 64,
                    "a sway bone's settings, state and copied handle fill the line after the component's own");
        bone.listedAs_ = bone.handle();
        links[i] = {&bone, &t};
        // A list that is no chain steps bone by bone: only the list is kept, to notice a change.
        if (!chain.isChain) continue;
        const Transform* parent = t.parent();
        int parentIndex = parent == &root ? -1 : -2;
        for (size_t j = 0; j < i; ++j) {
            if (links[j].transform == &t) chain.isChain = false;  // listed twice
            if (links[j].transform == parent) parentIndex = int(j);
        }
        if (parentIndex == -2 || &t == &root) chain.isChain = false;
        parents[i] = int16_t(parentIndex);
    }
    return chain;
}

bool SwayRootBone::listUnchanged(const ChainBlock& chain) const {
    const ChainBlock::Link* links = chain.links();
    for (size_t i = 0; i < chain.count; ++i)
        if (links[i].bone->listedAs_ != SwayBones[i].handle()) return false;
    return true;
}

bool SwayRootBone::chainSurvived(ChainBlock& chain) const {
    if (chain.count != SwayBones.size()) return false;
    const ChainBlock::Link* links = chain.links();
    for (size_t i = 0; i < chain.count; ++i)
        if (Object::resolve(SwayBones[i].handle()) != static_cast<Object*>(links[i].bone)) return false;
    // A bone alive at the address it was found at is the bone found there, and so is its
    // transform, which lives as long as the bone.
    chain.checkedAt = Object::destroyedCount();
    chain.noteAncestors();
    return true;
}

bool SwayRootBone::gatherChain(const ChainBlock& chain, std::span<SwayLink> links, std::span<SwayMotion> motion) const {
    // The frame loop asked for every line the gather and the root's world pose read a root or
    // two ago (fetchAheadNear), so that they have arrived by now.
    const ChainBlock::Link* chainLinks = chain.links();
    const int16_t* parents = chain.parents();
    for (size_t i = 0; i < links.size(); ++i) {
        // Links only ever hang from the root or from a link before them, already checked.
        const SwayBone* bone = chainLinks[i].bone;
        const Transform* t = chainLinks[i].transform;
        const int parentIndex = parents[i];
        const Transform* parent = parentIndex < 0 ? chain.root : chainLinks[parentIndex].transform;
        if (bone->listedAs_ != SwayBones[i].handle() || t->parent() != parent) return false;
        links[i] = {parentIndex,
                    t->localPosition(),
                    t->localRotation(),
                    t->localScale(),
                    bone->localRestingPos,
                    {bone->elasticity, bone->inertia, bone->MaxDistance, bone->OrientOnly}};
        motion[i] = {bone->LastWorldPos, bone->currentForce};
    }
    return true;
}

void SwayRootBone::fetchAhead() const noexcept {
    const size_t listed = SwayBones.size();
    prefetchBytes(SwayBones.data(), listed * sizeof(Ref<SwayBone>));
    if (const ChainBlock* chain = chain_.get()) prefetchLines(chain, int(ChainBlock::stepLines(listed)));
}

// What the gather reads of each bone is its settings and state and its transform's local pose;
// the root's world pose, after the body moved, walks its parents one after another.
void SwayRootBone::fetchAheadNear() const noexcept {
    const ChainBlock* chain = chain_.get();
    if (!chain) return;
    if (chain->root) chain->root->prefetch();
    if (chain->rootWasStale)
        for (int i = 0; i < chain->ancestorCount; ++i) Transform::prefetchAt(chain->ancestors()[i]);
    const ChainBlock::Link* links = chain->links();
    for (uint32_t i = 0; i < chain->count; ++i) {
        prefetchLines(stepLine(links[i].bone), 1);
        Transform::prefetchLocalPoseAt(links[i].transform);
    }
}

namespace {

// The working values of one chain's step, shared by every root (the steps run one after another
// on the main thread): they grow to the longest chain and are then reused, so they stay warm.
struct ChainScratch {
    std::vector<SwayLink> links;
    std::vector<SwayMotion> motion;
    std::vector<Vector3> positions;
    std::vector<SwayPose> poses;
    std::vector<SwayStepResult> results;

    void fit(size_t bones) {
        if (links.size() >= bones) return;
        links.resize(bones);
        motion.resize(bones);
        positions.resize(bones);
        poses.resize(bones);
        results.resize(bones);
    }
};

ChainScratch& chainScratch() {
    thread_local ChainScratch scratch;
    return scratch;
}

}  // namespace

void SwayRootBone::onFixedStep() {
    // The chain is kept while its objects are known good and the list is as long as it was; a
    // list that is no chain is checked against it here, a chain as it is gathered.
    ChainBlock* chain = chain_.get();
    const bool kept = chain && (chain->checkedAt == Object::destroyedCount() || chainSurvived(*chain)) &&
                      chain->count == SwayBones.size() && (chain->isChain || listUnchanged(*chain));
    if (!kept) chain = &buildChain();

    // Gather: each bone's local pose and state, checking on the way that the list still names it
    // and that it still hangs where the chain says. A bone listed or hung otherwise has the chain
    // worked out again.
    const size_t n = chain->count;
    ChainScratch& work = chainScratch();
    work.fit(n);
    const std::span<SwayLink> links = std::span(work.links).first(n);
    const std::span<SwayMotion> motion = std::span(work.motion).first(n);
    for (int attempt = 0; chain->isChain && attempt < 2; ++attempt) {
        if (gatherChain(*chain, links, motion)) break;
        chain = &buildChain();
        chain->isChain = chain->isChain && attempt == 0;
    }
    if (!chain->isChain) {
        // Not a chain below the root: bone by bone, each reading its parent as it stands.
        std::erase_if(SwayBones, [](const Ref<SwayBone>& bone) { return !bone; });
        for (const Ref<SwayBone>& ref : SwayBones) {
            SwayBone& bone = *ref;
            bone.DoUpdate(step);
            if (UpdateChangesEachFrame) copySettingsInto(bone);
        }
        return;
    }

    // Run, then scatter: each bone's new position and state, written once.
    const Transform& root = *chain->root;
    chain->rootWasStale = !root.worldPoseCurrent();
    const SwayPose rootPose{root.localToWorld(), root.rotation()};
    stepSwayChain(rootPose, links, step, motion, std::span(work.positions).first(n),
                  std::span(work.poses).first(n), std::span(work.results).first(n));
    const ChainBlock::Link* chainLinks = chain->links();
    for (size_t i = 0; i < n; ++i) {
        const ChainBlock::Link& link = chainLinks[i];
        if (work.results[i] == SwayStepResult::Moved) link.transform->setLocalPosition(work.positions[i]);
        link.bone->finishStep(work.results[i], work.motion[i]);
        if (UpdateChangesEachFrame) copySettingsInto(*link.bone);
    }
}

}  // namespace kelo

#include "motion/sway_bone.h"

#include <algorithm>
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
    chain_.links.clear();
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

void SwayRootBone::buildChain() {
    std::erase_if(SwayBones, [](const Ref<SwayBone>& bone) { return !bone; });
    const Transform& root = transform();
    chain_.links.clear();
    chain_.transforms.clear();
    chain_.root = &root;
    chain_.checkedAt = Object::destroyedCount();
    chain_.isChain = true;
    for (size_t i = 0; i < SwayBones.size(); ++i) {
        SwayBone& bone = *SwayBones[i];
        Transform& t = bone.transform();
        const Transform* parent = t.parent();
        KELO_ASSERT(stepLine(&bone) == reinterpret_cast<const char*>(&bone.inertia),
                    "a sway bone's settings start the line after the component's own");
        ChainLink link{&bone, &t, bone.handle(), -2};
        if (parent == &root) link.parentIndex = -1;
        for (size_t j = 0; j < i; ++j) {
            if (chain_.links[j].transform == &t) chain_.isChain = false;  // listed twice
            if (chain_.links[j].transform == parent) link.parentIndex = int(j);
        }
        if (link.parentIndex == -2 || &t == &root) chain_.isChain = false;
        chain_.links.push_back(link);
        chain_.transforms.push_back(t.handle());
    }
}

void SwayRootBone::refindChainObjects() {
    for (size_t i = 0; i < chain_.links.size(); ++i) {
        ChainLink& link = chain_.links[i];
        link.bone = static_cast<SwayBone*>(Object::resolve(link.boneHandle));
        link.transform = static_cast<Transform*>(Object::resolve(chain_.transforms[i]));
    }
    chain_.checkedAt = Object::destroyedCount();
}

bool SwayRootBone::chainMatchesList() const {
    return chain_.root && chain_.links.size() == SwayBones.size() &&
           std::equal(chain_.links.begin(), chain_.links.end(), SwayBones.begin(),
                      [](const ChainLink& link, const Ref<SwayBone>& bone) { return link.boneHandle == bone.handle(); });
}

bool SwayRootBone::gatherChain(std::span<SwayLink> links, std::span<SwayMotion> motion) const {
    // The frame loop asked for every line the gather and the root's world pose read a root or
    // two ago (fetchAheadNear), so that they have arrived by now.
    for (size_t i = 0; i < links.size(); ++i) {
        // Links only ever hang from the root or from a link before them, already checked.
        const ChainLink& link = chain_.links[i];
        const SwayBone* bone = link.bone;
        const Transform* t = link.transform;
        const Transform* parent = link.parentIndex < 0 ? chain_.root : chain_.links[size_t(link.parentIndex)].transform;
        if (!bone || !t || t->parent() != parent) return false;
        links[i] = {link.parentIndex,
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
    prefetchBytes(chain_.links.data(), chain_.links.size() * sizeof(ChainLink));
    prefetchBytes(SwayBones.data(), SwayBones.size() * sizeof(Ref<SwayBone>));
    if (chain_.root) chain_.root->prefetch();
    prefetchLines(&chain_.ancestors, 2);
}

// What the gather reads of each bone is its settings and state and its transform's local pose;
// the root's world pose, after the body moved, walks its parents one after another.
void SwayRootBone::fetchAheadNear() const noexcept {
    for (int i = 0; i < chain_.ancestorCount; ++i) Transform::prefetchAt(chain_.ancestors[size_t(i)]);
    for (const ChainLink& link : chain_.links) {
        if (link.bone) prefetchLines(stepLine(link.bone), 1);
        if (link.transform) Transform::prefetchLocalPoseAt(link.transform);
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
    if (!chainMatchesList())
        buildChain();
    else if (chain_.checkedAt != Object::destroyedCount())
        refindChainObjects();

    // Gather: each bone's local pose and state, checking on the way that it still hangs where the
    // chain says. A bone gone or hung elsewhere has the chain worked out again.
    const size_t n = chain_.links.size();
    ChainScratch& work = chainScratch();
    work.fit(n);
    const std::span<SwayLink> links = std::span(work.links).first(n);
    const std::span<SwayMotion> motion = std::span(work.motion).first(n);
    for (int attempt = 0; chain_.isChain && attempt < 2; ++attempt) {
        if (gatherChain(links, motion)) break;
        buildChain();
        chain_.isChain = chain_.isChain && attempt == 0;
    }
    if (!chain_.isChain) {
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
    const Transform& root = *chain_.root;
    const SwayPose rootPose{root.localToWorld(), root.rotation()};
    if (chain_.ancestorsAt != Object::destroyedCount()) {
        chain_.ancestorCount = 0;
        for (const Transform* t = root.parent(); t && chain_.ancestorCount < int(chain_.ancestors.size()); t = t->parent())
            chain_.ancestors[size_t(chain_.ancestorCount++)] = t;
        chain_.ancestorsAt = Object::destroyedCount();
    }
    stepSwayChain(rootPose, links, step, motion, std::span(work.positions).first(n),
                  std::span(work.poses).first(n), std::span(work.results).first(n));
    for (size_t i = 0; i < n; ++i) {
        const ChainLink& link = chain_.links[i];
        if (work.results[i] == SwayStepResult::Moved) link.transform->setLocalPosition(work.positions[i]);
        link.bone->finishStep(work.results[i], work.motion[i]);
        if (UpdateChangesEachFrame) copySettingsInto(*link.bone);
    }
}

}  // namespace kelo

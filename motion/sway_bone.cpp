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
    chain_.clear();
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
    const Handle root = transform().handle();
    chain_.clear();
    isChain_ = true;
    for (size_t i = 0; i < SwayBones.size(); ++i) {
        const Transform& t = SwayBones[i]->transform();
        const Transform* parent = t.parent();
        ChainEntry entry{SwayBones[i].handle(), t.handle(), parent ? parent->handle() : Handle{}, -2};
        if (entry.parent == root) entry.parentIndex = -1;
        for (size_t j = 0; j < i; ++j) {
            if (chain_[j].transform == entry.transform) isChain_ = false;  // listed twice
            if (chain_[j].transform == entry.parent) entry.parentIndex = int(j);
        }
        if (entry.parentIndex == -2 || entry.transform == root) isChain_ = false;
        chain_.push_back(entry);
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
    const bool listUnchanged =
        chain_.size() == SwayBones.size() &&
        std::equal(chain_.begin(), chain_.end(), SwayBones.begin(),
                   [](const ChainEntry& entry, const Ref<SwayBone>& bone) { return entry.bone == bone.handle(); });
    if (!listUnchanged) buildChain();

    // Gather: each bone's local pose and state, checking on the way that it still hangs where the
    // chain says. A bone gone or hung elsewhere has the chain worked out again.
    const size_t n = chain_.size();
    ChainScratch& work = chainScratch();
    work.fit(n);
    for (int attempt = 0; isChain_ && attempt < 2; ++attempt) {
        size_t i = 0;
        for (; i < n; ++i) {
            const ChainEntry& entry = chain_[i];
            const auto* bone = static_cast<const SwayBone*>(Object::resolve(entry.bone));
            const auto* t = static_cast<const Transform*>(Object::resolve(entry.transform));
            if (!bone || !t || static_cast<const Object*>(t->parent()) != Object::resolve(entry.parent)) break;
            work.links[i] = {entry.parentIndex,
                             t->localPosition(),
                             t->localRotation(),
                             t->localScale(),
                             bone->localRestingPos,
                             {bone->elasticity, bone->inertia, bone->MaxDistance, bone->OrientOnly}};
            work.motion[i] = {bone->LastWorldPos, bone->currentForce};
        }
        if (i == n) break;
        buildChain();
        isChain_ = isChain_ && attempt == 0;
    }
    if (!isChain_) {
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
    const Transform& root = transform();
    stepSwayChain({root.localToWorld(), root.rotation()}, std::span(work.links).first(n), step, std::span(work.motion).first(n),
                  std::span(work.positions).first(n), std::span(work.poses).first(n), std::span(work.results).first(n));
    for (size_t i = 0; i < n; ++i) {
        auto* bone = static_cast<SwayBone*>(Object::resolve(chain_[i].bone));
        if (work.results[i] == SwayStepResult::Moved)
            static_cast<Transform*>(Object::resolve(chain_[i].transform))->setLocalPosition(work.positions[i]);
        bone->finishStep(work.results[i], work.motion[i]);
        if (UpdateChangesEachFrame) copySettingsInto(*bone);
    }
}

}  // namespace kelo

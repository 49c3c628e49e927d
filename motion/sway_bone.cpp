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
    links_.assign(SwayBones.size(), {});
    isChain_ = true;
    for (size_t i = 0; i < SwayBones.size(); ++i) {
        const Transform& t = SwayBones[i]->transform();
        const Transform* parent = t.parent();
        const Handle parentHandle = parent ? parent->handle() : Handle{};
        int parentIndex = parentHandle == root ? -1 : -2;
        for (size_t j = 0; j < i; ++j) {
            if (chain_[j].transform == t.handle()) isChain_ = false;  // listed twice
            if (chain_[j].transform == parentHandle) parentIndex = int(j);
        }
        if (parentIndex == -2 || t.handle() == root) isChain_ = false;
        links_[i].parent = parentIndex;
        chain_.push_back({SwayBones[i].handle(), t.handle(), parentHandle});
    }
    motion_.resize(chain_.size());
    positions_.resize(chain_.size());
    poses_.resize(chain_.size());
    results_.resize(chain_.size());
}

bool SwayRootBone::gatherChain() {
    for (size_t i = 0; i < chain_.size(); ++i) {
        const auto* bone = static_cast<const SwayBone*>(Object::resolve(chain_[i].bone));
        const auto* t = static_cast<const Transform*>(Object::resolve(chain_[i].transform));
        if (!bone || !t || !t->parent() || t->parent()->handle() != chain_[i].parent) return false;
        SwayLink& link = links_[i];
        link.localPosition = t->localPosition();
        link.localRotation = t->localRotation();
        link.localScale = t->localScale();
        link.localRestingPos = bone->localRestingPos;
        link.spring = {bone->elasticity, bone->inertia, bone->MaxDistance, bone->OrientOnly};
        motion_[i] = {bone->LastWorldPos, bone->currentForce};
    }
    return true;
}

void SwayRootBone::onFixedStep() {
    const bool listUnchanged =
        chain_.size() == SwayBones.size() &&
        std::equal(chain_.begin(), chain_.end(), SwayBones.begin(),
                   [](const ChainEntry& entry, const Ref<SwayBone>& bone) { return entry.bone == bone.handle(); });
    if (!listUnchanged || (isChain_ && !gatherChain())) {
        buildChain();
        if (isChain_ && !gatherChain()) isChain_ = false;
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

    const Transform& root = transform();
    stepSwayChain({root.localToWorld(), root.rotation()}, links_, step, motion_, positions_, poses_, results_);
    for (size_t i = 0; i < chain_.size(); ++i) {
        auto* bone = static_cast<SwayBone*>(Object::resolve(chain_[i].bone));
        if (results_[i] == SwayStepResult::Moved)
            static_cast<Transform*>(Object::resolve(chain_[i].transform))->setLocalPosition(positions_[i]);
        bone->finishStep(results_[i], motion_[i]);
        if (UpdateChangesEachFrame) copySettingsInto(*bone);
    }
}

}  // namespace kelo

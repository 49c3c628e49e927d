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
    const Transform* parent = bone.parent();
    const Vector3 rest = parent ? parent->transformPoint(localRestingPos) : localRestingPos;
    SwayMotion motion{LastWorldPos, currentForce};
    const Vector3 p = stepSway({elasticity, inertia, MaxDistance, OrientOnly}, rest, bone.position(), stepSeconds, motion);
    if (!isFinite(p) || !isFinite(motion.currentForce)) {
        if (!warned_)
            Log::warning("SwayBone on " + sceneObject().name() +
                         ": the step left the finite numbers; the bone stays and its momentum is cleared.");
        warned_ = true;
        currentForce = Vector3{};
        if (const Vector3 now = bone.position(); isFinite(now)) LastWorldPos = now;
        return;
    }
    warned_ = false;
    if (!OrientOnly) bone.setPosition(p);
    currentForce = motion.currentForce;
    LastWorldPos = bone.position();
}

bool SwayRootBone::excluded(const Transform& t) const {
    return std::any_of(Exclusions.begin(), Exclusions.end(), [&](const Ref<Transform>& e) { return e.get() == &t; });
}

void SwayRootBone::SetupBoneChains() {
    SwayBones.clear();
    AddChildBones(transform(), true);
}

void SwayRootBone::AddChildBones(Transform& parent, bool /*toplevel*/) {
    for (int i = 0; i < parent.childCount(); ++i) {
        Transform& child = parent.child(i);
        if (excluded(child)) continue;
        SceneObject& object = child.sceneObject();
        SwayBone* bone = object.getComponent<SwayBone>();
        if (!bone) bone = &object.addComponent<SwayBone>();
        bone->elasticity = elasticity;
        bone->inertia = inertia;
        bone->limit = limit;
        bone->OrientOnly = OrientOnly;
        bone->Initialize();
        SwayBones.emplace_back(bone);
        if (child.childCount() > 0) AddChildBones(child, false);
    }
}

void SwayRootBone::onFixedStep() {
    std::erase_if(SwayBones, [](const Ref<SwayBone>& bone) { return !bone; });
    for (const Ref<SwayBone>& ref : SwayBones) {
        SwayBone& bone = *ref;
        bone.DoUpdate(step);
        if (UpdateChangesEachFrame) {
            bone.elasticity = elasticity;
            bone.inertia = inertia;
            bone.limit = limit;
            bone.OrientOnly = OrientOnly;
        }
    }
}

}  // namespace kelo

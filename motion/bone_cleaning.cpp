/*
 * Turns a named bone below an avatar into a sway root, and takes such a bone away again once its
 * slot holds another recipe. AddJiggle sets up the chain and hands a listing to the cleaner on the
 * same avatar object. On each recipe update the cleaner compares its listings with the slots,
 * gathers the names of those that differ and walks the hierarchy below itself to remove them.
 */
#include "motion/bone_cleaning.h"

#include <algorithm>

#include "motion/sway_bone.h"
#include "platform/avatar/name_hash.h"
#include "platform/checked.h"

namespace kelo {
namespace {

constexpr EditorField kDynamicBoneJiggleFields[] = {
    {"jiggleBoneName", {}, "General Settings"},
    {"exceptions"},
    {"reduceEffect", {}, {}, 0, 1},
    {"deleteBoneWithSlot", {}, "Removable Bone Settings"},
    {"slotToWatch"},
};

}  // namespace

std::span<const EditorField> KeloDynamicBoneJiggle::editorFields() { return kDynamicBoneJiggleFields; }

void KeloDynamicBoneJiggle::AddJiggle(AvatarData& data) {
    SceneObject& avatarObject = data.sceneObject();
    Transform& top = avatarObject.transform();
    Transform* root = top.findDeep(jiggleBoneName);
    KeloBoneCleaner* cleaner = avatarObject.getComponent<KeloBoneCleaner>();
    if (root) {
        SwayRootBone* sway = root->sceneObject().getComponent<SwayRootBone>();
        if (!sway) sway = &root->sceneObject().addComponent<SwayRootBone>();
        // Built afresh on each call, so a repeated call replaces the earlier exclusions. Names
        // that match no bone are skipped silently.
        std::vector<Ref<Transform>> exclusions;
        for (const std::string& name : exceptions)
            if (Transform* excluded = top.findDeep(name)) exclusions.emplace_back(excluded);
        sway->Exclusions = std::move(exclusions);
        sway->inertia = reduceEffect;
        sway->SetupBoneChains();
    }
    if (!deleteBoneWithSlot) return;
    AvatarComponent& avatar = componentOn<AvatarComponent>(avatarObject, "avatar component");
    if (!cleaner) cleaner = &avatarObject.addComponent<KeloBoneCleaner>();
    const std::optional<std::string> recipe = avatar.recipeInSlot(slotToWatch);
    // An empty slot becomes an empty string here, while the listing keeps the optional, so the
    // later comparison still tells an empty slot from a named recipe.
    linkedRecipe = recipe.value_or("");
    cleaner->RegisterJiggleBone({jiggleBoneName, slotToWatch, recipe});
}

void KeloBoneCleaner::onEnabled() {
    AvatarComponent* avatar = sceneObject().getComponentInChildren<AvatarComponent>();
    if (!avatar) throw ConfigurationError("KeloBoneCleaner on " + sceneObject().name() + " found no avatar component.");
    avatar->recipeUpdated.add(*this, &KeloBoneCleaner::CleanBones);
    avatar_ = avatar;
}

void KeloBoneCleaner::onDisabled() {
    if (AvatarComponent* avatar = avatar_.get()) avatar->recipeUpdated.remove(*this, &KeloBoneCleaner::CleanBones);
    avatar_ = nullptr;
}

void KeloBoneCleaner::RegisterJiggleBone(JiggleBoneListing listing) { removalRegister_.push_back(std::move(listing)); }

bool KeloBoneCleaner::killed(const std::string& name) const {
    return std::find(KillBones.begin(), KillBones.end(), name) != KillBones.end();
}

void KeloBoneCleaner::CleanBones(AvatarData&) {
    AvatarData* data = sceneObject().getComponentInChildren<AvatarData>();
    if (!data || !data->skeleton)
        throw ConfigurationError("KeloBoneCleaner on " + sceneObject().name() + " found no avatar data with a skeleton.");
    data_ = data;
    AvatarComponent& avatar = *avatar_;
    // The predicate also collects: a listing that no longer matches leaves its bone name in
    // KillBones as it is dropped. Registered with recipe A, it stays while the slot holds A and
    // goes when the slot holds B or nothing. One registered on an empty slot stays until the slot
    // is filled.
    std::erase_if(removalRegister_, [&](const JiggleBoneListing& listing) {
        if (avatar.recipeInSlot(listing.carrierSlot) == listing.recipeName) return false;
        KillBones.push_back(listing.boneName);
        return true;
    });
    ProcessBones(transform());
    KillBones.clear();
}

// Tests children only, so the transform the walk starts from is never removed itself.
void KeloBoneCleaner::ProcessBones(Transform& parent) {
    for (int i = 0; i < parent.childCount(); ++i) {
        Transform& child = parent.child(i);
        if (killed(child.sceneObject().name())) {
            // Must come before destroy, since it reads names and children from the live subtree.
            // The walk does not descend into a removed bone.
            RecursivelyRemoveChildBones(child);
            child.sceneObject().destroy();
        } else {
            ProcessBones(child);
        }
    }
}

void KeloBoneCleaner::RecursivelyRemoveChildBones(Transform& bone) {
    data_->skeleton->removeBone(nameHash(bone.sceneObject().name()));
    for (int i = 0; i < bone.childCount(); ++i) RecursivelyRemoveChildBones(bone.child(i));
}

}  // namespace kelo

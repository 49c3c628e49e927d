#pragma once
// Bones that wardrobe items bring (a ponytail, a dangling strap): making them sway and removing
// them again when the item goes.
//
// KeloDynamicBoneJiggle, bound in the scene to an avatar event, turns a named bone of the
// built avatar into a sway root (motion/sway_bone.h) and can register the bone with the
// avatar's KeloBoneCleaner, which removes it from the skeleton and the scene at the first
// recipe update that finds another recipe (or none) in the slot that carried it.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/avatar/avatar_component.h"
#include "platform/component.h"

namespace kelo {

// A bone registered for removal: its name, the wardrobe slot that carries it and the recipe
// that was in that slot when it was registered (none for an empty slot).
struct JiggleBoneListing {
    std::string boneName;
    std::string carrierSlot;
    std::optional<std::string> recipeName;
};

class KeloDynamicBoneJiggle final : public Component {
    KELO_COMPONENT(KeloDynamicBoneJiggle)
public:
    // General Settings
    std::string jiggleBoneName;           // the bone, anywhere below the avatar, that becomes the sway root
    std::vector<std::string> exceptions;  // bones below the avatar left out of the chain, with their subtrees
    float reduceEffect = 0;               // the sway root's inertia; editor range 0 to 1
    // Removable Bone Settings
    bool deleteBoneWithSlot = false;      // register the bone for removal with the cleaner
    std::string slotToWatch;              // the wardrobe slot whose recipe carries the bone
    std::string linkedRecipe;             // the recipe in slotToWatch at registration; empty for none

    // Scene-bound avatar handler: sets the chain up on the avatar that carries `data` (the sway
    // root keeps its own elasticity and limit) and, with deleteBoneWithSlot, registers the bone
    // with that avatar's cleaner (added when missing), even when no such bone was found.
    void AddJiggle(AvatarData& data);

    static std::span<const EditorField> editorFields();
};

// Sits on the avatar's scene object; at each recipe update it removes every registered bone
// whose slot no longer holds the recipe it came with. Subscribed while enabled.
class KeloBoneCleaner final : public Component {
    KELO_COMPONENT(KeloBoneCleaner)
public:
    void RegisterJiggleBone(JiggleBoneListing listing);
    // Recipe-updated handler; the record is not used. Throws ConfigurationError when there is no
    // avatar data with a skeleton on the cleaner's object or below it.
    void CleanBones(AvatarData& data);
    // Below `transform`: removes and destroys every bone named for removal, at any depth.
    void ProcessBones(Transform& transform);
    // Takes the bone and every bone below it out of the skeleton.
    void RecursivelyRemoveChildBones(Transform& transform);

    // The listings still watched, in registration order.
    const std::vector<JiggleBoneListing>& removalRegister() const { return removalRegister_; }
    // The bone names of the clean-up that is running; empty between clean-ups, so a bone that a
    // later wardrobe change brings back under the same name is not removed again.
    const std::vector<std::string>& killBones() const { return KillBones; }

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    bool killed(const std::string& name) const;

    std::vector<std::string> KillBones;
    std::vector<JiggleBoneListing> removalRegister_;
    Ref<AvatarComponent> avatar_;
    Ref<AvatarData> data_;
};

}  // namespace kelo

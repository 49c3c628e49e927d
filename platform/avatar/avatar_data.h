#pragma once
// The avatar data record: the built avatar on the avatar's scene object. Avatar events pass it
// to their handlers.

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/animator.h"
#include "platform/avatar/assets.h"
#include "platform/avatar/dna.h"
#include "platform/avatar/instances.h"
#include "platform/avatar/overlay_color.h"
#include "platform/avatar/skeleton.h"
#include "platform/component.h"

namespace kelo {

// What an avatar is made of: its race, the slots it wears (entries may be empty), its DNA
// blocks and the shared colours its overlays take.
// Its race and DNA blocks, which every rebuild reads, share its first cache line.
struct alignas(64) AvatarRecipe {
    AvatarRecipe() = default;
    // A deep copy: the copy has its own DNA blocks, slot array and colours.
    AvatarRecipe(const AvatarRecipe& other);
    AvatarRecipe& operator=(const AvatarRecipe&) = delete;

    std::shared_ptr<const Race> race;
    std::vector<std::shared_ptr<DnaBlock>> dna;
    std::vector<std::shared_ptr<SlotInstance>> slots;
    std::vector<OverlayColor> sharedColors;

    // The first DNA block of type T, or null.
    // A final T (the humanoid block) is told by the block's exact type.
    template <class T>
    T* dnaBlock() const {
        for (const auto& block : dna) {
            if constexpr (std::is_final_v<T>) {
                if (const DnaBlock* b = block.get(); b && typeid(*b) == typeid(T)) return static_cast<T*>(block.get());
            } else if (auto* match = dynamic_cast<T*>(block.get())) {
                return match;
            }
        }
        return nullptr;
    }
};

// Cache-line aligned: what a rebuild reads and writes (the recipes, the skeleton and the three
// measures) fills the line after the component's own.
class alignas(64) AvatarData final : public Component {
    KELO_COMPONENT(AvatarData)
public:
    AvatarData() = default;
    // A copy (an avatar template copied with its bones) has its own recipe, and its skeleton
    // points at the copied bones.
    AvatarData(const AvatarData& other);

    std::shared_ptr<AvatarRecipe> recipe;
    // When set, used in place of the recipe (crowd members dressed from a random set).
    std::shared_ptr<AvatarRecipe> overrideRecipe;
    std::shared_ptr<Skeleton> skeleton;
    float characterHeight = 2.0f;  // metres, written by the DNA converter
    float characterRadius = 0.25f;  // metres
    float characterMass = 50.0f;  // kilograms
    Ref<Animator> animator;

    // The override recipe if there is one, else the recipe; may be null.
    AvatarRecipe* activeRecipe() const { return overrideRecipe ? overrideRecipe.get() : recipe.get(); }
    // The humanoid DNA of the active recipe; throws MissingObjectError when there is none.
    HumanoidDna& humanoidDna() const;
};

}  // namespace kelo

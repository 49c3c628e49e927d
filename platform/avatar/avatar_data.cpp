/*
 * Copies avatar recipes and data records deeply enough for the copy to be reshaped on its own, and
 * finds humanoid DNA in whichever recipe is active.
 */
#include "platform/avatar/avatar_data.h"

#include "platform/avatar/package_errors.h"

namespace kelo {

// The slot array is new, but its entries still point at the same slot instances, and the race is
// shared.
AvatarRecipe::AvatarRecipe(const AvatarRecipe& other)
    : race(other.race), slots(other.slots), sharedColors(other.sharedColors) {
    // A null block is copied as null, so block positions match the source.
    for (const auto& block : other.dna) dna.push_back(block ? block->copyShared() : nullptr);
}

AvatarData::AvatarData(const AvatarData& other)
    : Component(other),
      recipe(other.recipe ? std::make_shared<AvatarRecipe>(*other.recipe) : nullptr),
      overrideRecipe(other.overrideRecipe ? std::make_shared<AvatarRecipe>(*other.overrideRecipe) : nullptr),
      skeleton(other.skeleton ? makeHeapShared<Skeleton>(*other.skeleton) : nullptr),
      characterHeight(other.characterHeight),
      characterRadius(other.characterRadius),
      characterMass(other.characterMass),
      animator(other.animator) {}

HumanoidDna& AvatarData::humanoidDna() const {
    AvatarRecipe* r = activeRecipe();
    HumanoidDna* dna = r ? r->dnaBlock<HumanoidDna>() : nullptr;
    if (!dna) throw MissingObjectError("The avatar has no humanoid DNA.");
    return *dna;
}

}  // namespace kelo

#pragma once
// The asset context: the scene component through which avatars find their assets.
//
// The package holds one current context, process-wide; the game's context makes itself
// current before its first frame, and nothing resets it when its object goes away (a
// destroyed context reads as none). Every operation is overridable, and an operation that
// uses another one calls it through the override.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animator.h"
#include "platform/avatar/asset_index.h"
#include "platform/avatar/instances.h"
#include "platform/component.h"

namespace kelo {

class AssetContext : public Component {
public:
    // The current context, or null when none was made current or it has been destroyed.
    static AssetContext* current();
    static void setCurrent(AssetContext* context);

    // Has the asset index rebuild its tables.
    virtual void ValidateDictionaries() = 0;

    // The race of that name, or none.
    virtual std::shared_ptr<const Race> HasRace(std::string_view raceName) = 0;
    virtual std::shared_ptr<const Race> HasRace(NameHash raceHash) = 0;
    virtual void EnsureRaceKey(std::string_view raceName) = 0;
    virtual std::shared_ptr<const Race> GetRace(std::string_view raceName) = 0;
    virtual std::shared_ptr<const Race> GetRace(NameHash raceHash) = 0;
    virtual std::shared_ptr<const Race> GetRaceWithUpdate(NameHash raceHash, bool allowUpdate) = 0;
    virtual std::vector<std::shared_ptr<const Race>> GetAllRaces() = 0;
    virtual std::vector<std::shared_ptr<const Race>> GetAllRacesBase() = 0;
    virtual void AddRace(std::shared_ptr<const Race> race) = 0;

    // A new slot instance from the slot asset of that name or hash; throws
    // ResourceNotFoundError when there is none.
    virtual std::shared_ptr<SlotInstance> InstantiateSlot(std::string_view slotName) = 0;
    virtual std::shared_ptr<SlotInstance> InstantiateSlot(NameHash slotHash) = 0;
    virtual std::shared_ptr<SlotInstance> InstantiateSlot(std::string_view slotName, std::shared_ptr<OverlayList> overlays) = 0;
    virtual std::shared_ptr<SlotInstance> InstantiateSlot(NameHash slotHash, std::shared_ptr<OverlayList> overlays) = 0;
    virtual bool HasSlot(std::string_view slotName) = 0;
    virtual bool HasSlot(NameHash slotHash) = 0;
    virtual void AddSlotAsset(std::shared_ptr<const SlotAsset> slot) = 0;

    virtual bool HasOverlay(std::string_view overlayName) = 0;
    virtual bool HasOverlay(NameHash overlayHash) = 0;
    // A new overlay instance; throws ResourceNotFoundError when there is no such asset.
    virtual std::shared_ptr<OverlayInstance> InstantiateOverlay(std::string_view overlayName) = 0;
    virtual std::shared_ptr<OverlayInstance> InstantiateOverlay(NameHash overlayHash) = 0;
    virtual std::shared_ptr<OverlayInstance> InstantiateOverlay(std::string_view overlayName, Color color) = 0;
    virtual std::shared_ptr<OverlayInstance> InstantiateOverlay(NameHash overlayHash, Color color) = 0;
    virtual void AddOverlayAsset(std::shared_ptr<const OverlayAsset> overlay) = 0;

    virtual std::vector<std::shared_ptr<const DnaAsset>> GetAllDNA() = 0;
    virtual std::shared_ptr<const DnaAsset> GetDNA(std::string_view dnaName) = 0;
    virtual AnimatorControllerRef GetAnimatorController(std::string_view name) = 0;
    virtual std::vector<AnimatorControllerRef> GetAllAnimatorControllers() = 0;

    virtual void AddRecipe(std::shared_ptr<const TextRecipe> recipe) = 0;
    virtual bool HasRecipe(std::string_view name) = 0;
    virtual bool CheckRecipeAvailability(std::string_view recipeName) = 0;
    // The wardrobe recipe of that name, else the wardrobe collection of that name, else none.
    virtual std::shared_ptr<const TextRecipe> GetRecipe(std::string_view fileName, bool dynamicallyAdd) = 0;
    virtual std::shared_ptr<const TextRecipe> GetBaseRecipe(std::string_view fileName, bool dynamicallyAdd) = 0;
    virtual std::string GetCharacterRecipe(std::string_view fileName) = 0;
    virtual std::vector<std::string> GetRecipeFiles() = 0;
    virtual RecipesBySlot GetRecipes(std::string_view raceName) = 0;
    virtual std::vector<std::string> GetRecipeNamesForRaceSlot(std::string_view raceName, std::string_view slot) = 0;
    virtual std::vector<std::shared_ptr<const TextRecipe>> GetRecipesForRaceSlot(std::string_view raceName,
                                                                              std::string_view slot) = 0;
};

// Makes slot instances by asset name.
class SlotLibrary {
public:
    virtual ~SlotLibrary() = default;
    // A new slot with its own empty overlay list.
    virtual std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName) = 0;
    // A new slot that refers to the given overlay list (shared, not copied).
    virtual std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName, std::shared_ptr<OverlayList> overlays) = 0;
};

// Makes overlay instances by asset name.
class OverlayLibrary {
public:
    virtual ~OverlayLibrary() = default;
    virtual std::shared_ptr<OverlayInstance> instantiateOverlay(std::string_view overlayName, Color initialColor) = 0;
};

// Both libraries as a view over an asset context's InstantiateSlot and InstantiateOverlay.
// Throws MissingReferenceError once the context is gone.
class ContextLibraries final : public SlotLibrary, public OverlayLibrary {
public:
    explicit ContextLibraries(AssetContext& context) : context_(context) {}
    std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName) override {
        return context_->InstantiateSlot(slotName);
    }
    std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName, std::shared_ptr<OverlayList> overlays) override {
        return context_->InstantiateSlot(slotName, std::move(overlays));
    }
    std::shared_ptr<OverlayInstance> instantiateOverlay(std::string_view overlayName, Color initialColor) override {
        return context_->InstantiateOverlay(overlayName, initialColor);
    }

private:
    Ref<AssetContext> context_;
};

// Both libraries through the current context when there is one, else straight from the asset
// index. Unknown names throw ResourceNotFoundError.
class PackageLibraries final : public SlotLibrary, public OverlayLibrary {
public:
    std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName) override;
    std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName, std::shared_ptr<OverlayList> overlays) override;
    std::shared_ptr<OverlayInstance> instantiateOverlay(std::string_view overlayName, Color initialColor) override;
};

// Lookups the avatar component makes: through the current context when there is one, else
// straight in the asset index.
std::shared_ptr<const Race> findRace(std::string_view raceName);
std::shared_ptr<const TextRecipe> findRecipe(std::string_view recipeName);
std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName);
std::shared_ptr<OverlayInstance> instantiateOverlay(std::string_view overlayName);

}  // namespace kelo

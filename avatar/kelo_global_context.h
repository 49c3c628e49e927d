#pragma once
// The game's asset context: every lookup, listing and registration goes to the package's asset
// index. It adds slot and overlay creation with a not-found error and refuses race lookups by
// hash.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/avatar/asset_context.h"

namespace kelo {

class KeloGlobalContext : public AssetContext {
    KELO_COMPONENT(KeloGlobalContext)
public:
    void ValidateDictionaries() override;
    std::shared_ptr<const Race> HasRace(std::string_view raceName) override;
    // Not supported: throws NotImplementedError without a message.
    std::shared_ptr<const Race> HasRace(NameHash raceHash) override;
    void EnsureRaceKey(std::string_view raceName) override;
    std::shared_ptr<const Race> GetRace(std::string_view raceName) override;
    // Not supported: throws NotImplementedError("GetRace(int nameHash)").
    std::shared_ptr<const Race> GetRace(NameHash raceHash) override;
    // Not supported: throws NotImplementedError("KeloGlobalContext.GetRaceWithUpdate").
    std::shared_ptr<const Race> GetRaceWithUpdate(NameHash raceHash, bool allowUpdate) override;
    std::vector<std::shared_ptr<const Race>> GetAllRaces() override;
    std::vector<std::shared_ptr<const Race>> GetAllRacesBase() override;
    void AddRace(std::shared_ptr<const Race> race) override;

    // Throws ResourceNotFoundError("KeloGlobalContext: Unable to find SlotDataAsset: " + name or
    // hash in decimal) when the index holds no such slot.
    std::shared_ptr<SlotInstance> InstantiateSlot(std::string_view slotName) override;
    std::shared_ptr<SlotInstance> InstantiateSlot(NameHash slotHash) override;
    std::shared_ptr<SlotInstance> InstantiateSlot(std::string_view slotName, std::shared_ptr<OverlayList> overlays) override;
    std::shared_ptr<SlotInstance> InstantiateSlot(NameHash slotHash, std::shared_ptr<OverlayList> overlays) override;
    bool HasSlot(std::string_view slotName) override;
    bool HasSlot(NameHash slotHash) override;
    void AddSlotAsset(std::shared_ptr<const SlotAsset> slot) override;

    bool HasOverlay(std::string_view overlayName) override;
    bool HasOverlay(NameHash overlayHash) override;
    // Throws ResourceNotFoundError("KeloGlobalContext: Unable to find OverlayDataAsset: " + name
    // or hash in decimal).
    std::shared_ptr<OverlayInstance> InstantiateOverlay(std::string_view overlayName) override;
    std::shared_ptr<OverlayInstance> InstantiateOverlay(NameHash overlayHash) override;
    std::shared_ptr<OverlayInstance> InstantiateOverlay(std::string_view overlayName, Color color) override;
    std::shared_ptr<OverlayInstance> InstantiateOverlay(NameHash overlayHash, Color color) override;
    void AddOverlayAsset(std::shared_ptr<const OverlayAsset> overlay) override;

    std::vector<std::shared_ptr<const DnaAsset>> GetAllDNA() override;
    std::shared_ptr<const DnaAsset> GetDNA(std::string_view dnaName) override;
    AnimatorControllerRef GetAnimatorController(std::string_view name) override;
    std::vector<AnimatorControllerRef> GetAllAnimatorControllers() override;

    void AddRecipe(std::shared_ptr<const TextRecipe> recipe) override;
    bool HasRecipe(std::string_view name) override;
    bool CheckRecipeAvailability(std::string_view recipeName) override;
    std::shared_ptr<const TextRecipe> GetRecipe(std::string_view fileName, bool dynamicallyAdd) override;
    std::shared_ptr<const TextRecipe> GetBaseRecipe(std::string_view fileName, bool dynamicallyAdd) override;
    // Always the empty string.
    std::string GetCharacterRecipe(std::string_view fileName) override;
    // Always a new empty list.
    std::vector<std::string> GetRecipeFiles() override;
    RecipesBySlot GetRecipes(std::string_view raceName) override;
    std::vector<std::string> GetRecipeNamesForRaceSlot(std::string_view raceName, std::string_view slot) override;
    std::vector<std::shared_ptr<const TextRecipe>> GetRecipesForRaceSlot(std::string_view raceName,
                                                                      std::string_view slot) override;

protected:
    // Makes this context the current one.
    void onStart() override;
};

// The kind of piece a LOD conversion replaces.
enum class ConversionGroup : int32_t { SlotData = 0, OverlayData = 1, RaceData = 2 };

// Which piece replaces which at one level of detail.
struct KeloLODConversionEntry {
    std::string SourcePieceName;
    std::string DestinationPieceName;
    int32_t LODLevel = 0;
    int32_t groupInt = 0;  // a ConversionGroup

    ConversionGroup group() const { return ConversionGroup(groupInt); }
    void group(ConversionGroup value) { groupInt = int32_t(value); }
};

// A data asset listing LOD replacements; a new set has no conversions.
struct KeloLODConversionSet {
    std::vector<KeloLODConversionEntry> Conversions;
};

}  // namespace kelo

/*
 * Answers the asset questions of the avatar system by passing them to the shared AssetIndex, and
 * holds no asset tables of its own. Lookups pick the asset kind through a template argument and
 * the asset by name or hash. The Instantiate methods fetch an asset, throw if there is none, and
 * wrap it in a new instance; their longer overloads build on the shorter ones and then set
 * overlays or colour. The Add methods file an asset under the name it carries, and recipes are
 * sorted by their dynamic type first, which decides the lookups that can find them.
 */
#include "avatar/kelo_global_context.h"

#include "platform/avatar/package_errors.h"

namespace kelo {

namespace {
AssetIndex& index() { return AssetIndex::instance(); }
}  // namespace

// The methods below reach the index directly, so they do not depend on this having run; it matters
// to code that asks AssetContext for the current context.
void KeloGlobalContext::onStart() { AssetContext::setCurrent(this); }

// Nothing is checked here: the call has the index rebuild itself.
void KeloGlobalContext::ValidateDictionaries() { index().rebuild(); }

// The answer is the race itself, not a flag, which is why GetRace can simply forward here.
std::shared_ptr<const Race> KeloGlobalContext::HasRace(std::string_view raceName) { return index().get<Race>(raceName); }

std::shared_ptr<const Race> KeloGlobalContext::HasRace(NameHash) { throw NotImplementedError(); }

void KeloGlobalContext::EnsureRaceKey(std::string_view) {}

// Goes through the virtual HasRace, so a subclass that overrides the lookup by name changes both
// methods.
std::shared_ptr<const Race> KeloGlobalContext::GetRace(std::string_view raceName) { return HasRace(raceName); }

std::shared_ptr<const Race> KeloGlobalContext::GetRace(NameHash) { throw NotImplementedError("GetRace(int nameHash)"); }

std::shared_ptr<const Race> KeloGlobalContext::GetRaceWithUpdate(NameHash, bool) {
    throw NotImplementedError("KeloGlobalContext.GetRaceWithUpdate");
}

std::vector<std::shared_ptr<const Race>> KeloGlobalContext::GetAllRaces() { return index().all<Race>(); }

std::vector<std::shared_ptr<const Race>> KeloGlobalContext::GetAllRacesBase() { return GetAllRaces(); }

void KeloGlobalContext::AddRace(std::shared_ptr<const Race> race) {
    // The name is copied before the pointer is moved into the call below, where race may already
    // be empty when the name is needed. The race must not be null, as it is dereferenced here. The
    // other Add methods follow the same order and the same rule.
    const std::string name = race->raceName;
    index().add<Race>(std::move(race), name, "", false);
}

// Each call makes a separate SlotInstance, so two calls with one name give two instances built
// from the same asset.
std::shared_ptr<SlotInstance> KeloGlobalContext::InstantiateSlot(std::string_view slotName) {
    auto asset = index().get<SlotAsset>(slotName);
    if (!asset) throw ResourceNotFoundError("KeloGlobalContext: Unable to find SlotDataAsset: " + std::string(slotName));
    return std::make_shared<SlotInstance>(asset);
}

std::shared_ptr<SlotInstance> KeloGlobalContext::InstantiateSlot(NameHash slotHash) {
    auto asset = index().get<SlotAsset>(slotHash);
    // Only the number can be reported, since no name is known on this path.
    if (!asset) throw ResourceNotFoundError("KeloGlobalContext: Unable to find SlotDataAsset: " + std::to_string(slotHash));
    return std::make_shared<SlotInstance>(asset);
}

namespace {
// A slot always has an overlay list; a null one is refused before any slot is made.
void requireOverlayList(const std::shared_ptr<OverlayList>& overlays) {
    if (!overlays) throw MissingReferenceError("KeloGlobalContext: InstantiateSlot needs an overlay list, not null.");
}
}  // namespace

std::shared_ptr<SlotInstance> KeloGlobalContext::InstantiateSlot(std::string_view slotName, std::shared_ptr<OverlayList> overlays) {
    // Checked ahead of the lookup, so a null list together with an unknown slot name gives
    // MissingReferenceError, not ResourceNotFoundError.
    requireOverlayList(overlays);
    auto slot = InstantiateSlot(slotName);
    slot->setOverlayList(std::move(overlays));
    return slot;
}

std::shared_ptr<SlotInstance> KeloGlobalContext::InstantiateSlot(NameHash slotHash, std::shared_ptr<OverlayList> overlays) {
    requireOverlayList(overlays);
    auto slot = InstantiateSlot(slotHash);
    slot->setOverlayList(std::move(overlays));
    return slot;
}

bool KeloGlobalContext::HasSlot(std::string_view slotName) { return index().has<SlotAsset>(slotName); }

bool KeloGlobalContext::HasSlot(NameHash slotHash) { return index().has<SlotAsset>(slotHash); }

void KeloGlobalContext::AddSlotAsset(std::shared_ptr<const SlotAsset> slot) {
    const std::string name = slot->slotName;
    index().add<SlotAsset>(std::move(slot), name, "", false);
}

bool KeloGlobalContext::HasOverlay(std::string_view overlayName) { return index().has<OverlayAsset>(overlayName); }

bool KeloGlobalContext::HasOverlay(NameHash overlayHash) { return index().has<OverlayAsset>(overlayHash); }

std::shared_ptr<OverlayInstance> KeloGlobalContext::InstantiateOverlay(std::string_view overlayName) {
    auto asset = index().get<OverlayAsset>(overlayName);
    if (!asset)
        throw ResourceNotFoundError("KeloGlobalContext: Unable to find OverlayDataAsset: " + std::string(overlayName));
    return std::make_shared<OverlayInstance>(asset);
}

std::shared_ptr<OverlayInstance> KeloGlobalContext::InstantiateOverlay(NameHash overlayHash) {
    auto asset = index().get<OverlayAsset>(overlayHash);
    if (!asset)
        throw ResourceNotFoundError("KeloGlobalContext: Unable to find OverlayDataAsset: " + std::to_string(overlayHash));
    return std::make_shared<OverlayInstance>(asset);
}

std::shared_ptr<OverlayInstance> KeloGlobalContext::InstantiateOverlay(std::string_view overlayName, Color color) {
    // The one-argument overload does the lookup and throws for an unknown name, so the colour is
    // only ever set on a fresh, valid instance.
    auto overlay = InstantiateOverlay(overlayName);
    overlay->colorData.setColor(color);
    return overlay;
}

std::shared_ptr<OverlayInstance> KeloGlobalContext::InstantiateOverlay(NameHash overlayHash, Color color) {
    auto overlay = InstantiateOverlay(overlayHash);
    overlay->colorData.setColor(color);
    return overlay;
}

void KeloGlobalContext::AddOverlayAsset(std::shared_ptr<const OverlayAsset> overlay) {
    const std::string name = overlay->overlayName;
    index().add<OverlayAsset>(std::move(overlay), name, "", false);
}

std::vector<std::shared_ptr<const DnaAsset>> KeloGlobalContext::GetAllDNA() { return index().all<DnaAsset>(); }

std::shared_ptr<const DnaAsset> KeloGlobalContext::GetDNA(std::string_view dnaName) { return index().get<DnaAsset>(dnaName); }

AnimatorControllerRef KeloGlobalContext::GetAnimatorController(std::string_view name) {
    return index().get<AnimatorController>(name);
}

std::vector<AnimatorControllerRef> KeloGlobalContext::GetAllAnimatorControllers() { return index().all<AnimatorController>(); }

void KeloGlobalContext::AddRecipe(std::shared_ptr<const TextRecipe> recipe) {
    // Filed by its own kind, so that the recipe lookups, which ask for wardrobe recipes and
    // collections, find what was added.
    const std::string name = recipe->name;
    // A failed cast gives null and falls through to the next kind, so a recipe is filed under
    // exactly one type. A WardrobeCollection, for example, fails this cast, passes the next, and
    // is then found by HasRecipe but not by CheckRecipeAvailability.
    if (auto wardrobe = std::dynamic_pointer_cast<const WardrobeRecipe>(recipe)) {
        index().add<WardrobeRecipe>(std::move(wardrobe), name, "", false);
    } else if (auto collection = std::dynamic_pointer_cast<const WardrobeCollection>(recipe)) {
        index().add<WardrobeCollection>(std::move(collection), name, "", false);
    } else {
        // HasRecipe and GetRecipe do not ask for this type.
        index().add<TextRecipe>(std::move(recipe), name, "", false);
    }
}

bool KeloGlobalContext::HasRecipe(std::string_view name) {
    return index().has<WardrobeRecipe>(name) || index().has<WardrobeCollection>(name);
}

// Narrower than HasRecipe: the name of a collection alone does not count.
bool KeloGlobalContext::CheckRecipeAvailability(std::string_view recipeName) { return index().has<WardrobeRecipe>(recipeName); }

std::shared_ptr<const TextRecipe> KeloGlobalContext::GetRecipe(std::string_view fileName, bool) {
    // Wardrobe recipes come first, so when a recipe and a collection share a name the recipe is
    // returned. The unnamed flag has no effect.
    if (auto recipe = index().get<WardrobeRecipe>(fileName)) return recipe;
    return index().get<WardrobeCollection>(fileName);
}

// The flag is passed on but GetRecipe ignores it, so both methods give the same answer.
std::shared_ptr<const TextRecipe> KeloGlobalContext::GetBaseRecipe(std::string_view fileName, bool dynamicallyAdd) {
    return GetRecipe(fileName, dynamicallyAdd);
}

std::string KeloGlobalContext::GetCharacterRecipe(std::string_view) { return std::string(); }

std::vector<std::string> KeloGlobalContext::GetRecipeFiles() { return {}; }

// This and the two race-and-slot lookups below leave all matching to the index; race and slot
// names are not checked here.
RecipesBySlot KeloGlobalContext::GetRecipes(std::string_view raceName) { return index().recipesForRace(raceName); }

std::vector<std::string> KeloGlobalContext::GetRecipeNamesForRaceSlot(std::string_view raceName, std::string_view slot) {
    return index().recipeNamesForRaceSlot(raceName, slot);
}

std::vector<std::shared_ptr<const TextRecipe>> KeloGlobalContext::GetRecipesForRaceSlot(std::string_view raceName,
                                                                                      std::string_view slot) {
    return index().recipesForRaceSlot(raceName, slot);
}

}  // namespace kelo

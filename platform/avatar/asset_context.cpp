/*
 * Finds races and recipes and creates slot and overlay instances by name. Each request goes to the
 * current AssetContext when one is set and otherwise falls back to the global AssetIndex. In that
 * fallback, a missing slot or overlay throws ResourceNotFoundError, whereas the find functions
 * hand back whatever the index returns. The PackageLibraries methods build on the same free
 * functions and add overlays or a colour.
 */
#include "platform/avatar/asset_context.h"

#include "platform/avatar/package_errors.h"

namespace kelo {

namespace {
Ref<AssetContext>& currentContext() {
    static Ref<AssetContext> context;
    return context;
}
}  // namespace

AssetContext* AssetContext::current() { return currentContext().get(); }

// Passing null leaves no current context, which sends later lookups to the index.
void AssetContext::setCurrent(AssetContext* context) { currentContext() = Ref<AssetContext>(context); }

std::shared_ptr<const Race> findRace(std::string_view raceName) {
    if (AssetContext* context = AssetContext::current()) return context->GetRace(raceName);
    return AssetIndex::instance().get<Race>(raceName);
}

std::shared_ptr<const TextRecipe> findRecipe(std::string_view recipeName) {
    if (AssetContext* context = AssetContext::current()) return context->GetRecipe(recipeName, false);
    const AssetIndex& index = AssetIndex::instance();
    // A wardrobe recipe takes precedence over a collection of the same name, which is looked up
    // only when no recipe is found.
    if (auto recipe = index.get<WardrobeRecipe>(recipeName)) return recipe;
    return index.get<WardrobeCollection>(recipeName);
}

std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName) {
    if (AssetContext* context = AssetContext::current()) return context->InstantiateSlot(slotName);
    auto asset = AssetIndex::instance().get<SlotAsset>(slotName);
    if (!asset) throw ResourceNotFoundError("Unable to find SlotDataAsset: " + std::string(slotName));
    return std::make_shared<SlotInstance>(asset);
}

std::shared_ptr<OverlayInstance> instantiateOverlay(std::string_view overlayName) {
    if (AssetContext* context = AssetContext::current()) return context->InstantiateOverlay(overlayName);
    auto asset = AssetIndex::instance().get<OverlayAsset>(overlayName);
    if (!asset) throw ResourceNotFoundError("Unable to find OverlayDataAsset: " + std::string(overlayName));
    return std::make_shared<OverlayInstance>(asset);
}

std::shared_ptr<SlotInstance> PackageLibraries::instantiateSlot(std::string_view slotName) {
    // The kelo:: qualifier is essential: the bare name would find this member first and call
    // itself without end.
    return kelo::instantiateSlot(slotName);
}

std::shared_ptr<SlotInstance> PackageLibraries::instantiateSlot(std::string_view slotName,
                                                                std::shared_ptr<OverlayList> overlays) {
    if (AssetContext* context = AssetContext::current()) return context->InstantiateSlot(slotName, std::move(overlays));
    auto slot = kelo::instantiateSlot(slotName);
    slot->setOverlayList(std::move(overlays));
    return slot;
}

std::shared_ptr<OverlayInstance> PackageLibraries::instantiateOverlay(std::string_view overlayName, Color initialColor) {
    if (AssetContext* context = AssetContext::current()) return context->InstantiateOverlay(overlayName, initialColor);
    auto overlay = kelo::instantiateOverlay(overlayName);
    // The colour is applied after creation because the free function takes only a name; a current
    // context receives it directly in its own call.
    overlay->colorData.setColor(initialColor);
    return overlay;
}

}  // namespace kelo

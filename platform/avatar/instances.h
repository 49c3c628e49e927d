#pragma once
// Slot and overlay instances: the pieces of one avatar's recipe, made from slot and overlay
// assets.

#include <memory>
#include <vector>

#include "platform/avatar/assets.h"
#include "platform/avatar/overlay_color.h"
#include "platform/object.h"

namespace kelo {

// An overlay as one avatar wears it: the asset and the avatar's own colours for it.
struct OverlayInstance {
    // Refers to the asset; the colour data starts with the asset's channel count and its main
    // colour.
    explicit OverlayInstance(std::shared_ptr<const OverlayAsset> overlayAsset);

    std::shared_ptr<const OverlayAsset> asset;
    OverlayColor colorData;
};

// A slot's overlays. Slots may share one list: an overlay added through either shows in both.
using OverlayList = std::vector<std::shared_ptr<OverlayInstance>>;

// A slot as one avatar wears it.
struct SlotInstance {
    // Refers to the asset, takes its overlay scale and starts with an empty overlay list of
    // its own.
    explicit SlotInstance(std::shared_ptr<const SlotAsset> slotAsset);

    void addOverlay(std::shared_ptr<OverlayInstance> overlay) { overlays->push_back(std::move(overlay)); }
    // Uses the given list object from now on (shared, not copied). A null list is refused
    // (MissingReferenceError) and the slot keeps its list.
    void setOverlayList(std::shared_ptr<OverlayList> list) {
        if (!list) throw MissingReferenceError("A slot's overlay list cannot be null.");
        overlays = std::move(list);
    }

    std::shared_ptr<const SlotAsset> asset;
    float overlayScale = 1.0f;
    std::shared_ptr<OverlayList> overlays;
};

}  // namespace kelo

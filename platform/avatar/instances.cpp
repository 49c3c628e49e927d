/*
 * Builds an avatar's overlay and slot instances from assets, with defaults for null ones.
 */
#include "platform/avatar/instances.h"

namespace kelo {

// asset is declared before colorData, so it is already filled when colorData reads it.
OverlayInstance::OverlayInstance(std::shared_ptr<const OverlayAsset> overlayAsset)
    : asset(std::move(overlayAsset)), colorData(asset ? asset->overlayName : std::string(), asset ? asset->channelCount : 1) {
    if (asset) colorData.setColor(asset->color);
}

SlotInstance::SlotInstance(std::shared_ptr<const SlotAsset> slotAsset)
    : asset(std::move(slotAsset)),
      overlayScale(asset ? asset->overlayScale : 1.0f),
      overlays(std::make_shared<OverlayList>()) {}

}  // namespace kelo

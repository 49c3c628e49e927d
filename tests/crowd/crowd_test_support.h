#pragma once
// Fixtures of the crowd tests: a random source that plays back chosen draws, and slot and
// overlay libraries that make instances of any name.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crowd/kelo_crowd_random_set.h"
#include "platform/avatar/package_errors.h"

namespace kelo::testing {

// Plays back scripted draws: range(n) returns the next scripted index (0 when none is left),
// range(lo, hi) the next scripted fraction of the way from lo to hi (0 when none is left). Every
// call is noted, so tests can check the order and the bounds of the draws.
class ScriptedRandom final : public RandomSource {
public:
    std::deque<int> indices;
    std::deque<float> fractions;
    std::vector<std::string> calls;  // "index 3" (n = 3) or "float 0.05..0.25"

    int range(int n) override {
        calls.push_back("index " + std::to_string(n));
        int i = 0;
        if (!indices.empty()) {
            i = indices.front();
            indices.pop_front();
        }
        EXPECT_LT(i, n) << "scripted index outside the choices";
        return i;
    }
    float range(float lo, float hi) override {
        calls.push_back("float " + trimmed(lo) + ".." + trimmed(hi));
        float t = 0;
        if (!fractions.empty()) {
            t = fractions.front();
            fractions.pop_front();
        }
        return lo + (hi - lo) * t;
    }

private:
    static std::string trimmed(float v) {
        std::string s = std::to_string(v);
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }
};

// Makes slots and overlays of any name, except names beginning with "Missing", which it does
// not know. Overlays have three channels, or one when their name begins with "Plain".
class AnyNameLibraries final : public SlotLibrary, public OverlayLibrary {
public:
    std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName) override {
        if (slotName.starts_with("Missing")) throw ResourceNotFoundError("no slot " + std::string(slotName));
        auto asset = std::make_shared<SlotAsset>();
        asset->name = asset->slotName = slotName;
        return std::make_shared<SlotInstance>(asset);
    }
    std::shared_ptr<SlotInstance> instantiateSlot(std::string_view slotName, std::shared_ptr<OverlayList> overlays) override {
        auto slot = instantiateSlot(slotName);
        slot->setOverlayList(std::move(overlays));
        return slot;
    }
    std::shared_ptr<OverlayInstance> instantiateOverlay(std::string_view overlayName, Color initialColor) override {
        if (overlayName.starts_with("Missing")) throw ResourceNotFoundError("no overlay " + std::string(overlayName));
        auto asset = std::make_shared<OverlayAsset>();
        asset->name = asset->overlayName = overlayName;
        asset->channelCount = overlayName.starts_with("Plain") ? 1 : 3;
        auto overlay = std::make_shared<OverlayInstance>(asset);
        overlay->colorData.setColor(initialColor);
        return overlay;
    }
};

// Set-building shorthands.
inline CrowdOverlayData overlayOf(std::string id, OverlayType type = OverlayType::Texture) {
    CrowdOverlayData o;
    o.overlayID = std::move(id);
    o.overlayType = type;
    return o;
}

inline CrowdSlotData slotOf(std::string id, std::vector<CrowdOverlayData> overlays = {}) {
    CrowdSlotData s;
    s.slotID = std::move(id);
    for (CrowdOverlayData& o : overlays) s.overlayElements.push_back({{std::move(o)}});
    return s;
}

inline CrowdSlotElement elementOf(std::vector<CrowdSlotData> slots, std::string requirement = {}, std::string condition = {}) {
    CrowdSlotElement e;
    e.possibleSlots = std::move(slots);
    e.requirement = std::move(requirement);
    e.condition = std::move(condition);
    return e;
}

// The slot names of a recipe, "-" for an empty entry.
inline std::vector<std::string> slotNames(const AvatarRecipe& recipe) {
    std::vector<std::string> names;
    for (const auto& slot : recipe.slots) names.push_back(slot ? slot->asset->slotName : "-");
    return names;
}

}  // namespace kelo::testing

/*
 * Dresses one crowd member: works through a set's slot elements in order, draws a slot and its
 * overlays for each, colours the overlays and puts the finished slots into the recipe. Order
 * matters, because an element can depend on IDs placed before it or share an earlier slot's
 * overlays. The set is written to as well, since a picked overlay entry without a type gets one. A
 * seeded source repeats a look only while the draws keep their order and number.
 */
#include "crowd/kelo_crowd_random_set.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/scene.h"

namespace kelo {

void CrowdOverlayData::UpdateVersion() {
    if (overlayType != OverlayType::Unknown) return;
    if (useSkinColor)
        overlayType = OverlayType::Skin;
    else if (useHairColor)
        overlayType = OverlayType::Hair;
    else if (approximatelyEqual(minRGB, maxRGB))
        overlayType = approximatelyEqual(minRGB, Color::white()) ? OverlayType::Texture : OverlayType::Color;
    else
        overlayType = OverlayType::Random;
}

Color channelRuleColor(Color working, Color minRGB, ChannelUse use) {
    if (use == ChannelUse::None) return working;
    working.a *= minRGB.a;
    if (use == ChannelUse::InverseColor) {
        const Vector3 v(working.r, working.g, working.b);
        const float m = std::max(v.length(), 1.0f);
        // The 1.001 keeps the difference above zero for pure white, which would otherwise have no
        // direction to normalise. Red (1, 0, 0) becomes (0.001, 1.001, 1.001) and then about
        // (0.001, 0.707, 0.707), with m at 1.
        const Vector3 inverse = (Vector3(1.001f, 1.001f, 1.001f) - v).normalized() * m;
        working = Color(inverse.x, inverse.y, inverse.z, working.a);
    }
    return working;
}

namespace {

bool placed(const std::vector<std::string_view>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// True when the element's keyword condition lets it be used.
bool conditionHolds(std::string_view condition, const CrowdKeywords& keywords) {
    if (condition.empty()) return true;
    if (condition.front() == '!') return !keywords.contains(condition.substr(1));
    return keywords.contains(condition);
}

// Colours a new overlay by its type; returns the working colour.
Color colourOverlay(OverlayInstance& overlay, const CrowdOverlayData& entry, Color skinColor, Color hairColor,
                    Color shine, RandomSource& random) {
    OverlayColor& colors = overlay.colorData;
    const bool hasShineChannel = colors.channelAdditive.size() >= 3;
    Color working = Color::black();
    switch (entry.overlayType) {
        case OverlayType::Random: {
            // Both shine values are drawn even when the overlay has no third additive channel, so
            // the colours drawn after them do not depend on the overlay's channels.
            const float shineAlpha = random.range(0.05f, 0.25f);
            const float grey = random.range(0.1f, 0.3f);
            working.r = random.range(entry.minRGB.r, entry.maxRGB.r);
            working.g = random.range(entry.minRGB.g, entry.maxRGB.g);
            working.b = random.range(entry.minRGB.b, entry.maxRGB.b);
            working.a = random.range(entry.minRGB.a, entry.maxRGB.a);
            if (hasShineChannel) colors.setChannelAdditive(2, Color(grey, grey, grey, shineAlpha));
            break;
        }
        case OverlayType::Texture:
            working = Color::white();
            break;
        case OverlayType::Skin:
            working = skinColor;
            if (hasShineChannel) colors.setChannelAdditive(2, shine);
            break;
        case OverlayType::Hair: {
            const Color c = hairColor * entry.hairColorMultiplier;
            // Alpha is set to 1 after the multiplication, so hairColorMultiplier changes
            // brightness but not opacity; at its default of 0 the hair is black.
            working = Color(c.r, c.g, c.b, 1.0f);
            break;
        }
        default:
            // Apply runs UpdateVersion first, so Unknown has been replaced by now; what reaches
            // this from Apply is a number outside the enum.
            Log::error("Unknown RandomSet overlayType: " + std::to_string(int32_t(entry.overlayType)));
            [[fallthrough]];
        case OverlayType::Color:
            working = entry.minRGB;
            break;
    }
    colors.setColor(working);
    return working;
}

}  // namespace

void KeloCrowdRandomSet::Apply(AvatarData& keloData, KeloCrowdRandomSet& race, Color skinColor, Color HairColor,
                               Color Shine, const CrowdKeywords& Keywords, SlotLibrary& slotLibrary,
                               OverlayLibrary& overlayLibrary, RandomSource& random) {
    AvatarRecipe* recipe = keloData.activeRecipe();
    if (!recipe) throw ConfigurationError("Kelo Crowd: the avatar data has no recipe to dress.");
    std::vector<CrowdSlotElement>& elements = race.data.slotElements;

    // The slots are gathered apart and take the recipe's place only once every one was made, so
    // an unknown slot or overlay leaves the recipe as it was.
    std::vector<std::shared_ptr<SlotInstance>> slots(elements.size());
    std::vector<std::string_view> placedIds;  // views into the set, which outlives the call
    placedIds.reserve(elements.size() * 2);

    // slots[i] stays null for a skipped element, so positions in the recipe match those in the set
    // and overlayListSource can index slots directly.
    for (size_t i = 0; i < elements.size(); ++i) {
        CrowdSlotElement& element = elements[i];
        // Tested before any draw, so an element skipped here takes nothing from random.
        if (!element.requirement.empty() && !placed(placedIds, element.requirement)) continue;
        if (!conditionHolds(element.condition, Keywords)) continue;
        if (element.possibleSlots.empty()) continue;
        CrowdSlotData& slotData = element.possibleSlots[size_t(random.range(int(element.possibleSlots.size())))];
        // An empty ID takes its share of the draw: with "FemaleLongHair" and "" as the choices,
        // about half the members get no slot here.
        if (slotData.slotID.empty()) continue;
        placedIds.push_back(slotData.slotID);

        std::shared_ptr<SlotInstance> slot;
        if (slotData.useSharedOverlayList) {
            // For element 3, a source of 1 works if element 1 placed a slot; 3 itself or 5 is
            // refused, since those entries are not filled yet.
            const int32_t source = slotData.overlayListSource;
            // A source that is out of range, or an earlier element that placed no slot, has no
            // list to share: the slot gets its own.
            if (source >= 0 && size_t(source) < i && slots[size_t(source)])
                slot = slotLibrary.instantiateSlot(slotData.slotID, slots[size_t(source)]->overlays);
            else
                Log::error("Kelo Crowd: Invalid overlayListSource for " + slotData.slotID);
        }
        if (!slot) slot = slotLibrary.instantiateSlot(slotData.slotID);
        slots[i] = slot;

        for (CrowdOverlayElement& overlayElement : slotData.overlayElements) {
            if (overlayElement.possibleOverlays.empty()) continue;
            CrowdOverlayData& entry =
                overlayElement.possibleOverlays[size_t(random.range(int(overlayElement.possibleOverlays.size())))];
            if (entry.overlayID.empty()) continue;
            // Needed before colourOverlay, which switches on overlayType.
            entry.UpdateVersion();
            placedIds.push_back(entry.overlayID);
            std::shared_ptr<OverlayInstance> overlay = overlayLibrary.instantiateOverlay(entry.overlayID, Color::black());
            const Color working = colourOverlay(*overlay, entry, skinColor, HairColor, Shine, random);
            slot->addOverlay(overlay);
            // The rule starts from the colour just worked out, so a random colour is not drawn a
            // second time for the channel.
            if (entry.colorChannelUse != ChannelUse::None)
                overlay->colorData.setChannelMask(entry.colorChannel,
                                                  toColor32(channelRuleColor(working, entry.minRGB, entry.colorChannelUse)));
        }
    }
    // Only the recipe is held back to the end: overlay types already derived and numbers already
    // drawn are not undone when a library throws.
    recipe->slots = std::move(slots);
}

void KeloCrowdRandomSet::Apply(AvatarData& keloData, KeloCrowdRandomSet& race, Color skinColor, Color HairColor,
                               Color Shine, const CrowdKeywords& Keywords, AssetContext& context, RandomSource& random) {
    ContextLibraries libraries(context);
    Apply(keloData, race, skinColor, HairColor, Shine, Keywords, libraries, libraries, random);
}

}  // namespace kelo

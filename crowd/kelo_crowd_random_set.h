#pragma once
// Random crowd sets: for one race, how to dress a randomly generated crowd member.
//
// A set is an ordered list of slot elements. Each element offers alternative slots and one is
// picked uniformly; each slot offers overlay elements, each with alternative overlays, and one
// of each is picked uniformly and coloured by its type (a random colour within a range, a plain
// white texture, a fixed colour, the member's skin with its shine, or its hair). An element may
// require that an earlier pick of the same member placed a given slot or overlay, may depend on
// the member's keywords, and a slot may share the overlay list of an earlier slot.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/avatar/asset_context.h"
#include "platform/avatar/avatar_data.h"
#include "platform/avatar/crowd.h"
#include "platform/math.h"
#include "platform/random.h"

namespace kelo {

// How an overlay is coloured.
enum class OverlayType : int32_t { Unknown = 0, Random = 1, Texture = 2, Color = 3, Skin = 4, Hair = 5 };
// Whether and how the overlay colour is also written to one of its texture channels.
enum class ChannelUse : int32_t { None = 0, Color = 1, InverseColor = 2 };

struct CrowdOverlayData {
    std::string overlayID;  // overlay asset name; empty means no overlay
    Color maxRGB;           // upper bounds of a random colour
    Color minRGB;           // lower bounds of a random colour; also the fixed colour; its alpha scales channel colours
    bool useSkinColor = false;  // older form of the type Skin
    bool useHairColor = false;  // older form of the type Hair
    float hairColorMultiplier = 0;
    ChannelUse colorChannelUse = ChannelUse::None;
    int32_t colorChannel = 0;
    OverlayType overlayType = OverlayType::Unknown;

    // Derives overlayType from the older fields when it is Unknown: Skin, else Hair, else Texture
    // for equal bounds of opaque white, Color for other equal bounds, Random for different ones.
    // The type is written back, so it is derived at most once.
    void UpdateVersion();
};

struct CrowdOverlayElement {
    std::vector<CrowdOverlayData> possibleOverlays;  // one is picked
};

struct CrowdSlotData {
    std::string slotID;  // slot asset name; empty means no slot
    bool useSharedOverlayList = false;
    int32_t overlayListSource = 0;  // index of the earlier slot element whose overlay list is shared
    std::vector<CrowdOverlayElement> overlayElements;
};

struct CrowdSlotElement {
    std::string Info;  // editor note
    std::vector<CrowdSlotData> possibleSlots;  // one is picked
    // When not empty, the element is used only when this slot or overlay ID was placed earlier
    // for the same member.
    std::string requirement;
    // When not empty, the element is used only when the keywords hold it, or, written "!word",
    // only when they do not hold word.
    std::string condition;
};

struct CrowdRaceData {
    std::string raceID;  // the race the set is for
    std::vector<CrowdSlotElement> slotElements;  // processed in order
};

// A crowd set asset.
class KeloCrowdRandomSet final : public CrowdSet {
public:
    CrowdRaceData data;

    // Replaces the slot array of keloData's override recipe (else its recipe) with one entry per
    // slot element, filled as the set describes. Draws from `random` (the engine's source by
    // default). Logs "Kelo Crowd: Invalid overlayListSource for <slot>" for a shared list that
    // names no earlier slot, and "Unknown RandomSet overlayType: <n>" for an unknown type, and
    // goes on. Throws ConfigurationError when the data has no recipe, and passes on the
    // libraries' errors for unknown slots and overlays; the recipe is then left as it was.
    static void Apply(AvatarData& keloData, KeloCrowdRandomSet& race, Color skinColor, Color HairColor, Color Shine,
                      const CrowdKeywords& Keywords, SlotLibrary& slotLibrary, OverlayLibrary& overlayLibrary,
                      RandomSource& random = engineRandom());
    // The same, with the libraries of an asset context.
    static void Apply(AvatarData& keloData, KeloCrowdRandomSet& race, Color skinColor, Color HairColor, Color Shine,
                      const CrowdKeywords& Keywords, AssetContext& context, RandomSource& random = engineRandom());

    std::string_view raceId() const override { return data.raceID; }
    void dressMember(AvatarData& avatarData, const CrowdMemberLook& look, SlotLibrary& slots, OverlayLibrary& overlays,
                     RandomSource& random) override {
        Apply(avatarData, *this, look.skinColor, look.hairColor, look.shine, look.keywords, slots, overlays, random);
    }
};

// The colour a channel rule writes: the working colour with its alpha scaled by minRGB's alpha,
// and for InverseColor its red, green and blue turned to max(|v|, 1) × normalise(1.001 − v).
Color channelRuleColor(Color working, Color minRGB, ChannelUse use);

}  // namespace kelo

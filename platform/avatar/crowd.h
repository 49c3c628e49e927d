#pragma once
// Crowds: the generator that turns one avatar into a random crowd member.
//
// The package does not know how a game dresses its crowds. A game registers crowd sets (a set
// per race, each knowing how to fill an avatar's slots); the generator picks one, chooses the
// member's skin, hair and shine colours and keywords, lets the set dress the avatar and builds
// it.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/avatar/asset_context.h"
#include "platform/avatar/avatar_component.h"
#include "platform/avatar/avatar_data.h"
#include "platform/random.h"

namespace kelo {

// Keywords of one crowd member ("Beard", "Hat" ...); sets dress by them.
using CrowdKeywords = std::set<std::string, std::less<>>;

// What the generator chose for one member before its set dresses it.
struct CrowdMemberLook {
    Color skinColor = Color::white();
    Color hairColor = Color::white();
    Color shine = Color::clear();  // the skin's shine, an additive colour
    CrowdKeywords keywords;
};

// A game's description of how to dress crowd members of one race.
class CrowdSet {
public:
    virtual ~CrowdSet() = default;
    // The race name the set is for.
    virtual std::string_view raceId() const = 0;
    // Replaces the slots of the avatar data's active recipe (the override recipe, else the
    // recipe) with one member's slots and overlays. May draw from `random`.
    virtual void dressMember(AvatarData& data, const CrowdMemberLook& look, SlotLibrary& slots,
                             OverlayLibrary& overlays, RandomSource& random) = 0;
};

// Makes crowd members. Draws, in this order: the set (uniformly among those that fit), the
// skin and hair colours (uniformly from their lists), the shine's grey in [0.1, 0.3] and alpha
// in [0.05, 0.25], one draw per keyword (kept with probability keywordChance), then whatever the
// set draws, then every DNA value uniformly between minDna and maxDna.
class CrowdGenerator final : public Component {
    KELO_COMPONENT(CrowdGenerator)
public:
    std::vector<std::shared_ptr<CrowdSet>> randomSets;  // set in the scene
    // Skin and hair colours to choose from; when empty, the main colours of the index's "Skin"
    // and "Hair" colour tables, else white.
    std::vector<Color> skinColors;
    std::vector<Color> hairColors;
    std::vector<std::string> keywords;  // offered to every member
    float keywordChance = 0.5f;         // 0 to 1
    float minDna = 0.35f;
    float maxDna = 0.65f;

    // Dresses the avatar as a new crowd member of a set for `raceName` (any set when empty) and
    // builds it. Slots and overlays come from the current asset context, else the asset index.
    // Throws ConfigurationError when no set fits or the set's race is unknown, and passes on what
    // the set throws; either way the avatar is left as it was.
    void generate(AvatarComponent& avatar, std::string_view raceName = {});

    // Restarts the draws: the same seed gives the same crowd on every machine.
    void setSeed(uint64_t seed) { random_.setSeed(seed); }
    RandomSource& random() { return random_; }
    // What the last generated member was given.
    const CrowdMemberLook& lastLook() const { return look_; }

private:
    Color pickColor(const std::vector<Color>& colors, const char* tableName);

    Pcg32 random_;
    CrowdMemberLook look_;
    std::vector<size_t> fitting_;  // scratch, kept between calls so a steady crowd allocates less
};

}  // namespace kelo

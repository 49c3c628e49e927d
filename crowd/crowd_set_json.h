#pragma once
// Crowd sets as JSON files: the format players and tools write their own crowds in.
//
//     {"crowdSets": [{"raceID": "HumanFemale", "slotElements": [
//         {"possibleSlots": [{"slotID": "FemaleFace", "overlayElements": [
//             {"possibleOverlays": [{"overlayID": "FemaleHead", "overlayType": "Skin"}]}]}]},
//         {"condition": "!Bald", "possibleSlots": [{"slotID": "FemaleLongHair"}, {"slotID": ""}]}]}]}
//
// Members are the fields of the crowd set types, by name; a missing member keeps the field's
// empty, false or zero start. Colours are arrays of four numbers (red, green, blue, alpha) or
// three (alpha 1). overlayType is a name (Unknown, Random, Texture, Color, Skin, Hair) or an
// integer; colorChannelUse a name (None, Color, InverseColor) or 0 to 2. Unknown members are
// refused, so a misspelt field never goes unnoticed.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crowd/kelo_crowd_random_set.h"
#include "platform/avatar/asset_index.h"

namespace kelo {

// A crowd set file that cannot be used. what() reads "<file>: <entry>: <reason>", for example
// sets.json: crowdSets[0].slotElements[2].possibleSlots[1].slotID: unknown slot "Cape".
class CrowdSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using CrowdSets = std::vector<std::shared_ptr<KeloCrowdRandomSet>>;

// Reads the sets of one file. Throws CrowdSetError for text that does not parse, a member that
// the format does not know, or a value of the wrong type or out of range.
CrowdSets readCrowdSets(std::string_view text, std::string_view fileName);

// Checks that every race, slot and overlay the sets name is in the index. Throws CrowdSetError
// naming the first that is not.
void checkCrowdSetAssets(const CrowdSets& sets, std::string_view fileName,
                         const AssetIndex& index = AssetIndex::instance());

// The game's own crowd sets for the built-in races (a fresh copy on every call).
CrowdSets builtInCrowdSets();

}  // namespace kelo

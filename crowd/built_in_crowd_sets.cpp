// The game's own crowd sets: everyday passers-by for the built-in races.

#include <string_view>

#include "crowd/crowd_set_json.h"

namespace kelo {

namespace {

// Skin on the body, the hands, legs and feet sharing the torso's overlays; eyes of a random hue;
// hair unless the member is "Bald"; a random top, trousers, and shoes only with trousers.
constexpr std::string_view kBuiltInSets = R"({"crowdSets": [
{"raceID": "HumanFemale", "slotElements": [
  {"Info": "Face", "possibleSlots": [{"slotID": "FemaleFace", "overlayElements": [
    {"possibleOverlays": [{"overlayID": "FemaleHead", "overlayType": "Skin"}]}]}]},
  {"Info": "Torso", "possibleSlots": [{"slotID": "FemaleTorso", "overlayElements": [
    {"possibleOverlays": [{"overlayID": "FemaleBody", "overlayType": "Skin"}]}]}]},
  {"Info": "Hands", "possibleSlots": [{"slotID": "FemaleHands", "useSharedOverlayList": true, "overlayListSource": 1}]},
  {"Info": "Legs", "possibleSlots": [{"slotID": "FemaleLegs", "useSharedOverlayList": true, "overlayListSource": 1}]},
  {"Info": "Feet", "possibleSlots": [{"slotID": "FemaleFeet", "useSharedOverlayList": true, "overlayListSource": 1}]},
  {"Info": "Eyes", "possibleSlots": [{"slotID": "Eyes", "overlayElements": [
    {"possibleOverlays": [{"overlayID": "EyeIris", "overlayType": "Random",
                           "minRGB": [0.2, 0.15, 0.1, 1], "maxRGB": [0.45, 0.55, 0.8, 1]}]}]}]},
  {"Info": "Hair", "condition": "!Bald", "possibleSlots": [
    {"slotID": "FemaleLongHair", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "FemaleLongHair01", "overlayType": "Hair", "hairColorMultiplier": 1}]}]},
    {"slotID": "FemaleShortHair", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "FemaleShortHair01", "overlayType": "Hair", "hairColorMultiplier": 0.9}]}]}]},
  {"Info": "Top", "possibleSlots": [
    {"slotID": "FemaleShirt", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "FemaleShirt01", "overlayType": "Random",
                             "minRGB": [0.1, 0.1, 0.1, 1], "maxRGB": [0.9, 0.9, 0.9, 1]}]}]},
    {"slotID": "FemaleTshirt", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "FemaleTshirt02", "overlayType": "Random",
                             "minRGB": [0.2, 0.1, 0.1, 1], "maxRGB": [1, 0.8, 0.8, 1],
                             "colorChannelUse": "InverseColor", "colorChannel": 1}]}]}]},
  {"Info": "Trousers", "possibleSlots": [
    {"slotID": "FemalePants", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "FemalePants01", "overlayType": "Random",
                             "minRGB": [0.05, 0.05, 0.15, 1], "maxRGB": [0.3, 0.3, 0.6, 1]},
                            {"overlayID": "FemalePants01", "overlayType": "Texture"}]}]},
    {"slotID": ""}]},
  {"Info": "Shoes", "requirement": "FemalePants", "possibleSlots": [
    {"slotID": "FemaleShoes", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "FemaleShoes01", "overlayType": "Color", "minRGB": [0.15, 0.1, 0.08, 1]},
                            {"overlayID": "FemaleShoes01", "overlayType": "Texture"}]}]}]}]},
{"raceID": "HumanMale", "slotElements": [
  {"Info": "Face", "possibleSlots": [{"slotID": "MaleFace", "overlayElements": [
    {"possibleOverlays": [{"overlayID": "MaleHead", "overlayType": "Skin"}]}]}]},
  {"Info": "Torso", "possibleSlots": [{"slotID": "MaleTorso", "overlayElements": [
    {"possibleOverlays": [{"overlayID": "MaleBody", "overlayType": "Skin"}]}]}]},
  {"Info": "Hands", "possibleSlots": [{"slotID": "MaleHands", "useSharedOverlayList": true, "overlayListSource": 1}]},
  {"Info": "Legs", "possibleSlots": [{"slotID": "MaleLegs", "useSharedOverlayList": true, "overlayListSource": 1}]},
  {"Info": "Feet", "possibleSlots": [{"slotID": "MaleFeet", "useSharedOverlayList": true, "overlayListSource": 1}]},
  {"Info": "Eyes", "possibleSlots": [{"slotID": "Eyes", "overlayElements": [
    {"possibleOverlays": [{"overlayID": "EyeIris", "overlayType": "Random",
                           "minRGB": [0.2, 0.15, 0.1, 1], "maxRGB": [0.45, 0.55, 0.8, 1]}]}]}]},
  {"Info": "Hair", "condition": "!Bald", "possibleSlots": [
    {"slotID": "MaleHair", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "MaleHair01", "overlayType": "Hair", "hairColorMultiplier": 1}]}]}]},
  {"Info": "Hoodie", "condition": "Hoodie", "possibleSlots": [
    {"slotID": "MaleHoodie", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "MaleHoodie01", "overlayType": "Random",
                             "minRGB": [0.1, 0.1, 0.1, 0.8], "maxRGB": [0.6, 0.6, 0.7, 1],
                             "colorChannelUse": "Color", "colorChannel": 1}]}]}]},
  {"Info": "Shirt", "condition": "!Hoodie", "possibleSlots": [
    {"slotID": "MaleShirt", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "MaleShirt01", "overlayType": "Random",
                             "minRGB": [0.3, 0.3, 0.3, 1], "maxRGB": [1, 1, 1, 1]}]}]},
    {"slotID": ""}]},
  {"Info": "Trousers", "possibleSlots": [
    {"slotID": "MalePants", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "MalePants01", "overlayType": "Random",
                             "minRGB": [0.05, 0.05, 0.05, 1], "maxRGB": [0.35, 0.3, 0.25, 1]}]}]}]},
  {"Info": "Shoes", "requirement": "MalePants", "possibleSlots": [
    {"slotID": "MaleShoes", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "MaleShoes01", "overlayType": "Color", "minRGB": [0.1, 0.08, 0.06, 1]}]}]}]}]},
{"raceID": "Capsule", "slotElements": [
  {"Info": "Body", "possibleSlots": [{"slotID": "CapsuleBody", "overlayElements": [
    {"possibleOverlays": [{"overlayID": "CapsuleSkin", "overlayType": "Skin"}]}]}]},
  {"Info": "Vest", "possibleSlots": [
    {"slotID": "CapsuleVest", "overlayElements": [
      {"possibleOverlays": [{"overlayID": "CapsuleVest", "overlayType": "Random",
                             "minRGB": [0, 0, 0, 1], "maxRGB": [1, 1, 1, 1]}]}]},
    {"slotID": ""}]}]}
]})";

// The other built-in races wear what the race of their body wears.
struct SharedSet {
    // The race ID the copied set will carry. It is a view of a string literal, so it stays valid
    // for the whole run.
    std::string_view race;
    // Must match, letter for letter, the raceID of a set written out in kBuiltInSets. A name that
    // matches none of them adds no set and raises no error, so a renamed race in the text has to
    // be renamed here too.
    std::string_view dressedLike;
};
// Four races borrow from HumanFemale and three from HumanMale; Capsule lends its set to nobody. An
// entry cannot name another entry's race as its source, because only the sets parsed from the text
// are searched.
constexpr SharedSet kSharedSets[] = {
    {"HumanFemaleDCS", "HumanFemale"}, {"HumanFemaleHighPoly", "HumanFemale"}, {"HumanFemale2", "HumanFemale"},
    {"o3n Female", "HumanFemale"},     {"HumanMaleDCS", "HumanMale"},          {"HumanMaleHighPoly", "HumanMale"},
    {"o3n Male", "HumanMale"},
};

}  // namespace

// Parses the text afresh on each call and appends one relabelled copy for each entry of
// kSharedSets. The text holds three sets and the table seven entries, so the result has ten:
// HumanFemale, HumanMale and Capsule at 0 to 2, then the copies in table order from HumanFemaleDCS
// at 3 to "o3n Male" at 9.
CrowdSets builtInCrowdSets() {
    // The built-in text passes through the same strict reader as any other crowd set text, so a
    // misspelt member or a bad value in it throws CrowdSetError when this function runs, not when
    // the program is built. The second argument is the name such an error starts with. Slot and
    // overlay IDs are not looked up here; checkCrowdSetAssets does that against an asset index.
    CrowdSets sets = readCrowdSets(kBuiltInSets, "built-in crowd sets");
    // Taken before anything is appended, because the loop below grows the same list. With the
    // bound fixed at 3, only parsed sets serve as sources and the copies are never searched.
    // Testing sets.size() in the loop instead would make it run over its own additions.
    const size_t own = sets.size();
    // For "HumanMaleDCS" the inner loop passes HumanFemale at 0, copies HumanMale at 1 and passes
    // Capsule at 2. It does not stop at a match, so if the text held two sets for one race, both
    // would be copied for each race dressed like it.
    for (const SharedSet& shared : kSharedSets)
        for (size_t i = 0; i < own; ++i)
            if (sets[i]->data.raceID == shared.dressedLike) {
                // A separate object is needed because the race ID is about to change: sharing the
                // parsed set would rename the source as well, and later entries that look for
                // "HumanFemale" or "HumanMale" would no longer find it.
                auto copy = std::make_shared<KeloCrowdRandomSet>(*sets[i]);
                copy->data.raceID = shared.race;
                // Appending may move the list's storage, so the loop reaches its sets by index and
                // keeps no reference or iterator across this call. The race ID is set before the
                // append, so the list never holds two sets under the source's name.
                sets.push_back(std::move(copy));
            }
    return sets;
}

}  // namespace kelo

/*
 * Builds one fixed record: colours are filled channel by channel, DNA goes in as two parallel
 * arrays, and the record's setters take both.
 */
#include "avatar/example_definition.h"

namespace kelo {

AvatarDefinition exampleDefinition() {
    OverlayColor skin("Skin", 1);
    skin.channelMask[0] = toColor(Color32{224, 176, 144, 255});
    // The count of 3 makes index 2 writable below; channel 1 stays as the constructor left it.
    OverlayColor hair("Hair", 3);
    hair.channelMask[0] = toColor(Color32{64, 32, 16, 255});
    hair.channelMask[2] = toColor(Color32{0, 0, 0, 255});
    hair.channelAdditive[2] = toColor(Color32{16, 16, 16, 128});
    const OverlayColor colors[] = {skin, hair};
    const std::string dnaNames[] = {"headSize", "height"};
    const float dnaValues[] = {0.9f, -0.5f};

    AvatarDefinition record;
    record.RaceName = "HumanFemale";
    record.Wardrobe = std::vector<NullableString>{"FemaleShirt01", "FemaleLongHair01"};
    record.SetColors(colors);
    record.SetDNA(dnaNames, dnaValues);
    return record;
}

}  // namespace kelo

#pragma once
// A typical saved avatar for the benchmarks: a race, six wardrobe recipes, three shared colours
// and all 46 DNA values.

#include <string>
#include <vector>

#include "avatar/avatar_definition.h"

namespace kelo::testing {

inline AvatarDefinition typicalRecord() {
    AvatarDefinition record;
    record.RaceName = "HumanFemale";
    record.Wardrobe = std::vector<NullableString>{"FemaleShirt01", "FemaleJeans01",   "FemaleShoes01",
                                               "FemaleLongHair01", "FemaleEyebrows", "FemaleEyelashes"};
    std::vector<SharedColorDef> colors;
    for (const char* name : {"Skin", "Hair", "Eyes"}) {
        SharedColorDef color(name, 3);
        color.SetChannels({ColorDef(0, 0xFFE0B090u, 0), ColorDef(2, 0xFF000000u, 0x80101010u)});
        colors.push_back(color);
    }
    record.Colors = colors;
    std::vector<std::string> names;
    std::vector<float> values;
    for (int i = 0; i < 46; ++i) {
        names.push_back("dnaValue" + std::to_string(i));
        values.push_back(float(i) / 46.0f);
    }
    record.SetDNA(names, values);
    return record;
}

}  // namespace kelo::testing

/*
 * Converts live avatar values into the record's stored units: colours become packed channels and
 * DNA floats become ten-thousandths. Each setter replaces its whole field with a list built
 * locally, so empty input leaves a present but empty list, not an absent field. The DNA setters
 * reach toFixedPoint through the DnaDef constructor, which is where an overflow is thrown.
 */
#include "avatar/avatar_definition.h"

#include <string>

#include "platform/log.h"

namespace kelo {

int32_t DnaDef::toFixedPoint(float v) {
    float product = v * 10000.0f;
    // A tie goes to the even neighbour: a product of 2.5 gives 2, and 3.5 gives 4.
    double rounded = roundHalfToEven(double(product));
    // The test is negated so that NaN, which fails both comparisons, throws too. 3.2767 fits as
    // 32767, while 3.2768 gives 32768 and throws.
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
        throw DnaOverflowError("DNA value " + std::to_string(v) + " does not fit the fixed point of the avatar record");
    }
    return int32_t(rounded);
}

void AvatarDefinition::SetColors(std::span<const OverlayColor> colors) {
    std::vector<SharedColorDef> shared;
    for (const OverlayColor& color : colors) {
        SharedColorDef def(color.name, color.channelCount());
        std::vector<ColorDef> channels;
        for (int i = 0; i < color.channelCount(); ++i) {
            // Skipped channels still count in def.count and the rest keep their index: three
            // channels with only the last changed give count 3 and one entry with chan 2.
            if (color.isDefaultChannel(i)) continue;
            channels.emplace_back(i, ColorDef::ToUInt(toColor32(color.channelMask[size_t(i)])),
                                  ColorDef::ToUInt(toColor32(color.additive(i))));
        }
        if (channels.empty()) continue;
        def.SetChannels(std::move(channels));
        shared.push_back(std::move(def));
    }
    Colors = std::move(shared);
}

void AvatarDefinition::SetDefaultColors(std::span<const std::string> colorNames, std::span<const uint32_t> colors) {
    if (colorNames.size() != colors.size()) {
        Log::error("Color lengths must match");
        return;
    }
    std::vector<SharedColorDef> shared;
    shared.reserve(colorNames.size());
    for (size_t i = 0; i < colorNames.size(); ++i) {
        SharedColorDef def(colorNames[i], 1);
        def.SetChannels({ColorDef(0, colors[i], 0)});
        shared.push_back(std::move(def));
    }
    Colors = std::move(shared);
}

void AvatarDefinition::SetDNA(const PredefinedDna& predefined) {
    std::vector<DnaDef> dna;
    dna.reserve(predefined.values.size());
    for (const DnaValue& value : predefined.values) dna.emplace_back(value.name, value.value);
    Dna = std::move(dna);
}

void AvatarDefinition::SetDNA(std::span<const DnaValue> values) {
    // Built first and stored last, so an overflow leaves Dna as it was.
    std::vector<DnaDef> dna;
    dna.reserve(values.size());
    for (const DnaValue& value : values) dna.emplace_back(value.name, value.value);
    Dna = std::move(dna);
}

void AvatarDefinition::SetDNA(std::span<const std::string> names, std::span<const float> values) {
    if (names.size() != values.size()) {
        Log::error("SetDNA: length of names and values must match.");
        return;
    }
    std::vector<DnaDef> dna;
    dna.reserve(names.size());
    // The float picks the DnaDef constructor that scales, so 0.9 is stored as 9000; an int32_t
    // would be stored unscaled.
    for (size_t i = 0; i < names.size(); ++i) dna.emplace_back(names[i], values[i]);
    Dna = std::move(dna);
}

}  // namespace kelo

#pragma once
// Avatar records of every shape for the round-trip tests of the stored forms.

#include <random>
#include <string>

#include "avatar/avatar_definition.h"
#include "avatar/text_encoding.h"

namespace kelo::samples {

// Names that the compressed text carries unchanged: no separators (',', '=', ';', '|', line
// feed, '#'), no white space at the ends, not empty. Non-ASCII, long and repeated names included.
inline std::string randomName(std::mt19937& rng) {
    static const char* const kPieces[] = {"Human", "Female", "Shirt", "01", "Hair", "Long Hair", "\xC3\xA9",
                                          "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "x", "_", "Z9"};
    static const char* const kPool[] = {"Skin", "Hair", "headSize", "HumanFemale"};
    std::uniform_int_distribution<int> pick(0, 11);
    int shape = std::uniform_int_distribution<int>(0, 9)(rng);
    if (shape < 3) return kPool[pick(rng) % 4];  // repeated strings
    std::string name = kPieces[pick(rng)];
    int pieces = shape == 9 ? 60 : std::uniform_int_distribution<int>(0, 4)(rng);  // some >= 128 bytes
    for (int i = 0; i < pieces; ++i) name += kPieces[pick(rng)];
    return name;
}

inline AvatarDefinition randomRecord(uint32_t seed) {
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    auto count = [&](int most) { return std::uniform_int_distribution<int>(0, most)(rng); };
    auto u32 = [&] { return chance(30) ? 0u : uint32_t(rng()); };

    AvatarDefinition record;
    if (chance(85)) record.RaceName = chance(10) ? std::string() : randomName(rng);
    if (chance(80)) {
        record.Wardrobe.emplace();
        for (int i = count(5); i > 0; --i) record.Wardrobe->push_back(randomName(rng));
    }
    if (chance(80)) {
        record.Colors.emplace();
        for (int i = count(4); i > 0; --i) {
            SharedColorDef color(randomName(rng), int32_t(count(6)) - (chance(5) ? 10 : 0));
            for (int c = count(3); c > 0; --c) color.channels.emplace_back(int32_t(count(5)), u32(), u32());
            record.Colors->push_back(std::move(color));
        }
    }
    if (chance(80)) {
        record.Dna.emplace();
        for (int i = count(6); i > 0; --i) {
            int32_t val = chance(20) ? int32_t(rng()) : int32_t(count(65535)) - 32768;  // negative ones included
            record.Dna->emplace_back(randomName(rng), val);
        }
    }
    return record;
}

// What the compressed-text reader gives back for a record of randomRecord: an absent race as the
// empty name, absent colours as an empty array, colours without channels dropped, empty DNA absent.
inline AvatarDefinition compressedTextImage(AvatarDefinition record) {
    if (!record.RaceName) record.RaceName = std::string();
    std::vector<SharedColorDef> colors;
    for (SharedColorDef& color : record.Colors.value_or(std::vector<SharedColorDef>())) {
        if (!color.channels.empty()) colors.push_back(std::move(color));
    }
    record.Colors = std::move(colors);
    if (record.Dna && record.Dna->empty()) record.Dna.reset();
    return record;
}

// The record with every non-ASCII character of its names replaced by '?'.
inline AvatarDefinition asciiImage(AvatarDefinition record) {
    auto ascii = [](std::string& s) {
        std::vector<uint8_t> bytes = toAsciiBytes(s);
        s.assign(bytes.begin(), bytes.end());
    };
    if (record.RaceName) ascii(*record.RaceName);
    if (record.Wardrobe) {
        for (std::string& name : *record.Wardrobe) ascii(name);
    }
    if (record.Colors) {
        for (SharedColorDef& color : *record.Colors) ascii(color.name);
    }
    if (record.Dna) {
        for (DnaDef& dna : *record.Dna) ascii(dna.Name);
    }
    return record;
}

}  // namespace kelo::samples

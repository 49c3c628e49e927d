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

// A name of randomName, or now and then none (null).
inline NullableString randomEntryName(std::mt19937& rng) {
    if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) return std::nullopt;
    return randomName(rng);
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
        for (int i = count(5); i > 0; --i) record.Wardrobe->push_back(randomEntryName(rng));
    }
    if (chance(80)) {
        record.Colors.emplace();
        for (int i = count(4); i > 0; --i) {
            SharedColorDef color(randomEntryName(rng), int32_t(count(6)) - (chance(5) ? 10 : 0));
            for (int c = count(3); c > 0; --c) color.channels.emplace_back(int32_t(count(5)), u32(), u32());
            record.Colors->push_back(std::move(color));
        }
    }
    if (chance(80)) {
        record.Dna.emplace();
        for (int i = count(6); i > 0; --i) {
            int32_t val = chance(20) ? int32_t(rng()) : int32_t(count(65535)) - 32768;  // negative ones included
            record.Dna->emplace_back(randomEntryName(rng), val);
        }
    }
    return record;
}

// What the compressed-text reader gives back for a record of randomRecord: an absent race as the
// empty name, absent colours as an empty array, colours without channels dropped, empty DNA absent.
// The text writes a null name as an empty one, which the reader skips with its entry.
inline AvatarDefinition compressedTextImage(AvatarDefinition record) {
    if (!record.RaceName) record.RaceName = std::string();
    if (record.Wardrobe) std::erase(*record.Wardrobe, std::nullopt);
    std::vector<SharedColorDef> colors;
    for (SharedColorDef& color : record.Colors.value_or(std::vector<SharedColorDef>())) {
        if (!color.channels.empty() && color.name) colors.push_back(std::move(color));
    }
    record.Colors = std::move(colors);
    // An empty DNA section is no section; one whose entries are all skipped is an empty list.
    if (record.Dna && record.Dna->empty()) record.Dna.reset();
    if (record.Dna) std::erase_if(*record.Dna, [](const DnaDef& dna) { return !dna.Name; });
    return record;
}

// The record with every non-ASCII character of its names replaced by '?'.
inline AvatarDefinition asciiImage(AvatarDefinition record) {
    auto ascii = [](NullableString& s) {
        if (!s) return;
        std::vector<uint8_t> bytes = toAsciiBytes(*s);
        s->assign(bytes.begin(), bytes.end());
    };
    ascii(record.RaceName);
    if (record.Wardrobe) {
        for (NullableString& name : *record.Wardrobe) ascii(name);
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

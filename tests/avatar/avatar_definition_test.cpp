/*
 * Checks how an AvatarDefinition holds an avatar in compact form: colours packed into 32-bit
 * integers, DNA as whole ten-thousandths, and only those colour channels that differ from the
 * default. The tests need no world; they fill a record and compare its Colors and Dna lists. Both
 * lists are optional, and absent, empty and filled are three different states. Failed fills are
 * checked for leaving the earlier list untouched.
 */
#include "avatar/avatar_definition.h"

#include <gtest/gtest.h>

#include "platform/headless/recorded_log.h"
#include "platform/log.h"

namespace kelo {
namespace {

TEST(ColorDefPacking, PacksAlphaHighThenRedGreenBlue) {
    EXPECT_EQ(ColorDef::ToUInt(Color32{255, 0, 0, 255}), 0xFFFF0000u);
    // In hex 224 is E0, 176 is B0 and 144 is 90, with alpha 255 as the leading FF.
    EXPECT_EQ(ColorDef::ToUInt(Color32{224, 176, 144, 255}), 0xFFE0B090u);
    EXPECT_EQ(ColorDef::ToColor(0x80101020u), (Color32{16, 16, 32, 128}));
    // The values lie on both sides of the top bit, where a signed shift or conversion would change
    // the result.
    for (uint32_t packed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(ColorDef::ToUInt(ColorDef::ToColor(packed)), packed);
    }
}

struct FixedPointCase {
    const char* name;
    float value;
    int32_t stored;
};

TEST(DnaFixedPoint, RoundsHalfToEvenInTenThousandths) {
    // The largest and smallest rows are the ends of a signed 16-bit number. In the tie row 0.00005
    // is half a step, and half rounds to the even neighbour 0, not up to 1.
    const FixedPointCase cases[] = {
        {"neutral", 0.5f, 5000},          {"headSize", 0.9f, 9000},      {"negative", -0.5f, -5000},
        {"tie to even, zero", 0.00005f, 0}, {"largest", 3.2767f, 32767},  {"smallest", -3.2768f, -32768},
        {"zero", 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DnaDef("headSize", c.value).val, c.stored);
    }
    // An integer argument is taken as already stored: 9000 reads back as 9000 / 10000 = 0.9.
    EXPECT_EQ(DnaDef("height", 9000).Value(), 0.9f);
    EXPECT_EQ(DnaDef("height", -5000).Value(), -0.5f);
}

TEST(DnaFixedPoint, ValuesOutsideSixteenBitsOverflow) {
    EXPECT_THROW(DnaDef("x", 3.27675f), DnaOverflowError);  // 32767.5 rounds to 32768
    EXPECT_THROW(DnaDef("x", -3.2769f), DnaOverflowError);
    EXPECT_THROW(DnaDef("x", 1e30f), DnaOverflowError);
    // NaN compares false with both limits, so a check written only as "above the maximum or below
    // the minimum" would let it through.
    EXPECT_THROW(DnaDef("x", std::nanf("")), DnaOverflowError);
    DnaDef dna("x", 100);
    // 4.0 would be stored as 40000, above 32767. The exception must come before the write, so val
    // is still 100.
    EXPECT_THROW(dna.Value(4.0f), DnaOverflowError);
    EXPECT_EQ(dna.val, 100);
    EXPECT_EQ(DnaDef("x", 70000).val, 70000) << "integers are stored unchanged";
}

TEST(ColorFill, KeepsOnlyNonDefaultChannelsWithTheirIndices) {
    OverlayColor plain("Eyes", 2);
    OverlayColor hair("Hair", 3);
    hair.channelMask[0] = Color(0.5f, 0.25f, 1.0f, 1.0f);
    hair.channelAdditive[2] = Color(0, 0, 0, 0.5f);
    OverlayColor skin("Skin", 1);
    skin.channelMask[0] = Color(2.0f, -1.0f, 0.5f, 1.0f);  // clamped into 0..1
    const OverlayColor colors[] = {plain, hair, skin};

    AvatarDefinition record;
    record.SetColors(colors);
    ASSERT_TRUE(record.Colors);
    ASSERT_EQ(record.Colors->size(), 2u) << "a colour with only default channels is left out";
    const SharedColorDef& h = (*record.Colors)[0];
    EXPECT_EQ(h.name, "Hair");
    EXPECT_EQ(h.count, 3);
    // Channel 0 packs 0.5, 0.25 and 1 as 80, 40 and FF behind a full alpha. Channel 1 is default
    // and dropped, yet the last entry keeps index 2, and the count stays 3, so the gap can be
    // restored. Channel 2 has an untouched white mask and is kept for its additive alpha of 0.5,
    // the leading 80.
    EXPECT_EQ(h.channels, (std::vector<ColorDef>{{0, 0xFF8040FFu, 0}, {2, 0xFFFFFFFFu, 0x80000000u}}));
    // Clamping turns 2.0 into FF and -1.0 into 00 before packing; 0.5 becomes 80.
    EXPECT_EQ((*record.Colors)[1].channels, (std::vector<ColorDef>{{0, 0xFFFF0080u, 0}}));

    record.SetColors({});
    EXPECT_EQ(record.Colors, std::vector<SharedColorDef>{}) << "present and empty";
}

TEST(ColorFill, DefaultTestIsTolerantAndAChannelBeyondTheMasksIsNotDefault) {
    OverlayColor color("Skin", 1);
    // The alpha is off by a millionth, so an exact comparison would wrongly count this channel as
    // changed.
    color.channelMask[0] = Color(1.0f, 1.0f, 1.0f, 1.0f - 1e-6f);
    EXPECT_TRUE(color.isDefaultChannel(0));
    EXPECT_FALSE(color.isDefaultChannel(1));
    color.channelAdditive.clear();
    EXPECT_TRUE(color.isDefaultChannel(0)) << "a missing additive entry adds nothing";
}

TEST(DefaultColors, OneSingleChannelColourPerName) {
    AvatarDefinition record;
    const std::string names[] = {"Skin", "Hair"};
    const uint32_t colors[] = {0xFFE0B090u, 0x80402010u};
    record.SetDefaultColors(names, colors);
    ASSERT_TRUE(record.Colors);
    ASSERT_EQ(record.Colors->size(), 2u);
    EXPECT_EQ((*record.Colors)[1].name, "Hair");
    EXPECT_EQ((*record.Colors)[1].count, 1);
    // The packed value is stored as given, as the mask of channel 0 with nothing additive.
    EXPECT_EQ((*record.Colors)[1].channels, (std::vector<ColorDef>{{0, 0x80402010u, 0}}));
}

TEST(DefaultColors, LengthMismatchLogsAndKeepsTheColours) {
    RecordedLog::clear();
    AvatarDefinition record;
    // An earlier colour is put in place so that the test can tell a refused call from one that
    // clears the list first.
    record.Colors = std::vector<SharedColorDef>{SharedColorDef("Old", 1)};
    const std::string names[] = {"Skin", "Hair"};
    const uint32_t colors[] = {1u};
    record.SetDefaultColors(names, colors);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Color lengths must match"));
    EXPECT_EQ(record.Colors->at(0).name, "Old");
}

TEST(DnaFill, AllThreeFormsKeepOrder) {
    PredefinedDna set{{{"headSize", 0.9f}, {"height", -0.5f}}};
    const DnaValue values[] = {{"headSize", 0.9f}, {"height", -0.5f}};
    const std::string names[] = {"headSize", "height"};
    const float floats[] = {0.9f, -0.5f};
    const std::vector<DnaDef> expected{{"headSize", 9000}, {"height", -5000}};

    AvatarDefinition a, b, c;
    a.SetDNA(set);
    b.SetDNA(std::span<const DnaValue>(values));
    c.SetDNA(names, floats);
    EXPECT_EQ(a.Dna, expected);
    EXPECT_EQ(b.Dna, expected);
    EXPECT_EQ(c.Dna, expected);
}

TEST(DnaFill, OverflowFromASetKeepsThePreviousDna) {
    AvatarDefinition record;
    record.Dna = std::vector<DnaDef>{{"old", 1}};
    // The first value is valid and only the second overflows (5.0 would be 50000), so a fill that
    // wrote straight into the record would already have lost the old entry.
    PredefinedDna set{{{"headSize", 0.9f}, {"height", 5.0f}}};
    EXPECT_THROW(record.SetDNA(set), DnaOverflowError);
    EXPECT_EQ(record.Dna, (std::vector<DnaDef>{{"old", 1}}));
}

TEST(DnaFill, OverflowFromArraysKeepsThePreviousDna) {
    const std::vector<DnaDef> previous{{"old", 1}};
    AvatarDefinition a, b, c;
    a.Dna = previous;
    b.Dna = previous;
    // The bad value stands in the middle (-4.0 would be -40000, below -32768), with valid ones
    // before and after it, so neither a partial list nor a skipped entry goes unnoticed.
    const DnaValue values[] = {{"headSize", 0.9f}, {"height", -4.0f}, {"armLength", 0.5f}};
    EXPECT_THROW(a.SetDNA(std::span<const DnaValue>(values)), DnaOverflowError);
    EXPECT_EQ(a.Dna, previous);
    const std::string names[] = {"headSize", "height", "armLength"};
    const float floats[] = {0.9f, -4.0f, 0.5f};
    EXPECT_THROW(b.SetDNA(names, floats), DnaOverflowError);
    EXPECT_EQ(b.Dna, previous);
    EXPECT_THROW(c.SetDNA(names, floats), DnaOverflowError);
    EXPECT_FALSE(c.Dna);  // an absent list stays absent
}

TEST(DnaFill, NameValueLengthMismatchLogsAndKeepsTheDna) {
    RecordedLog::clear();
    AvatarDefinition record;
    const std::string names[] = {"headSize"};
    // One name faces two values; the mismatch is logged rather than thrown, and the list stays
    // absent instead of becoming empty.
    const float floats[] = {0.5f, 0.5f};
    record.SetDNA(names, floats);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "SetDNA: length of names and values must match."));
    EXPECT_FALSE(record.Dna);
}

}  // namespace
}  // namespace kelo

// Numbers at and beyond the edges of what each record form holds: every form refuses what it
// cannot hold with its own error, and nothing a record can hold turns into NaN or infinity.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "avatar/avatar_definition.h"
#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/record_format_error.h"

namespace kelo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RecordNumbers, JsonNumbersBeyondAnyFloatAreMalformedJson) {
    for (const char* text : {"{\"Dna\":1e400}", "{\"Dna\":[{\"Name\":\"height\",\"val\":-4e2200}]}", "1E999"}) {
        SCOPED_TRACE(text);
        try {
            definitionFromJson(text);
            ADD_FAILURE() << "no error";
        } catch (const RecordFormatError& e) {
            EXPECT_EQ(e.form(), "JSON");
            EXPECT_NE(std::string(e.what()).find("number overflow"), std::string::npos) << e.what();
        }
    }
}

TEST(RecordNumbers, DnaThatIsNotFiniteOrFarOutsideTheRangeOverflows) {
    for (float value : {kNaN, kInf, -kInf, 1e30f, -1e30f, 3.27675f, -3.2769f, 100.0f}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(DnaDef("height", value), DnaOverflowError);
    }
    EXPECT_EQ(DnaDef("height", 3.2767f).val, 32767);
    EXPECT_EQ(DnaDef("height", -3.2768f).val, -32768);

    AvatarDefinition record;
    record.Dna = std::vector<DnaDef>{{"kept", int32_t(1)}};
    PredefinedDna predefined;
    predefined.values = {{"height", 0.5f}, {"headSize", kNaN}};
    EXPECT_THROW(record.SetDNA(predefined), DnaOverflowError);
    EXPECT_EQ(record.Dna, (std::vector<DnaDef>{{"kept", int32_t(1)}})) << "the record keeps its DNA";
}

TEST(RecordNumbers, EveryStoredDnaIntegerSurvivesEachFormAndReadsAsAFiniteValue) {
    for (int32_t stored : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), -1, 32768}) {
        SCOPED_TRACE(stored);
        AvatarDefinition record;
        record.RaceName = "";
        record.Colors = std::vector<SharedColorDef>{};
        record.Dna = std::vector<DnaDef>{{"height", stored}};
        EXPECT_EQ(AvatarDefinition::FromCompressedString(record.ToCompressedString("|"), '|'), record);
        EXPECT_EQ(BinarySerializer().deserialize(BinarySerializer().serialize(record)), record);
        EXPECT_EQ(definitionFromJson(definitionToJson(record)), record);
        EXPECT_TRUE(std::isfinite((*record.Dna)[0].Value()));
    }
}

TEST(RecordNumbers, ColourChannelsThatAreNotFiniteFillAsTheirNearestByte) {
    OverlayColor color("Skin", 1);
    color.channelMask[0] = Color(kNaN, kInf, -kInf, kNaN);
    AvatarDefinition record;
    record.SetColors(std::span<const OverlayColor>(&color, 1));
    ASSERT_TRUE(record.Colors);
    ASSERT_EQ(record.Colors->size(), 1u);
    EXPECT_EQ((*record.Colors)[0].channels[0].mCol, 0x0000FF00u) << "NaN reads as 0, infinity as 1, minus infinity as 0";
}

}  // namespace
}  // namespace kelo

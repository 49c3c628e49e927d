// Every stored form gives back the record it was written from, within the edges each form has.

#include <gtest/gtest.h>

#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "record_samples.h"

namespace kelo {
namespace {

constexpr uint32_t kSeeds = 400;

TEST(RecordRoundTrip, BinaryAndJsonKeepEveryRecordExactly) {
    BinarySerializer serializer;
    BinaryDefinition wrapper;
    for (uint32_t seed = 0; seed < kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        AvatarDefinition record = samples::randomRecord(seed);
        ASSERT_EQ(wrapper.FromBinary(BinaryDefinition::ToBinary(serializer, record), serializer), record);
        ASSERT_EQ(definitionFromJson(definitionToJson(record)), record);
    }
}

TEST(RecordRoundTrip, CompressedTextKeepsEveryRecordUpToItsEdges) {
    for (uint32_t seed = 0; seed < kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        AvatarDefinition record = samples::randomRecord(seed);
        AvatarDefinition expected = samples::compressedTextImage(record);
        for (char sep : {'|', '\n', '#'}) {
            ASSERT_EQ(AvatarDefinition::FromCompressedString(record.ToCompressedString(std::string(1, sep)), sep), expected);
        }
        ASSERT_EQ(AvatarDefinition::FromASCIIString(record.ToASCIIString()), samples::asciiImage(expected));
    }
}

TEST(RecordRoundTrip, FormsConvertIntoEachOther) {
    BinarySerializer serializer;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        SCOPED_TRACE(seed);
        AvatarDefinition record = samples::randomRecord(seed);
        // text -> binary -> JSON -> text
        AvatarDefinition fromText = AvatarDefinition::FromCompressedString(record.ToCompressedString("|"), '|');
        AvatarDefinition viaBinary = serializer.deserialize(serializer.serialize(fromText));
        AvatarDefinition viaJson = definitionFromJson(definitionToJson(viaBinary));
        ASSERT_EQ(viaJson, samples::compressedTextImage(record));
    }
}

}  // namespace
}  // namespace kelo

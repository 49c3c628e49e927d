// Every reader of avatar records takes input up to its limit (16 MiB unless told otherwise) and
// refuses longer input as a whole, before reading any of it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "avatar/avatar_definition.h"
#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/example_definition.h"
#include "avatar/record_format_error.h"

namespace kelo {
namespace {

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(RecordSizeLimit, EachReaderTakesUpToItsLimitAndRefusesMore) {
    const AvatarDefinition record = exampleDefinition();
    const std::vector<uint8_t> binary = BinarySerializer().serialize(record);
    const std::vector<uint8_t> ascii = record.ToASCIIString();
    struct Case {
        const char* name;
        std::string input;
        std::function<AvatarDefinition(const std::string&, size_t)> read;
    };
    const Case cases[] = {
        {"compressed text", record.ToCompressedString("|"),
         [](const std::string& in, size_t limit) { return AvatarDefinition::FromCompressedString(in, '|', limit); }},
        {"ASCII form", std::string(ascii.begin(), ascii.end()),
         [](const std::string& in, size_t limit) { return AvatarDefinition::FromASCIIString(bytesOf(in), limit); }},
        {"JSON", definitionToJson(record), [](const std::string& in, size_t limit) { return definitionFromJson(in, limit); }},
        {"binary", std::string(binary.begin(), binary.end()),
         [](const std::string& in, size_t limit) {
             BinarySerializer serializer;
             serializer.maxInputBytes = limit;
             return serializer.deserialize(bytesOf(in));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(c.input, c.input.size()), c.read(c.input, kDefaultMaxRecordBytes));
        try {
            c.read(c.input, c.input.size() - 1);
            ADD_FAILURE() << "no error";
        } catch (const RecordFormatError& e) {
            EXPECT_EQ(e.place(), "the whole input");
            EXPECT_EQ(e.problem(), std::to_string(c.input.size()) + " bytes, more than the " +
                                       std::to_string(c.input.size() - 1) + " bytes a record may take");
        }
    }
}

TEST(RecordSizeLimit, TheDefaultLimitIsSixteenMebibytes) {
    const std::string text = "AA*|R:" + std::string(kDefaultMaxRecordBytes - 6, 'x');
    EXPECT_EQ(AvatarDefinition::FromCompressedString(text, '|').RaceName->size(), kDefaultMaxRecordBytes - 6);
    EXPECT_THROW(AvatarDefinition::FromCompressedString(text + "x", '|'), RecordFormatError);
}

}  // namespace
}  // namespace kelo

// Compressed text written and read with every separator the game could choose: any byte that
// the writer does not itself use inside a section (letters, digits, "*", ":", ",", "=", ";",
// "-") and that no name of the records holds. Each gives back the record up to the form's edges.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "avatar/avatar_definition.h"
#include "record_samples.h"

namespace kelo {
namespace {

TEST(SeparatorRoundTrip, EverySeparatorTheWriterLeavesFreeReadsBack) {
    int separators = 0;
    for (int code = 1; code < 256; ++code) {
        const char sep = char(code);
        // The sample names use spaces, underscores and UTF-8 bytes of the characters they hold.
        if (std::isalnum(code) || std::strchr("*:,=;- _", sep) || code >= 0x80) continue;
        ++separators;
        SCOPED_TRACE(code);
        for (uint32_t seed = 0; seed < 60; ++seed) {
            SCOPED_TRACE(seed);
            const AvatarDefinition record = samples::randomRecord(seed);
            ASSERT_EQ(AvatarDefinition::FromCompressedString(record.ToCompressedString(std::string(1, sep)), sep),
                      samples::compressedTextImage(record));
        }
    }
    EXPECT_GT(separators, 50) << "control characters and punctuation";
}

TEST(SeparatorRoundTrip, OnlyASeparatorOfOneRepeatedCharacterReadsBack) {
    const AvatarDefinition record = samples::randomRecord(7);
    const std::string text = record.ToCompressedString("||");
    // Read with its first character, every second piece is empty and skipped: the text reads the
    // same as with one bar.
    EXPECT_EQ(AvatarDefinition::FromCompressedString(text, '|'), samples::compressedTextImage(record));
    const std::string words = record.ToCompressedString("<>");
    const AvatarDefinition read = AvatarDefinition::FromCompressedString(words, '<');
    EXPECT_NE(read, samples::compressedTextImage(record)) << "each section now starts with '>' and is skipped";
    EXPECT_FALSE(read.RaceName) << "no section is recognised";
}

}  // namespace
}  // namespace kelo

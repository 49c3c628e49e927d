// Base64 of binary avatar records, one record per line of a batch.

#include <gtest/gtest.h>

#include <string>

#include "avatar/text_encoding.h"

namespace kelo {
namespace {

std::string encode(std::string_view bytes) {
    return base64Encode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

TEST(Base64, EncodesAndDecodesEveryLengthOfTheLastGroup) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {std::string("\0\xFF\x10", 3), "AP8Q"}, {"\xFB\xFF", "+/8="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(encode(bytes), text);
        std::string decoded = "left over";
        EXPECT_EQ(base64Decode(text, decoded), std::string_view::npos) << text;
        EXPECT_EQ(decoded, bytes) << text;
    }
}

TEST(Base64, NamesTheFirstCharacterThatIsNotValidThere) {
    const std::pair<std::string, size_t> cases[] = {
        {"Zm9v!A==", 4},   // not a base64 digit
        {"Zm 9v", 2},      // a space inside
        {"Z===", 1},       // padding too early
        {"Zm=v", 2},       // padding before a digit
        {"Zg==Zm8=", 2},   // padding that is not at the end
        {"Zm9vY", 5},      // ends short of a group
        {"Zm9", 3},
    };
    for (const auto& [text, offset] : cases) {
        std::string decoded;
        EXPECT_EQ(base64Decode(text, decoded), offset) << text;
    }
}

}  // namespace
}  // namespace kelo

#pragma once
// Text helpers for the avatar record's forms. Strings are UTF-8 in memory; the game measures and
// encodes its texts by 16-bit characters, and these helpers give those counts and encodings.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// Number of 16-bit characters the text takes (a character beyond U+FFFF takes two; a byte that is
// not valid UTF-8 counts as one character).
size_t utf16Length(std::string_view utf8);

// ASCII bytes of the text: every character above code 127 (or invalid byte) becomes '?'.
std::vector<uint8_t> toAsciiBytes(std::string_view utf8);

// Text of ASCII bytes: every byte above 127 reads as '?'.
std::string fromAsciiBytes(std::span<const uint8_t> bytes);

// The text without leading and trailing white space (ASCII and Unicode spaces and line breaks).
std::string_view trimWhiteSpace(std::string_view utf8);

// The text without its first `count` characters (fewer if it is shorter).
std::string_view dropCharacters(std::string_view utf8, size_t count);

// The bytes as standard base64 (RFC 4648 alphabet, padded with '=').
std::string base64Encode(std::span<const uint8_t> bytes);

// Reads standard padded base64 into `bytes` (replacing what it held). Returns the offset of the
// first character that is not valid there (text.size() when the text ends short of a full
// group), or std::string_view::npos when all of it was read.
size_t base64Decode(std::string_view text, std::string& bytes);

}  // namespace kelo

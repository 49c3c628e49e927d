#include "avatar/text_encoding.h"

namespace kelo {

namespace {

struct Decoded {
    char32_t codePoint;  // U+FFFD for an invalid byte
    size_t length;       // bytes taken, at least 1
};

// Decodes the character at the start of a non-empty text; an invalid sequence takes one byte.
Decoded decodeOne(std::string_view s) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || s.size() < length) return {0xFFFD, 1};
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
    return {cp, length};
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        Decoded d = decodeOne(utf8.substr(i));
        units += d.codePoint > 0xFFFF ? 2 : 1;
        i += d.length;
    }
    return units;
}

std::vector<uint8_t> toAsciiBytes(std::string_view utf8) {
    std::vector<uint8_t> bytes;
    bytes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        Decoded d = decodeOne(utf8.substr(i));
        bytes.push_back(d.codePoint < 0x80 ? uint8_t(d.codePoint) : uint8_t('?'));
        i += d.length;
    }
    return bytes;
}

std::string fromAsciiBytes(std::span<const uint8_t> bytes) {
    std::string text(bytes.size(), '?');
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] < 0x80) text[i] = char(bytes[i]);
    }
    return text;
}

std::string_view trimWhiteSpace(std::string_view utf8) {
    // An ASCII byte is always a whole character, so text that starts and ends with ASCII that is
    // not white space is its own trim.
    auto asciiText = [](char c) { return static_cast<unsigned char>(c) < 0x80 && !isWhiteSpace(char32_t(c)); };
    if (utf8.empty() || (asciiText(utf8.front()) && asciiText(utf8.back()))) return utf8;
    size_t begin = 0;
    size_t end = 0;  // end of the last character that is not white space
    bool seenText = false;
    for (size_t i = 0; i < utf8.size();) {
        Decoded d = decodeOne(utf8.substr(i));
        if (!isWhiteSpace(d.codePoint)) {
            if (!seenText) begin = i;
            seenText = true;
            end = i + d.length;
        }
        i += d.length;
    }
    return seenText ? utf8.substr(begin, end - begin) : std::string_view();
}

std::string_view dropCharacters(std::string_view utf8, size_t count) {
    size_t i = 0;
    while (count > 0 && i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) {
        ++i;
        --count;
    }
    for (; count > 0 && i < utf8.size(); --count) i += decodeOne(utf8.substr(i)).length;
    return utf8.substr(i);
}

}  // namespace kelo

/*
 * Measures, trims, cuts and converts UTF-8 text, and encodes and decodes base64. The UTF-8
 * functions step through non-ASCII text with decodeOne, which takes at least one byte even when
 * the input is invalid, so their loops end on any input and agree on what one character is.
 * Trimming and dropping return views into the caller's text, which must outlive them. The base64
 * half works on plain bytes and uses none of the decoding.
 */
#include "avatar/text_encoding.h"

#include <array>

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
    // Bytes 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only begin overlong
    // forms, so they get length 0.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || s.size() < length) return {0xFFFD, 1};
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, leaving 2, and the next two
    // bytes extend that to 0x20AC.
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // Overlong two-byte forms are already excluded by the lead byte, so only the longer ones are
    // tested.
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
        // A character above U+FFFF takes a surrogate pair; an invalid byte counts as one unit, for
        // its U+FFFD.
        units += d.codePoint > 0xFFFF ? 2 : 1;
        i += d.length;
    }
    return units;
}

std::vector<uint8_t> toAsciiBytes(std::string_view utf8) {
    // No character gives more than one output byte, so the input's size is enough, and the result
    // is cut to n at the end.
    std::vector<uint8_t> bytes(utf8.size());
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++n) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            bytes[n] = byte;
            ++i;
        } else {
            // A character of more than one byte, or an invalid byte, lies above code 127.
            bytes[n] = '?';
            i += decodeOne(utf8.substr(i)).length;
        }
    }
    bytes.resize(n);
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
            // begin is set once, while end moves with every visible character, so white space
            // inside the text is kept.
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
    // Counts code points, not bytes. ASCII is skipped without decoding; from the first other byte
    // on, the loop below uses up the remaining count. A count beyond the text's end gives an empty
    // view.
    while (count > 0 && i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) {
        ++i;
        --count;
    }
    for (; count > 0 && i < utf8.size(); --count) i += decodeOne(utf8.substr(i)).length;
    return utf8.substr(i);
}

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each base64 digit, or -1.
constexpr std::array<int8_t, 256> kBase64Values = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[uint8_t(kBase64Alphabet[i])] = int8_t(i);
    return values;
}();

}  // namespace

std::string base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kBase64Alphabet[n >> 18 & 63];
        out += kBase64Alphabet[n >> 12 & 63];
        out += kBase64Alphabet[n >> 6 & 63];
        out += kBase64Alphabet[n & 63];
    }
    // One byte left over gives two digits and "==", two give three digits and "=". The single byte
    // 0x4D becomes "TQ==".
    if (const size_t rest = bytes.size() - i; rest > 0) {
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (rest == 2) n |= uint32_t(bytes[i + 1]) << 8;
        out += kBase64Alphabet[n >> 18 & 63];
        out += kBase64Alphabet[n >> 12 & 63];
        out += rest == 2 ? kBase64Alphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Returns npos on success, otherwise the position of the first bad character, or the text's length
// when the last group is incomplete. After a failure, bytes still holds the groups decoded before
// it.
size_t base64Decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    for (size_t group = 0; group < text.size(); group += 4) {
        if (text.size() - group < 4) return text.size();
        const bool last = group + 4 == text.size();
        // Padding only at the end of the last group: "xx==" or "xxx=".
        const int padding = last && text[group + 3] == '=' ? (text[group + 2] == '=' ? 2 : 1) : 0;
        uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            // Padding counts as zero bits, which keeps the shifts the same for every group.
            // Elsewhere '=' has the value -1, so "T=Q=" fails at position 1.
            const int8_t value = k < 4 - padding ? kBase64Values[uint8_t(text[group + k])] : 0;
            if (value < 0) return group + k;
            n = n << 6 | uint32_t(value);
        }
        bytes += char(n >> 16);
        if (padding < 2) bytes += char(n >> 8 & 0xFF);
        if (padding < 1) bytes += char(n & 0xFF);
    }
    return std::string_view::npos;
}

}  // namespace kelo

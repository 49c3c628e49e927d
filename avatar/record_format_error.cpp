/*
 * Builds the readers' error message and two things they need for it: a size check and a printable
 * excerpt of outside text.
 */
#include "avatar/record_format_error.h"

#include <cstdio>
#include <utility>

namespace kelo {

// The base class is initialised first, so the message is joined before the strings are moved into
// the members.
RecordFormatError::RecordFormatError(std::string form, std::string place, std::string problem)
    : std::runtime_error(form + ", " + place + ": " + problem),
      form_(std::move(form)),
      place_(std::move(place)),
      problem_(std::move(problem)) {}

void requireRecordSize(const std::string& form, size_t size, size_t maxBytes) {
    if (size > maxBytes) {
        throw RecordFormatError(form, "the whole input",
                                std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                                    " bytes a record may take");
    }
}

std::string quotedExcerpt(std::string_view text, size_t maxBytes) {
    std::string out = "\"";
    // The limit counts input bytes, not output: a line feed takes one of them but shows as four
    // characters.
    size_t shown = text.size() < maxBytes ? text.size() : maxBytes;
    for (size_t i = 0; i < shown; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Escaping the backslash too keeps a literal \x0A in the text distinct from an escaped
        // byte.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (shown < text.size()) out += "...";
    out += '"';
    return out;
}

}  // namespace kelo

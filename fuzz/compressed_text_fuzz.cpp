// Compressed text and its ASCII bytes. The first byte picks the separator, the rest is the text.
// What the reader accepts must read back when the writer writes it with the same separator, and
// come back equal up to the edges the form has (no race reads as the empty race, colours without
// channels are dropped, empty DNA reads as absent; names that begin or end with white space lose
// it, since the reader trims each section).

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/avatar_definition.h"
#include "avatar/definition_json.h"
#include "avatar/record_format_error.h"
#include "avatar/text_encoding.h"
#include "fuzz/fuzz_check.h"
#include "tests/avatar/record_samples.h"

namespace {

using kelo::AvatarDefinition;

// Separators the writer itself uses inside sections (tags, digits, marker, field marks) cannot be
// read back, and the game never uses them; every other byte must round-trip.
bool roundTripSeparator(char sep) {
    auto c = static_cast<unsigned char>(sep);
    return !(std::isalnum(c) || std::strchr("*:,=;-", sep));
}

bool trimmed(std::string_view name) { return kelo::trimWhiteSpace(name) == name; }

// Whether every name of the record survives the form: none begins or ends with white space.
bool namesSurvive(const AvatarDefinition& record) {
    bool all = true;
    for (const auto& name : record.Wardrobe.value_or(std::vector<kelo::NullableString>())) all = all && trimmed(name.value_or(""));
    for (const auto& color : record.Colors.value_or(std::vector<kelo::SharedColorDef>())) all = all && trimmed(color.name.value_or(""));
    for (const auto& dna : record.Dna.value_or(std::vector<kelo::DnaDef>())) all = all && trimmed(dna.Name.value_or(""));
    return all;
}

// Reads `written` again with `read` and checks that it gives the form's image of `record`.
template <typename Read>
void checkReadsBack(const AvatarDefinition& record, const Read& read, const char* form) {
    AvatarDefinition again;
    try {
        again = read();
    } catch (const kelo::RecordFormatError& e) {
        kelo::fuzz::require(false, form, std::string("written text does not read back: ") + e.what());
    }
    if (!namesSurvive(record)) return;
    kelo::fuzz::require(again == kelo::samples::compressedTextImage(record), form,
                        "changes the record\n" + kelo::definitionToJson(record) + "\n" + kelo::definitionToJson(again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char sep = char(data[0]);
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        AvatarDefinition record = AvatarDefinition::FromCompressedString(text, sep);
        if (roundTripSeparator(sep)) {
            std::string written = record.ToCompressedString(std::string(1, sep));
            checkReadsBack(record, [&] { return AvatarDefinition::FromCompressedString(written, sep); }, "compressed text");
        }
    } catch (const kelo::RecordFormatError&) {
    }
    try {
        AvatarDefinition record = AvatarDefinition::FromASCIIString({data + 1, size - 1});
        std::vector<uint8_t> written = record.ToASCIIString();
        checkReadsBack(record, [&] { return AvatarDefinition::FromASCIIString(written); }, "ASCII form");
    } catch (const kelo::RecordFormatError&) {
    }
    return 0;
}

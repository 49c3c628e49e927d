/*
 * Converts avatar records between the in-memory definition and the four stored forms, choosing the
 * reader or writer by the form's name. decodeRecord and encodeRecord test the names in the same
 * order and leave binary for last, so the two have to change together. A command's separator goes
 * through separator() first, which yields the single char both functions take.
 */
#include "cli/record_forms.h"

#include <span>

#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "cli/command_line.h"

namespace kelo::cli {

const std::vector<std::string> kRecordForms = {"text", "ascii", "json", "binary"};

namespace {

std::span<const uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

char separator(const std::string& sep) {
    if (sep.size() != 1) throw UsageError("--sep must be a single one-byte character, not \"" + sep + "\"");
    if (!isFreeSeparator(sep[0]))
        throw UsageError("--sep \"" + sep + "\" cannot separate sections: compressed text itself uses that character");
    return sep[0];
}

AvatarDefinition decodeRecord(std::string_view form, std::string_view bytes, char sep, size_t maxInput) {
    if (form == "text") return AvatarDefinition::FromCompressedString(bytes, sep, maxInput);
    if (form == "ascii") return AvatarDefinition::FromASCIIString(asBytes(bytes), maxInput);
    if (form == "json") return definitionFromJson(bytes, maxInput);
    // Whatever name gets this far is read as binary, so the form must have been checked against
    // kRecordForms beforehand.
    BinarySerializer serializer;
    serializer.maxInputBytes = maxInput;
    return serializer.deserialize(asBytes(bytes));
}

std::string encodeRecord(std::string_view form, const AvatarDefinition& record, char sep) {
    // The ascii form is checked against the line feed instead of sep; JSON and binary skip the
    // check.
    if (form == "text" || form == "ascii") requireNamesFreeOf(record, form == "text" ? sep : '\n');
    if (form == "text") return record.ToCompressedString(std::string(1, sep));
    if (form == "ascii") {
        std::vector<uint8_t> bytes = record.ToASCIIString();
        return std::string(bytes.begin(), bytes.end());
    }
    if (form == "json") return definitionToJson(record);
    std::vector<uint8_t> bytes = BinarySerializer().serialize(record);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace kelo::cli

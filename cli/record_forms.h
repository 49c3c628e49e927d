#pragma once
// The avatar record's four stored forms by the names the command gives them ("text", "ascii",
// "json", "binary"), read and written the same way by every subcommand.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/avatar_definition.h"

namespace kelo::cli {

extern const std::vector<std::string> kRecordForms;

// The section separator --sep names. Throws UsageError for anything but one character that the
// text syntax leaves free.
char separator(const std::string& sep);

// Reads the record in its form, taking at most maxInput bytes. Reader errors pass on.
AvatarDefinition decodeRecord(std::string_view form, std::string_view bytes, char sep, size_t maxInput);

// The record in its form: JSON without a trailing line feed, the byte forms exactly. Refuses a
// text form whose names hold its separator (InvalidInputError), since it would not read back.
std::string encodeRecord(std::string_view form, const AvatarDefinition& record, char sep);

}  // namespace kelo::cli

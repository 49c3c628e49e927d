#pragma once
// The JSON form of the avatar record: one object with the members RaceName, Wardrobe, Colors and
// Dna in that order, written on one line without spaces, e.g.
//   {"RaceName":"HumanFemale","Wardrobe":["FemaleShirt01"],"Colors":[{"name":"Skin","count":1,
//    "channels":[{"chan":0,"mCol":4292915344,"aCol":0}]}],"Dna":[{"Name":"height","val":-5000}]}
// An absent field is written as null and reads back absent.

#include <string>
#include <string_view>

#include "avatar/avatar_definition.h"

namespace kelo {

// The record as JSON text (no trailing line feed). Bytes that are not valid UTF-8 in names are
// written as U+FFFD.
std::string definitionToJson(const AvatarDefinition& record);

// Reads the JSON form. Members may come in any order; a missing or null record member is absent,
// and a missing member of an entry takes its default (empty name, 0, no channels); unknown members
// are ignored. Throws RecordFormatError naming the member path (e.g. "Colors[1].channels[0].mCol")
// for a wrong type or a number out of range, the byte offset for malformed JSON, and the size for
// text longer than maxBytes.
AvatarDefinition definitionFromJson(std::string_view text, size_t maxBytes = kDefaultMaxRecordBytes);

}  // namespace kelo

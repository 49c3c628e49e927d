#pragma once
// Hand-made binary avatar records for tests and benchmarks of the reader.

#include "avatar/nrbf_writer.h"

namespace kelo {

// Writes the stream header, a library (id 2), the wrapper (id 1) and the typed class header of
// the record it holds (id -3); the record's four member values come next.
inline void writeRecordHead(nrbf::NrbfWriter& w) {
    using namespace nrbf;
    w.header(1);
    w.binaryLibrary(2, "lib");
    const MemberType adf[] = {{"adf", BinaryType::Class, PrimitiveType::None, "AvatarDefinition", 2}};
    w.classWithMembersAndTypes(1, "BinaryDefinition", adf, 2);
    const MemberType fields[] = {
        {"RaceName", BinaryType::String},
        {"Wardrobe", BinaryType::StringArray},
        {"Colors", BinaryType::Class, PrimitiveType::None, "SharedColorDef[]", 2},
        {"Dna", BinaryType::Class, PrimitiveType::None, "DnaDef[]", 2},
    };
    w.classWithMembersAndTypes(-3, "AvatarDefinition", fields, 2);
}

}  // namespace kelo

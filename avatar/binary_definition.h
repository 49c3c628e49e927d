#pragma once
// The binary form of the avatar record: the record wrapped in a one-member class,
// `BinaryDefinition`, written as an MS-NRBF object graph that .NET's binary serialiser reads into
// classes of the same names:
//   BinaryDefinition { AvatarDefinition adf }            (a class; adf is a value type)
//   AvatarDefinition { string RaceName; string[] Wardrobe; SharedColorDef[] Colors; DnaDef[] Dna }
//   SharedColorDef { string name; int count; ColorDef[] channels }
//   ColorDef { int chan; uint mCol; uint aCol }           DnaDef { string Name; int val }
// Values are stored as they are in memory (packed ARGB, DNA in ten-thousandths); absent fields
// are null members and come back absent.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "avatar/avatar_definition.h"

namespace kelo {

// The library under which the game's record types are written.
inline constexpr const char* kDefaultLibraryName = "kelo, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// The object serialiser for the avatar record's graph. Writes the record kinds .NET's own
// serialiser picks (value types inline with negative ids, BinaryArray for arrays of value types,
// ArraySingleString for string arrays, ClassWithId for repeated class descriptions); an equal
// string written again is a reference to the first. Reads every equivalent record kind.
class BinarySerializer {
public:
    // The library name recorded for the types; any name is accepted when reading.
    std::string libraryName = kDefaultLibraryName;
    // Longer streams are refused before they are read.
    size_t maxInputBytes = kDefaultMaxRecordBytes;

    std::vector<uint8_t> serialize(const AvatarDefinition& record) const;
    // Throws RecordTypeMismatchError when the root object is not a BinaryDefinition, and
    // RecordFormatError (with the byte offset) for a damaged stream, members of the wrong type, a
    // stream longer than maxInputBytes, or a record that would expand far beyond its stream.
    AvatarDefinition deserialize(std::span<const uint8_t> bytes) const;
};

struct BinaryDefinition {
    AvatarDefinition adf;

    BinaryDefinition() = default;
    explicit BinaryDefinition(AvatarDefinition Adf) : adf(std::move(Adf)) {}

    // The bytes of the wrapped record.
    static std::vector<uint8_t> ToBinary(const BinarySerializer& serializer, const AvatarDefinition& record) {
        return serializer.serialize(record);
    }
    // The record read back from bytes (the wrapper this is called on is not used). Throws as
    // BinarySerializer::deserialize.
    AvatarDefinition FromBinary(std::span<const uint8_t> bytes, const BinarySerializer& serializer) const {
        return serializer.deserialize(bytes);
    }
};

}  // namespace kelo

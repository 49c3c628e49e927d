#pragma once
// Hand-made binary avatar records for tests and benchmarks of the reader.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "avatar/avatar_definition.h"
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

// A class description without member types (ClassWithMembers); its values follow.
inline void classWithMembers(nrbf::NrbfWriter& w, int32_t id, std::string_view name,
                             std::initializer_list<std::string_view> members, int32_t libraryId) {
    w.recordType(nrbf::RecordType::ClassWithMembers);
    w.int32(id);
    w.lengthPrefixedString(name);
    w.int32(int32_t(members.size()));
    for (std::string_view m : members) w.lengthPrefixedString(m);
    w.int32(libraryId);
}

// The record as a writer that sends types only when needed lays it out: every class described
// without member types (ClassWithMembers the first time, ClassWithId after), primitive members
// as raw values, value types inline with negative ids, strings as records (null as ObjectNull),
// and the arrays as references to records after the root: ArraySingleString for the wardrobe,
// BinaryArray of the element class for colours, channels and DNA.
inline std::vector<uint8_t> untypedRecordStream(const AvatarDefinition& record) {
    using namespace nrbf;
    constexpr int32_t kLibrary = 2;
    NrbfWriter w;
    int32_t nextId = 3;
    int32_t colorClass = 0, channelClass = 0, dnaClass = 0;  // ids of the first description
    std::deque<const std::vector<ColorDef>*> channelArrays;
    std::deque<int32_t> channelIds;

    auto name = [&](const NullableString& value) {
        if (value) {
            w.binaryObjectString(nextId++, *value);
        } else {
            w.objectNull();
        }
    };
    auto reference = [&](bool present) {
        if (!present) {
            w.objectNull();
            return 0;
        }
        const int32_t id = nextId++;
        w.memberReference(id);
        return id;
    };
    // ClassWithMembers the first time a class is met, ClassWithId after.
    auto element = [&](int32_t& described, std::string_view className, std::initializer_list<std::string_view> members) {
        const int32_t id = -nextId++;
        if (described == 0) {
            classWithMembers(w, id, className, members, kLibrary);
            described = id;
        } else {
            w.classWithId(id, described);
        }
    };

    w.header(1);
    w.binaryLibrary(kLibrary, "Writer.Of.Records, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    classWithMembers(w, 1, "BinaryDefinition", {"adf"}, kLibrary);
    classWithMembers(w, -nextId++, "AvatarDefinition", {"RaceName", "Wardrobe", "Colors", "Dna"}, kLibrary);
    name(record.RaceName);
    const int32_t wardrobeId = reference(record.Wardrobe.has_value());
    const int32_t colorsId = reference(record.Colors.has_value());
    const int32_t dnaId = reference(record.Dna.has_value());

    if (record.Wardrobe) {
        w.arraySingleString(wardrobeId, int32_t(record.Wardrobe->size()));
        for (const NullableString& entry : *record.Wardrobe) name(entry);
    }
    if (record.Colors) {
        w.binaryArrayOfClass(colorsId, int32_t(record.Colors->size()), "SharedColorDef", kLibrary);
        for (const SharedColorDef& color : *record.Colors) {
            element(colorClass, "SharedColorDef", {"name", "count", "channels"});
            name(color.name);
            w.int32(color.count);
            channelIds.push_back(reference(true));
            channelArrays.push_back(&color.channels);
        }
    }
    if (record.Dna) {
        w.binaryArrayOfClass(dnaId, int32_t(record.Dna->size()), "DnaDef", kLibrary);
        for (const DnaDef& dna : *record.Dna) {
            element(dnaClass, "DnaDef", {"Name", "val"});
            name(dna.Name);
            w.int32(dna.val);
        }
    }
    for (size_t i = 0; i < channelArrays.size(); ++i) {
        w.binaryArrayOfClass(channelIds[i], int32_t(channelArrays[i]->size()), "ColorDef", kLibrary);
        for (const ColorDef& channel : *channelArrays[i]) {
            element(channelClass, "ColorDef", {"chan", "mCol", "aCol"});
            w.int32(channel.chan);
            w.uint32(channel.mCol);
            w.uint32(channel.aCol);
        }
    }
    w.messageEnd();
    return w.take();
}

}  // namespace kelo

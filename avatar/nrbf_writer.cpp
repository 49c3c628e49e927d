#include "avatar/nrbf_writer.h"

#include <utility>

namespace kelo::nrbf {

void NrbfWriter::uint32(uint32_t value) {
    const uint8_t little[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    bytes_.insert(bytes_.end(), little, little + 4);
}

void NrbfWriter::lengthPrefixedString(std::string_view value) {
    auto length = uint32_t(value.size());
    do {
        uint8_t group = length & 0x7F;
        length >>= 7;
        byte(length != 0 ? uint8_t(group | 0x80) : group);
    } while (length != 0);
    bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void NrbfWriter::header(int32_t rootId, int32_t headerId) {
    recordType(RecordType::SerializedStreamHeader);
    int32(rootId);
    int32(headerId);
    int32(1);
    int32(0);
}

void NrbfWriter::binaryLibrary(int32_t libraryId, std::string_view name) {
    recordType(RecordType::BinaryLibrary);
    int32(libraryId);
    lengthPrefixedString(name);
}

void NrbfWriter::classWithMembersAndTypes(int32_t objectId, std::string_view className,
                                          std::span<const MemberType> members, int32_t libraryId) {
    recordType(RecordType::ClassWithMembersAndTypes);
    int32(objectId);
    lengthPrefixedString(className);
    int32(int32_t(members.size()));
    for (const MemberType& m : members) lengthPrefixedString(m.name);
    for (const MemberType& m : members) byte(uint8_t(m.type));
    for (const MemberType& m : members) {
        switch (m.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: byte(uint8_t(m.primitive)); break;
            case BinaryType::SystemClass: lengthPrefixedString(m.className); break;
            case BinaryType::Class:
                lengthPrefixedString(m.className);
                int32(m.libraryId);
                break;
            default: break;
        }
    }
    int32(libraryId);
}

void NrbfWriter::classWithId(int32_t objectId, int32_t metadataId) {
    recordType(RecordType::ClassWithId);
    int32(objectId);
    int32(metadataId);
}

void NrbfWriter::binaryObjectString(int32_t objectId, std::string_view value) {
    recordType(RecordType::BinaryObjectString);
    int32(objectId);
    lengthPrefixedString(value);
}

void NrbfWriter::memberReference(int32_t idRef) {
    recordType(RecordType::MemberReference);
    int32(idRef);
}

void NrbfWriter::objectNull() { recordType(RecordType::ObjectNull); }

void NrbfWriter::arraySingleString(int32_t objectId, int32_t length) {
    recordType(RecordType::ArraySingleString);
    int32(objectId);
    int32(length);
}

void NrbfWriter::binaryArrayOfClass(int32_t objectId, int32_t length, std::string_view className, int32_t libraryId) {
    recordType(RecordType::BinaryArray);
    int32(objectId);
    byte(uint8_t(ArrayShape::Single));
    int32(1);  // rank
    int32(length);
    byte(uint8_t(BinaryType::Class));
    lengthPrefixedString(className);
    int32(libraryId);
}

void NrbfWriter::messageEnd() { recordType(RecordType::MessageEnd); }

}  // namespace kelo::nrbf

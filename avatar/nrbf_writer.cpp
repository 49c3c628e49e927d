#include "avatar/nrbf_writer.h"

#include <algorithm>

namespace kelo::nrbf {

void NrbfWriter::grow(size_t bytes) {
    buffer_.resize(std::max({used_ + bytes, 2 * buffer_.size(), size_t(256)}));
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

}  // namespace kelo::nrbf

/*
 * Emits the longer records of the stream. Each method adds up an upper bound of the bytes its
 * record can take, gets a cursor over that much space from room(), writes the fields in stream
 * order and passes the cursor to done(), which takes the new used length from where it stopped. A
 * generous bound costs nothing, as the spare room stays for the next record, but one that is too
 * small would let the cursor write past the buffer.
 */
#include "avatar/nrbf_writer.h"

#include <algorithm>

namespace kelo::nrbf {

// Doubling keeps the total copying linear over many records; a single large record gets what it
// needs. With 256 bytes full and 17 more wanted, the size becomes 512.
void NrbfWriter::grow(size_t bytes) {
    buffer_.resize(std::max({used_ + bytes, 2 * buffer_.size(), size_t(256)}));
}

void NrbfWriter::header(int32_t rootId, int32_t headerId) {
    Cursor c = room(17);
    c.recordType(RecordType::SerializedStreamHeader);
    c.int32(rootId);
    c.int32(headerId);
    c.int32(1);
    c.int32(0);
    done(c);
}

void NrbfWriter::binaryLibrary(int32_t libraryId, std::string_view name) {
    Cursor c = room(5 + textRoom(name));
    c.recordType(RecordType::BinaryLibrary);
    c.int32(libraryId);
    c.text(name);
    done(c);
}

void NrbfWriter::classWithMembersAndTypes(int32_t objectId, std::string_view className,
                                          std::span<const MemberType> members, int32_t libraryId) {
    // 13 covers the kind byte, object id, member count and library id. Every member is charged for
    // a class name and library id, the largest extra a type can have.
    size_t bytes = 13 + textRoom(className);
    for (const MemberType& m : members) bytes += textRoom(m.name) + 1 + 4 + textRoom(m.className);
    Cursor c = room(bytes);
    c.recordType(RecordType::ClassWithMembersAndTypes);
    c.int32(objectId);
    c.text(className);
    c.int32(int32_t(members.size()));
    // Names, type bytes and type details are three separate runs, all in member order.
    for (const MemberType& m : members) c.text(m.name);
    for (const MemberType& m : members) c.byte(uint8_t(m.type));
    for (const MemberType& m : members) {
        switch (m.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: c.byte(uint8_t(m.primitive)); break;
            case BinaryType::SystemClass: c.text(m.className); break;
            case BinaryType::Class:
                c.text(m.className);
                c.int32(m.libraryId);
                break;
            default: break;
        }
    }
    c.int32(libraryId);
    done(c);
}

void NrbfWriter::arraySingleString(int32_t objectId, int32_t length) {
    Cursor c = room(9);
    c.recordType(RecordType::ArraySingleString);
    c.int32(objectId);
    c.int32(length);
    done(c);
}

void NrbfWriter::binaryArrayOfClass(int32_t objectId, int32_t length, std::string_view className, int32_t libraryId) {
    Cursor c = room(19 + textRoom(className));
    c.recordType(RecordType::BinaryArray);
    c.int32(objectId);
    c.byte(uint8_t(ArrayShape::Single));
    c.int32(1);  // rank
    c.int32(length);
    c.byte(uint8_t(BinaryType::Class));
    c.text(className);
    c.int32(libraryId);
    done(c);
}

}  // namespace kelo::nrbf

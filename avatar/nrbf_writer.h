#pragma once
// Writes MS-NRBF records one by one into a byte buffer. The writer knows the byte layout of each
// record kind, not the object graph: the caller decides ids, order and which kinds to use.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "avatar/nrbf_format.h"

namespace kelo::nrbf {

// The type of one member in a class description.
struct MemberType {
    std::string_view name;
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // for Primitive and PrimitiveArray
    std::string_view className = {};                // for SystemClass and Class
    int32_t libraryId = 0;                          // for Class
};

// Each record makes room for all its bytes at once and then fills them through a cursor.
class NrbfWriter {
public:
    // SerializedStreamHeader, version 1.0.
    void header(int32_t rootId, int32_t headerId = -1);
    void binaryLibrary(int32_t libraryId, std::string_view name);
    void classWithMembersAndTypes(int32_t objectId, std::string_view className, std::span<const MemberType> members,
                                  int32_t libraryId);
    // A class object that reuses the description of the earlier object `metadataId`.
    void classWithId(int32_t objectId, int32_t metadataId) {
        Cursor c = room(9);
        c.recordType(RecordType::ClassWithId);
        c.int32(objectId);
        c.int32(metadataId);
        done(c);
    }
    void binaryObjectString(int32_t objectId, std::string_view value) {
        Cursor c = room(5 + textRoom(value));
        c.recordType(RecordType::BinaryObjectString);
        c.int32(objectId);
        c.text(value);
        done(c);
    }
    void memberReference(int32_t idRef) {
        Cursor c = room(5);
        c.recordType(RecordType::MemberReference);
        c.int32(idRef);
        done(c);
    }
    void objectNull() { recordType(RecordType::ObjectNull); }
    void arraySingleString(int32_t objectId, int32_t length);
    // A single-dimension BinaryArray whose items are objects of a class of a library.
    void binaryArrayOfClass(int32_t objectId, int32_t length, std::string_view className, int32_t libraryId);
    void messageEnd() { recordType(RecordType::MessageEnd); }

    // The pieces that records are made of, for members written as raw values.
    void recordType(RecordType type) { byte(uint8_t(type)); }
    void byte(uint8_t value) {
        Cursor c = room(1);
        c.byte(value);
        done(c);
    }
    void int32(int32_t value) { uint32(uint32_t(value)); }
    void uint32(uint32_t value) {
        Cursor c = room(4);
        c.uint32(value);
        done(c);
    }
    // The UTF-8 bytes after their length as a 7-bit variable-length integer.
    void lengthPrefixedString(std::string_view value) {
        Cursor c = room(textRoom(value));
        c.text(value);
        done(c);
    }

    // Room for `bytes` more bytes, so that a caller who knows roughly how long the stream gets
    // grows the buffer once.
    void reserve(size_t bytes) {
        if (buffer_.size() - used_ < bytes) grow(bytes);
    }
    size_t size() const { return used_; }
    std::vector<uint8_t> take() {
        buffer_.resize(used_);
        used_ = 0;
        return std::move(buffer_);
    }

private:
    // Writes into room made before, through a pointer of its own that the compiler can keep in
    // a register (stores through the buffer's bytes could change any member of the writer).
    struct Cursor {
        uint8_t* at;

        void byte(uint8_t value) { *at++ = value; }
        void recordType(RecordType type) { byte(uint8_t(type)); }
        void int32(int32_t value) { uint32(uint32_t(value)); }
        void uint32(uint32_t value) {
            at[0] = uint8_t(value);
            at[1] = uint8_t(value >> 8);
            at[2] = uint8_t(value >> 16);
            at[3] = uint8_t(value >> 24);
            at += 4;
        }
        void text(std::string_view value) {
            auto length = uint32_t(value.size());
            for (; length >= 0x80; length >>= 7) byte(uint8_t(length | 0x80));
            byte(uint8_t(length));
            if (!value.empty()) std::memcpy(at, value.data(), value.size());
            at += value.size();
        }
    };

    // The most bytes a length-prefixed string takes.
    static size_t textRoom(std::string_view value) { return 5 + value.size(); }

    Cursor room(size_t bytes) {
        reserve(bytes);
        return {buffer_.data() + used_};
    }
    void done(const Cursor& c) { used_ = size_t(c.at - buffer_.data()); }
    void grow(size_t bytes);

    std::vector<uint8_t> buffer_;  // the bytes written, then room for more
    size_t used_ = 0;
};

}  // namespace kelo::nrbf

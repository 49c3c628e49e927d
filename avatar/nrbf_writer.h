#pragma once
// Writes MS-NRBF records one by one into a byte buffer. The writer knows the byte layout of each
// record kind, not the object graph: the caller decides ids, order and which kinds to use.

#include <cstdint>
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

class NrbfWriter {
public:
    // SerializedStreamHeader, version 1.0.
    void header(int32_t rootId, int32_t headerId = -1);
    void binaryLibrary(int32_t libraryId, std::string_view name);
    void classWithMembersAndTypes(int32_t objectId, std::string_view className, std::span<const MemberType> members,
                                  int32_t libraryId);
    // A class object that reuses the description of the earlier object `metadataId`.
    void classWithId(int32_t objectId, int32_t metadataId);
    void binaryObjectString(int32_t objectId, std::string_view value);
    void memberReference(int32_t idRef);
    void objectNull();
    void arraySingleString(int32_t objectId, int32_t length);
    // A single-dimension BinaryArray whose items are objects of a class of a library.
    void binaryArrayOfClass(int32_t objectId, int32_t length, std::string_view className, int32_t libraryId);
    void messageEnd();

    // The pieces that records are made of, for members written as raw values.
    void recordType(RecordType type) { byte(uint8_t(type)); }
    void byte(uint8_t value) { bytes_.push_back(value); }
    void int32(int32_t value) { uint32(uint32_t(value)); }
    void uint32(uint32_t value);
    // The UTF-8 bytes after their length as a 7-bit variable-length integer.
    void lengthPrefixedString(std::string_view value);

    // Room for `bytes` more bytes, so that a caller who knows roughly how long the stream gets
    // grows the buffer once.
    void reserve(size_t bytes) { bytes_.reserve(bytes_.size() + bytes); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace kelo::nrbf

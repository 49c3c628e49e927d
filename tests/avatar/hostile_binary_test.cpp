// Binary records crafted to make the reader allocate or work far beyond the stream's size: each
// declares a length or count near 2^31 in a stream of a few dozen bytes. The reader must refuse
// them with its error before it asks the heap for what they declare.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "avatar/binary_definition.h"
#include "avatar/nrbf_writer.h"
#include "avatar/record_format_error.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/nrbf_streams.h"

namespace kelo {
namespace {

using namespace nrbf;

constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();

// The wrapper and the record's typed class header; `members` writes the record's four member
// values (and anything after them).
std::vector<uint8_t> record(const std::function<void(NrbfWriter&)>& members) {
    NrbfWriter w;
    writeRecordHead(w);
    members(w);
    return w.take();
}

void nullRun(NrbfWriter& w, int32_t count) {
    w.recordType(RecordType::ObjectNullMultiple);
    w.int32(count);
}

void rest(NrbfWriter& w, int nulls) {
    for (int i = 0; i < nulls; ++i) w.objectNull();
    w.messageEnd();
}

struct HugeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
};

TEST(HostileBinary, HugeDeclaredCountsAreRefusedBeforeAllocating) {
    const HugeCase cases[] = {
        {"string array with no names written",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.arraySingleString(4, kHuge);
         }),
         "the stream ends inside a record"},
        {"string array of one run of 2^31 - 1 nulls",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.arraySingleString(4, kHuge);
             nullRun(w, kHuge);
             rest(w, 2);
         }),
         "references repeat the stream's contents far beyond its size"},
        {"object array of colours with none written",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.objectNull();
             w.recordType(RecordType::ArraySingleObject);
             w.int32(4);
             w.int32(kHuge);
         }),
         "the stream ends inside a record"},
        {"value-type array with no entries written",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.objectNull();
             w.objectNull();
             w.binaryArrayOfClass(4, kHuge, "DnaDef", 2);
         }),
         "the stream ends inside a record"},
        {"two-dimensional array of 65536 x 65536",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.objectNull();
             w.objectNull();
             w.recordType(RecordType::BinaryArray);
             w.int32(4);
             w.byte(uint8_t(ArrayShape::Rectangular));
             w.int32(2);
             w.int32(65536);
             w.int32(65536);
             w.byte(uint8_t(BinaryType::Object));
         }),
         "the array has more than 2^31 elements"},
        {"primitive array of 2^31 - 1 longs",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.objectNull();
             w.objectNull();
             w.recordType(RecordType::ArraySinglePrimitive);
             w.int32(4);
             w.int32(kHuge);
             w.byte(uint8_t(PrimitiveType::Int64));
         }),
         "array length 2147483647 is larger than the rest of the stream can hold"},
        {"class of 2^31 - 1 members",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.objectNull();
             w.objectNull();
             w.recordType(RecordType::ClassWithMembers);
             w.int32(4);
             w.lengthPrefixedString("DnaDef");
             w.int32(kHuge);
         }),
         "member count 2147483647 is larger than the rest of the stream can hold"},
        {"race name of 2^31 - 1 bytes",
         record([](NrbfWriter& w) {
             w.recordType(RecordType::BinaryObjectString);
             w.int32(4);
             for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0x07}) w.byte(b);
         }),
         "string length 2147483647 is larger than the rest of the stream"},
        {"run of 2^31 - 1 nulls among the colours",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.objectNull();
             w.binaryArrayOfClass(4, kHuge, "SharedColorDef", 2);
             nullRun(w, kHuge);
             rest(w, 1);
         }),
         "an element of Colors is null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 256u) << "a stream of a few dozen bytes beyond the headers";
        std::string error;
        size_t largest = 0, total = 0;
        {
            testing::AllocationWatch watch;
            try {
                BinarySerializer().deserialize(c.bytes);
            } catch (const RecordFormatError& e) {
                error = e.what();
            }
            largest = watch.largest();
            total = watch.total();
        }
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_LT(largest, 16u * 1024) << "bytes asked for at once";
        EXPECT_LT(total, 64u * 1024) << "bytes asked for in all";
    }
}

// Streams of a megabyte, built to make the reader's cost grow faster than the stream: arrays
// that each claim 2^31 - 1 items and are closed at once by one run of nulls, and hundreds of
// thousands of references to one colour of 2,000 channels. What the heap is asked for, in all,
// stays within a small multiple of the stream; a record that would expand beyond that is refused.
TEST(HostileBinary, MegabyteStreamsCostInProportionToTheirSize) {
    constexpr size_t kStreamBytes = 1 << 20;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;  // empty when the stream reads
    };
    const Case cases[] = {
        {"arrays claiming 2^31 - 1 items, each closed by one run of nulls",
         record([](NrbfWriter& w) {
             for (int i = 0; i < 4; ++i) w.objectNull();
             for (int32_t id = 10; id < int32_t(10 + kStreamBytes / 14); ++id) {
                 w.arraySingleString(id, kHuge);  // 14 bytes with its run of nulls
                 nullRun(w, kHuge);
             }
             w.messageEnd();
         }),
         ""},
        {"references to one colour of 2,000 channels",
         record([](NrbfWriter& w) {
             w.objectNull();
             w.objectNull();
             w.memberReference(4);
             w.objectNull();
             constexpr int32_t kReferences = int32_t(kStreamBytes / 5);
             w.binaryArrayOfClass(4, kReferences, "SharedColorDef", 2);
             const MemberType color[] = {{"name", BinaryType::String},
                                         {"count", BinaryType::Primitive, PrimitiveType::Int32},
                                         {"channels", BinaryType::Class, PrimitiveType::None, "ColorDef[]", 2}};
             w.classWithMembersAndTypes(-5, "SharedColorDef", color, 2);
             w.objectNull();
             w.int32(2000);
             w.memberReference(6);
             for (int32_t i = 1; i < kReferences; ++i) w.memberReference(-5);
             w.binaryArrayOfClass(6, 2000, "ColorDef", 2);
             const MemberType channel[] = {{"chan", BinaryType::Primitive, PrimitiveType::Int32},
                                           {"mCol", BinaryType::Primitive, PrimitiveType::UInt32},
                                           {"aCol", BinaryType::Primitive, PrimitiveType::UInt32}};
             for (int32_t i = 0; i < 2000; ++i) {
                 if (i == 0) {
                     w.classWithMembersAndTypes(-7, "ColorDef", channel, 2);
                 } else {
                     w.classWithId(-7 - i, -7);
                 }
                 w.int32(i);
                 w.uint32(0xFFFFFFFF);
                 w.uint32(0xFFFFFFFF);
             }
             w.messageEnd();
         }),
         "references repeat the stream's contents far beyond its size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.bytes.size(), kStreamBytes - 14);
        std::string error;
        size_t total = 0;
        {
            testing::AllocationWatch watch;
            try {
                BinarySerializer().deserialize(c.bytes);
            } catch (const RecordFormatError& e) {
                error = e.what();
            }
            total = watch.total();
        }
        if (*c.message) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
        EXPECT_LT(total, 40 * c.bytes.size()) << "bytes asked for in all";
    }
}

}  // namespace
}  // namespace kelo

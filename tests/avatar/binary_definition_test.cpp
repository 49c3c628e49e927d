/*
 * Checks the binary form of an avatar definition in both directions: written bytes are compared
 * with stored vector files, and the reader is given those files, streams put together record by
 * record, and damaged copies. NrbfWriter appends bytes in call order, so a class header must be
 * followed by its member values in the order it lists them, and an array header by its elements.
 * The helpers build on one another: wrapped starts a stream, definitionHeader opens the record
 * inside it, and withDna fills that record up to its Dna. binaryError runs readBinary and turns a
 * failure into text to compare.
 */
#include "avatar/binary_definition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "avatar/definition_json.h"
#include "avatar/example_definition.h"
#include "avatar/nrbf_writer.h"
#include "avatar/record_format_error.h"
#include "tests/support/nrbf_streams.h"

namespace kelo {
namespace {

using namespace nrbf;

// The written stream contains its library name, so the byte comparison needs a serializer set to
// the name in the .bin files. Reading needs no such setting: readBinary takes the same files with
// a default serializer.
constexpr const char* kVectorLibrary = "gen, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Binary mode keeps line ends as they are, so byte offsets stay true. A file that cannot be opened
// gives an empty vector and no error here; a wrong KELO_VECTORS_DIR therefore shows up later, in
// the test that asked for the file.
std::vector<uint8_t> vectorBytes(const std::string& name) {
    std::ifstream in(std::string(KELO_VECTORS_DIR) + "/nrbf/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string vectorText(const std::string& name) {
    std::vector<uint8_t> bytes = vectorBytes(name);
    return std::string(bytes.begin(), bytes.end());
}

AvatarDefinition readBinary(const std::vector<uint8_t>& bytes) { return BinarySerializer().deserialize(bytes); }

// The error a stream gives, or "" when it reads.
std::string binaryError(const std::vector<uint8_t>& bytes) {
    // Only RecordFormatError and types derived from it become text. Another exception leaves this
    // function and fails the calling test, which the byte-flip test relies on.
    try {
        readBinary(bytes);
        return "";
    } catch (const RecordFormatError& e) {
        EXPECT_EQ(e.form(), "binary");
        return e.what();
    }
}

// Each name stands for a pair of files, .json and .bin, that must describe the same record. A name
// added here is picked up by both the writing and the reading test.
const char* const kVectors[] = {"worked-example", "all-absent", "empty-arrays"};

TEST(BinaryForm, WritesTheVectorsByteForByte) {
    BinarySerializer serializer;
    serializer.libraryName = kVectorLibrary;
    for (const char* name : kVectors) {
        SCOPED_TRACE(name);
        AvatarDefinition record = definitionFromJson(vectorText(std::string(name) + ".json"));
        EXPECT_EQ(serializer.serialize(record), vectorBytes(std::string(name) + ".bin"));
    }
}

TEST(BinaryForm, ReadsTheVectors) {
    for (const char* name : kVectors) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBinary(vectorBytes(std::string(name) + ".bin")),
                  definitionFromJson(vectorText(std::string(name) + ".json")));
    }
    // Wardrobe is optional, so comparing it with an empty vector also proves it is present; an
    // absent one would not be equal.
    AvatarDefinition empty = readBinary(vectorBytes("empty-arrays.bin"));
    EXPECT_EQ(empty.Wardrobe, std::vector<NullableString>{}) << "empty arrays stay present";
    // Ties the stored file to exampleDefinition(), so tests that start from either one are talking
    // about the same record.
    EXPECT_EQ(readBinary(vectorBytes("worked-example.bin")), exampleDefinition());
}

TEST(BinaryForm, RecordsTheGameLibraryAndReferencesRepeatedStrings) {
    AvatarDefinition record;
    // "Skin" is used four times: as race, as two wardrobe entries and as a colour name. The search
    // below must still find it once in the bytes, with the other three uses written as references.
    record.RaceName = "Skin";
    record.Wardrobe = std::vector<NullableString>{"Skin", "Skin"};
    record.Colors = std::vector<SharedColorDef>{SharedColorDef("Skin", 1)};
    BinaryDefinition wrapper(record);
    std::vector<uint8_t> bytes = BinaryDefinition::ToBinary(BinarySerializer(), wrapper.adf);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(kDefaultLibraryName), std::string::npos);
    size_t first = text.find("Skin");
    EXPECT_EQ(text.find("Skin", first + 1), std::string::npos) << "an equal string is written once";
    EXPECT_EQ(wrapper.FromBinary(bytes, BinarySerializer()), record);
}

// --- streams written by other conforming writers ---

void systemClassWithMembersAndTypes(NrbfWriter& w, int32_t id, std::string_view name, std::vector<MemberType> members) {
    // The same layout as the library form without the trailing library id.
    NrbfWriter scratch;
    // Library id 0 is a placeholder: its four bytes are the last ones of the record and are not
    // copied.
    scratch.classWithMembersAndTypes(id, name, members, 0);
    std::vector<uint8_t> bytes = scratch.take();
    // The record type is the first byte, so changing it turns the scratch record into the system
    // form.
    bytes[0] = uint8_t(RecordType::SystemClassWithMembersAndTypes);
    // Stops four bytes before the end to leave out the library id. Adding 4 to i, instead of
    // taking 4 from size(), keeps the unsigned arithmetic from wrapping on a short buffer.
    for (size_t i = 0; i + 4 < bytes.size(); ++i) w.byte(bytes[i]);
}

// Writes four value bytes whatever the type, so it suits only 32-bit types. Signed numbers are
// passed as their bits, as in uint32_t(-5000).
void primitiveTyped(NrbfWriter& w, PrimitiveType type, uint32_t value) {
    w.recordType(RecordType::MemberPrimitiveTyped);
    w.byte(uint8_t(type));
    w.uint32(value);
}

// Writes the header alone; the caller must follow it with records that fill exactly length
// elements.
void arraySingleObject(NrbfWriter& w, int32_t id, int32_t length) {
    w.recordType(RecordType::ArraySingleObject);
    w.int32(id);
    w.int32(length);
}

// Writes a one-dimensional array header, leaving the elements to the caller. For
// BinaryType::Primitive the caller must first add the byte that names the primitive type, because
// this helper writes no type details for that item kind.
void binaryArray(NrbfWriter& w, int32_t id, ArrayShape shape, int32_t length, BinaryType item,
                 std::string_view className = {}, int32_t libraryId = 0) {
    w.recordType(RecordType::BinaryArray);
    w.int32(id);
    w.byte(uint8_t(shape));
    w.int32(1);
    w.int32(length);
    // Only the offset shape has a lower bound after the length. Writing it for Single would shift
    // the bytes that follow by four.
    if (shape == ArrayShape::SingleOffset) w.int32(0);
    w.byte(uint8_t(item));
    if (item == BinaryType::Class || item == BinaryType::SystemClass) w.lengthPrefixedString(className);
    // A system class is named without a library, so the id follows the name for Class alone.
    if (item == BinaryType::Class) w.int32(libraryId);
}

void nullRun(NrbfWriter& w, int32_t count) {
    // The short form has one byte for the count, so 255 is the largest run it can hold; from 256
    // on the count takes four bytes.
    if (count < 256) {
        w.recordType(RecordType::ObjectNullMultiple256);
        w.byte(uint8_t(count));
    } else {
        w.recordType(RecordType::ObjectNullMultiple);
        w.int32(count);
    }
}

// Records with every shape a class description without types must carry: null and empty names
// side by side, absent and empty arrays, extreme numbers, and values whose raw bytes look like
// records (2056 is 08 08 00 00, a typed-primitive record header).
std::vector<AvatarDefinition> untypedSamples() {
    AvatarDefinition nulls;
    nulls.RaceName = "Orc";
    nulls.Wardrobe = std::vector<NullableString>{"Shirt", std::nullopt, "", "Shirt", std::nullopt};
    SharedColorDef unnamed(std::nullopt, 2);
    unnamed.SetChannels({{1, 0xFFFFFFFFu, 0x80000001u}, {8, 0x0808u, 0}});
    nulls.Colors = std::vector<SharedColorDef>{unnamed, SharedColorDef("", 1), SharedColorDef("Skin", 8)};
    nulls.Dna = std::vector<DnaDef>{{std::nullopt, -32768}, {"", 2056}, {"height", INT32_MAX}};
    AvatarDefinition empty;
    empty.RaceName = "";
    // emplace() makes each optional present but empty. That differs from the default
    // AvatarDefinition() in the returned list, whose arrays are absent, and a reader that mixed
    // the two up would fail on one of these samples.
    empty.Wardrobe.emplace();
    empty.Colors.emplace();
    empty.Dna.emplace();
    // The record with null names must stay last, because NullNamesSurviveTheBinaryForm takes it
    // with back().
    return {exampleDefinition(), AvatarDefinition(), empty, nulls};
}

TEST(BinaryForm, ClassesDescribedWithoutTypesReadAndConvertToJsonAndBack) {
    BinarySerializer serializer;
    int sample = 0;
    for (const AvatarDefinition& record : untypedSamples()) {
        SCOPED_TRACE(sample++);
        // One sample goes through three conversions: untyped stream to record, record to JSON and
        // back, then through the typed stream that serialize writes. Each result is compared with
        // the starting record, so a failure shows which step lost something.
        const AvatarDefinition read = readBinary(untypedRecordStream(record));
        EXPECT_EQ(read, record);
        const AvatarDefinition back = definitionFromJson(definitionToJson(read));
        EXPECT_EQ(back, record);
        EXPECT_EQ(readBinary(serializer.serialize(back)), record);
    }
}

TEST(BinaryForm, NullNamesSurviveTheBinaryForm) {
    const AvatarDefinition record = untypedSamples().back();
    const std::vector<uint8_t> bytes = BinarySerializer().serialize(record);
    const AvatarDefinition read = readBinary(bytes);
    // Stops the test here if the wardrobe is absent, since the next lines dereference it.
    ASSERT_TRUE(read.Wardrobe);
    EXPECT_EQ((*read.Wardrobe)[1], std::nullopt);
    EXPECT_EQ((*read.Wardrobe)[2], "");
    EXPECT_EQ(read.Colors->at(0).name, std::nullopt);
    EXPECT_EQ(read.Dna->at(0).Name, std::nullopt);
    EXPECT_EQ(read.Dna->at(1).Name, "");
    EXPECT_EQ(read, record);
}

TEST(BinaryForm, ReadsUntypedClassesObjectArraysAndForwardReferences) {
    NrbfWriter w;
    w.header(1);
    w.binaryLibrary(2, "Other.Library");
    classWithMembers(w, 1, "BinaryDefinition", {"adf"}, 2);
    w.memberReference(3);  // the record itself stands at the top level, after the wrapper
    // The members are listed in the reverse of the order used by definitionHeader, so the reader
    // has to match them by name. The values below follow this order: null Dna, then Colors,
    // Wardrobe and RaceName.
    classWithMembers(w, 3, "AvatarDefinition", {"Dna", "Colors", "Wardrobe", "RaceName"}, 2);
    w.objectNull();
    arraySingleObject(w, 4, 2);
    classWithMembers(w, 5, "SharedColorDef", {"name", "count", "channels"}, 2);
    w.memberReference(20);  // a string written later
    // The class header gives no member types, so a number has to bring its own type in a
    // typed-primitive record. In the typed classes of the next test the same count is four bare
    // bytes.
    primitiveTyped(w, PrimitiveType::Int32, 3);
    arraySingleObject(w, 6, 1);
    classWithMembers(w, 7, "ColorDef", {"chan", "mCol", "aCol"}, 2);
    primitiveTyped(w, PrimitiveType::Int32, 2);
    primitiveTyped(w, PrimitiveType::UInt32, 0xFF000000u);
    primitiveTyped(w, PrimitiveType::UInt32, 0x80101010u);
    // Object 8 reuses the class description of object 5, so its three values follow at once
    // without member names.
    w.classWithId(8, 5);
    w.binaryObjectString(9, "Skin");
    primitiveTyped(w, PrimitiveType::Int32, 1);
    w.objectNull();  // a colour without a channel array
    // Five elements are filled by four records: "Shirt", a run of two nulls, a reference back to
    // "Shirt", and one null.
    w.arraySingleString(10, 5);
    w.binaryObjectString(11, "Shirt");
    nullRun(w, 2);
    w.memberReference(11);
    w.objectNull();
    w.memberReference(20);
    // Object 20 is defined here, after both places that refer to it: the first colour's name and
    // RaceName. The reader can resolve them only once it has read this far.
    w.binaryObjectString(20, "HumanFemale");
    w.messageEnd();

    AvatarDefinition record = readBinary(w.take());
    EXPECT_EQ(record.RaceName, "HumanFemale");
    EXPECT_EQ(record.Wardrobe, (std::vector<NullableString>{"Shirt", std::nullopt, std::nullopt, "Shirt", std::nullopt}))
        << "null entries stay null";
    SharedColorDef hair("HumanFemale", 3);
    hair.SetChannels({{2, 0xFF000000u, 0x80101010u}});
    // The second colour was written with a null channel array, yet it equals a SharedColorDef that
    // was given no channels.
    EXPECT_EQ(record.Colors, (std::vector<SharedColorDef>{hair, SharedColorDef("Skin", 1)}));
    EXPECT_FALSE(record.Dna);
}

TEST(BinaryForm, ReadsSystemClassesBinaryArraysOfEveryItemTypeAndLateLibraries) {
    NrbfWriter w;
    w.header(1);
    systemClassWithMembersAndTypes(w, 1, "BinaryDefinition", {{"adf", BinaryType::Object}});
    w.binaryLibrary(5, "late library");  // right before its first use, inside a member
    const MemberType definition[] = {
        {"RaceName", BinaryType::String},
        {"Wardrobe", BinaryType::Object},
        {"Colors", BinaryType::ObjectArray},
        {"Dna", BinaryType::SystemClass, PrimitiveType::None, "DnaDef[]"},
    };
    // Class objects in this stream also use negative ids, here -2, -8, -12 and -13. Object -13
    // names -12 as its class description, so the sign must survive in both the object id and the
    // reference to it.
    w.classWithMembersAndTypes(-2, "AvatarDefinition", definition, 5);
    w.binaryObjectString(3, "Orc");
    binaryArray(w, 4, ArrayShape::Single, 4, BinaryType::String);
    w.memberReference(3);  // a string written earlier
    nullRun(w, 2);
    w.binaryObjectString(6, "Cape");
    binaryArray(w, 7, ArrayShape::SingleOffset, 1, BinaryType::Class, "SharedColorDef", 5);
    systemClassWithMembersAndTypes(w, -8, "SharedColorDef",
                                   {{"name", BinaryType::String},
                                    {"count", BinaryType::Primitive, PrimitiveType::Int32},
                                    {"channels", BinaryType::Class, PrimitiveType::None, "ColorDef[]", 5}});
    w.binaryObjectString(9, "Eyes");
    // The header declares count as a primitive Int32, so the value stands as four bare bytes
    // without a record type.
    w.int32(2);
    w.memberReference(10);
    binaryArray(w, 11, ArrayShape::Single, 2, BinaryType::Object);
    const MemberType dna[] = {{"Name", BinaryType::Object}, {"val", BinaryType::Object}};
    w.classWithMembersAndTypes(-12, "DnaDef", dna, 5);
    w.memberReference(3);
    // val is declared as Object, so the number must be a full typed record. The reader has to
    // accept it as the same 32-bit value a primitive member would give.
    primitiveTyped(w, PrimitiveType::Int32, uint32_t(-5000));
    w.classWithId(-13, -12);
    w.binaryObjectString(14, "x");
    primitiveTyped(w, PrimitiveType::Int32, 7);
    // Defines the channel array that the colour referred to earlier, with length 0. The expected
    // colour has no channels set, so an empty array compares equal to that, as a null one does in
    // the test above.
    w.binaryArrayOfClass(10, 0, "ColorDef", 5);
    w.messageEnd();

    AvatarDefinition record = readBinary(w.take());
    EXPECT_EQ(record.RaceName, "Orc");
    EXPECT_EQ(record.Wardrobe, (std::vector<NullableString>{"Orc", std::nullopt, std::nullopt, "Cape"}));
    EXPECT_EQ(record.Colors, (std::vector<SharedColorDef>{SharedColorDef("Eyes", 2)}));
    EXPECT_EQ(record.Dna, (std::vector<DnaDef>{{"Orc", -5000}, {"x", 7}}));
}

// --- damaged and hostile streams ---

// A stream with the wrapper's typed header; `body` writes the adf value and anything after it.
std::vector<uint8_t> wrapped(const std::function<void(NrbfWriter&)>& body) {
    // The header names object 1 as the root, and the wrapper class below takes that id. The body
    // must write the value of adf first, and also MessageEnd if the case needs one.
    NrbfWriter w;
    w.header(1);
    w.binaryLibrary(2, "lib");
    const MemberType adf[] = {{"adf", BinaryType::Class, PrimitiveType::None, "AvatarDefinition", 2}};
    w.classWithMembersAndTypes(1, "BinaryDefinition", adf, 2);
    body(w);
    return w.take();
}

// The record's typed class header with all four members of reference type.
void definitionHeader(NrbfWriter& w, int32_t id = -3) {
    const MemberType members[] = {
        {"RaceName", BinaryType::String},
        {"Wardrobe", BinaryType::StringArray},
        {"Colors", BinaryType::Class, PrimitiveType::None, "SharedColorDef[]", 2},
        {"Dna", BinaryType::Class, PrimitiveType::None, "DnaDef[]", 2},
    };
    w.classWithMembersAndTypes(id, "AvatarDefinition", members, 2);
}

// A whole record whose Dna member refers to object 4, written by `dna` at the top level.
std::vector<uint8_t> withDna(const std::function<void(NrbfWriter&)>& dna) {
    // RaceName, Wardrobe and Colors are null, so an error can come only from Dna. The body must
    // define object 4, since the reference to it is already written.
    return wrapped([&](NrbfWriter& w) {
        definitionHeader(w);
        w.objectNull();
        w.objectNull();
        w.objectNull();
        w.memberReference(4);
        dna(w);
        w.messageEnd();
    });
}

void dnaHeader(NrbfWriter& w, int32_t id, PrimitiveType valType = PrimitiveType::Int32) {
    const MemberType members[] = {{"Name", BinaryType::String}, {"val", BinaryType::Primitive, valType}};
    w.classWithMembersAndTypes(id, "DnaDef", members, 2);
}

// The message needs to be only a part of the reader's error, so a case may leave out the byte
// offset where it adds nothing.
struct HostileCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
};

TEST(BinaryForm, RejectsDamagedAndHostileStreamsWithTheirOffset) {
    std::vector<uint8_t> example = vectorBytes("worked-example.bin");
    // Overwrites bytes in a copy and keeps the length, so later offsets do not move. The positions
    // used below belong to worked-example.bin, and a change to that file means finding them again.
    auto patched = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> copy = example;
        for (uint8_t b : bytes) copy.at(offset++) = b;
        return copy;
    };
    // The file is 719 bytes long, so the added byte sits at offset 719, just after MessageEnd at
    // 718.
    std::vector<uint8_t> trailing = example;
    trailing.push_back(0);

    // String lengths hold seven bits per byte, lowest first: FF FF 03 is 127 + 127 * 128 + 3 *
    // 16384 = 65535. Fixed-width numbers are little-endian, so putting 00 at 441 turns a small
    // negative id into FFFFFF00, which is -256.
    const HostileCase cases[] = {
        {"empty", {}, "binary, byte offset 0: the stream ends inside a record"},
        {"no header", {11}, "byte offset 0: the stream does not begin with a serialization header"},
        {"version", patched(9, {2}), "byte offset 0: unsupported format version 2.0"},
        {"unknown record type", patched(234, {0x20}), "byte offset 234: unknown record type 32"},
        {"MessageEnd as a value", patched(234, {0x0B}), "byte offset 234: a MessageEnd record cannot stand for a value"},
        {"bytes after the end", trailing, "byte offset 719: bytes follow the end of the message"},
        {"string length beyond the stream", patched(239, {0xFF, 0xFF, 0x03}),
         "byte offset 239: string length 65535 is larger than the rest of the stream"},
        {"string length over five bytes", patched(239, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "byte offset 239: string length does not fit 31 bits"},
        {"member count beyond the stream", patched(159, {0xFF, 0xFF, 0xFF, 0x7F}),
         "byte offset 159: member count 2147483647 is larger than the rest of the stream can hold"},
        {"negative array length", patched(271, {0xFF, 0xFF, 0xFF, 0xFF}), "byte offset 271: negative array length -1"},
        {"array longer than its elements", patched(271, {0x00, 0x00, 0x00, 0x7F}),
         "byte offset 718: a MessageEnd record cannot stand for a value"},
        {"id used twice", patched(276, {0x04}), "byte offset 275: object id 4 is used twice"},
        {"dangling reference", patched(252, {0x63}), "byte offset 251: Wardrobe refers to object 99, which is never defined"},
        {"reference to the wrong kind", patched(252, {0x06}),
         "byte offset 251: Wardrobe is an array, not an array of strings"},
        {"class layout never defined", patched(441, {0x00}),
         "byte offset 441: class description -256 is not defined before its use"},
        {"unknown library", patched(133, {0x09}), "byte offset 133: library id 9 is not defined before its use"},
        {"unexpected class", patched(356, {'X'}), "byte offset 350: unexpected class \"XharedColorDef\" in an avatar record"},
        {"member renamed", patched(380, {'C'}), "byte offset 350: class SharedColorDef must have exactly one member count"},
        {"member of the wrong type", patched(630, {0x09}), "byte offset 593: member ColorDef.mCol has the wrong type"},
        {"cycle through the record", patched(252, {0x01}), "Wardrobe is class \"BinaryDefinition\", not an array of strings"},
        {"channels pointing back at the colours", patched(432, {0x06}),
         "byte offset 431: SharedColorDef.channels is an array, not an array of ColorDef"},
        {"far id used again once the id table has grown past it", wrapped([](NrbfWriter& w) {
             definitionHeader(w);
             w.objectNull();
             w.memberReference(4);
             w.objectNull();
             w.objectNull();
             // The 2103 elements are "far", 2100 strings with ids 10 to 2109, "next to it" and
             // "again". The count is exact, so the second use of id 5000 is the one thing wrong.
             w.arraySingleString(4, 2103);
             w.binaryObjectString(5000, "far");
             for (int32_t id = 10; id < 2110; ++id) w.binaryObjectString(id, "near");
             w.binaryObjectString(5001, "next to it");
             w.binaryObjectString(5000, "again");
             w.messageEnd();
         }),
         "object id 5000 is used twice"},
        {"null run beyond the array", withDna([](NrbfWriter& w) {
             w.binaryArrayOfClass(4, 2, "DnaDef", 2);
             nullRun(w, 3);
         }),
         "a run of nulls goes past the end of its array"},
        {"null element of a value-type array", withDna([](NrbfWriter& w) {
             w.binaryArrayOfClass(4, 1, "DnaDef", 2);
             w.objectNull();
         }),
         "an element of Dna is null"},
        {"element of another class", withDna([](NrbfWriter& w) {
             w.binaryArrayOfClass(4, 1, "DnaDef", 2);
             definitionHeader(w, -5);
             // Four nulls complete the object, so the stream is well formed and the class of the
             // element is what gets refused.
             for (int i = 0; i < 4; ++i) w.objectNull();
         }),
         "an element of Dna is class \"AvatarDefinition\", not DnaDef"},
        {"int member typed as a string value", withDna([](NrbfWriter& w) {
             w.binaryArrayOfClass(4, 1, "DnaDef", 2);
             // Declaring val as Object lets the header pass, so the string is noticed only when
             // the value is turned into an integer.
             const MemberType members[] = {{"Name", BinaryType::String}, {"val", BinaryType::Object}};
             w.classWithMembersAndTypes(-5, "DnaDef", members, 2);
             w.objectNull();
             w.binaryObjectString(6, "12");
         }),
         "DnaDef.val is not a 32-bit integer"},
        {"primitive of another width", withDna([](NrbfWriter& w) {
             w.binaryArrayOfClass(4, 1, "DnaDef", 2);
             // No member values follow this header. The expected message therefore also shows that
             // declared types are checked before values are read; otherwise the MessageEnd would
             // be reported.
             dnaHeader(w, -5, PrimitiveType::Int64);
         }),
         "member DnaDef.val has the wrong type"},
        {"primitive array elements beyond the stream", withDna([](NrbfWriter& w) {
             // A thousand Int64 values need 8000 bytes, and one MessageEnd byte follows, so the
             // length must be refused before the elements are read.
             binaryArray(w, 4, ArrayShape::Single, 1000, BinaryType::Primitive);
             w.byte(uint8_t(PrimitiveType::Int64));
         }),
         "array length 1000 is larger than the rest of the stream can hold"},
        {"rectangular array", withDna([](NrbfWriter& w) {
             // Rank 2 with lengths 1 and 1 holds a single element, the null below. The array can
             // be read as records but cannot serve as the Dna list.
             w.recordType(RecordType::BinaryArray);
             w.int32(4);
             w.byte(uint8_t(ArrayShape::Rectangular));
             w.int32(2);
             w.int32(1);
             w.int32(1);
             w.byte(uint8_t(BinaryType::Object));
             w.objectNull();
         }),
         "Dna is an array, not an array of DnaDef"},
        {"null record in place of the value type", wrapped([](NrbfWriter& w) {
             w.objectNull();
             w.messageEnd();
         }),
         "BinaryDefinition.adf is null"},
        {"null run outside an array", wrapped([](NrbfWriter& w) { nullRun(w, 1); }),
         "a run of nulls stands outside an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = binaryError(c.bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(BinaryForm, RootOfAnotherClassIsATypeMismatch) {
    NrbfWriter string;
    string.header(1);
    string.binaryObjectString(1, "HumanFemale");
    string.messageEnd();
    EXPECT_THROW(readBinary(string.take()), RecordTypeMismatchError);

    std::vector<uint8_t> dnaRoot = withDna([](NrbfWriter& w) {
        w.binaryArrayOfClass(4, 0, "DnaDef", 2);
        dnaHeader(w, 9);
        w.objectNull();
        w.int32(1);
    });
    // Byte 0 is the header's record type and byte 1 the lowest byte of the root id, so this
    // changes the root from 1 to 9. Object 9 is the extra entry written after the empty Dna array.
    dnaRoot[1] = 9;  // the header names the DNA entry as the root
    try {
        readBinary(dnaRoot);
        ADD_FAILURE() << "no error";
    } catch (const RecordTypeMismatchError& e) {
        EXPECT_NE(std::string(e.what()).find("the root object is an object, not a BinaryDefinition"), std::string::npos)
            << e.what();
    }
}

TEST(BinaryForm, EveryTruncationAndByteFlipFailsCleanly) {
    std::vector<uint8_t> example = vectorBytes("worked-example.bin");
    // The length stops one short of the whole file, because the complete stream reads without an
    // error.
    for (size_t length = 0; length < example.size(); ++length) {
        std::vector<uint8_t> prefix(example.begin(), example.begin() + std::ptrdiff_t(length));
        EXPECT_NE(binaryError(prefix), "") << length;
    }
    // The three masks change the lowest bit, the highest bit, and the whole byte. Some results are
    // still valid records, such as one with another letter in a name, so the returned text is not
    // checked.
    for (size_t i = 0; i < example.size(); ++i) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> damaged = example;
            damaged[i] ^= flip;
            binaryError(damaged);  // reads or fails with the reader's error, never anything else
        }
    }
}

TEST(BinaryForm, DeepNestingIsRefused) {
    // Forty headers are opened without any values, so a reader that lacked the depth limit would
    // report the end of the stream instead. The ids run from -10 to -49 to avoid a duplicate.
    std::vector<uint8_t> deep = wrapped([](NrbfWriter& w) {
        // Each DNA entry's name is written as another DNA entry in place.
        for (int i = 0; i < 40; ++i) classWithMembers(w, -10 - i, "DnaDef", {"Name", "val"}, 2);
    });
    EXPECT_NE(binaryError(deep).find("objects are nested more than 32 deep"), std::string::npos) << binaryError(deep);
}

TEST(BinaryForm, SharedReferencesCannotBlowTheRecordUp) {
    std::string name(100000, 'n');
    NrbfWriter w;
    w.header(1);
    w.binaryLibrary(2, "lib");
    const MemberType adf[] = {{"adf", BinaryType::Class, PrimitiveType::None, "AvatarDefinition", 2}};
    w.classWithMembersAndTypes(1, "BinaryDefinition", adf, 2);
    definitionHeader(w);
    w.objectNull();
    w.memberReference(4);
    w.objectNull();
    w.objectNull();
    w.arraySingleString(4, 100000);
    w.binaryObjectString(5, name);
    // Starts at 1 because the string itself is element 0. A reference takes five bytes, so about
    // 500 kB of references plus the 100 kB name would expand to 100000 * 100000 bytes.
    for (int i = 1; i < 100000; ++i) w.memberReference(5);  // 10 GB of names from 600 kB
    w.messageEnd();
    std::string error = binaryError(w.take());
    EXPECT_NE(error.find("references repeat the stream's contents far beyond its size"), std::string::npos) << error;
}

}  // namespace
}  // namespace kelo

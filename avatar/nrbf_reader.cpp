#include "avatar/nrbf_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "avatar/record_format_error.h"

namespace kelo::nrbf {

void failAt(size_t offset, std::string_view problem) {
    throw RecordFormatError("binary", "byte offset " + std::to_string(offset), std::string(problem));
}

bool ObjectIds::addElsewhere(int32_t id, uint32_t index) {
    const size_t at = slot(id);
    // An id past the table when it came may lie within it now: the map is asked too.
    if ((at < table_.size() && table_[at] != 0) || others_.count(id)) return false;
    ++count_;
    const size_t limit = 2 * (2 * count_ + 1024);  // the slot of the id 2 * count + 1024
    if (at < table_.size()) {
        table_[at] = index + 1;
    } else if (at <= limit) {
        table_.resize(std::min(std::max({at + 1, 2 * table_.size(), size_t(128)}), limit + 1));
        table_[at] = index + 1;
    } else {
        others_.emplace(id, index);
    }
    return true;
}

int64_t ObjectIds::findElsewhere(int32_t id) const {
    auto it = others_.find(id);
    return it == others_.end() ? -1 : int64_t(it->second);
}

void ObjectIds::expect(size_t objects) {
    const size_t size = 2 * std::min(2 * objects, size_t(1024)) + 1;
    if (table_.size() < size) table_.resize(size);
}

std::span<Value> ValueStore::addChunk(size_t count) {
    if (count > kChunk / 4) {
        // The last chunk's rest stays for short runs.
        chunks_.push_back(std::make_unique_for_overwrite<Value[]>(count));
        return {chunks_.back().get(), count};
    }
    chunks_.push_back(std::make_unique_for_overwrite<Value[]>(kChunk));
    next_ = chunks_.back().get();
    left_ = kChunk;
    return add(count);
}

namespace {

// The reader's error for a fault about a number: "<before><number><after>". Made out of line, so
// that the paths reading sound bytes stay small.
[[noreturn, gnu::cold, gnu::noinline]] void failAbout(size_t offset, std::string_view before, int64_t number,
                                                      std::string_view after = {}) {
    failAt(offset, std::string(before) + std::to_string(number) + std::string(after));
}

// Bytes a primitive of fixed size takes; 0 for the variable-size ones (Char, Decimal) and for
// codes that are no primitive at all.
size_t fixedSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        default: return 0;
    }
}

bool isValuePrimitive(uint8_t code) { return code >= 1 && code <= 16 && code != 4; }

// How the primitive members of a class described without types, but whose types the layout
// check supplies, are written: as raw values (the reference writer) or as records.
enum class UntypedPrimitives { Raw, Records };

class Parser {
public:
    Parser(std::span<const uint8_t> bytes, const LayoutCheck& check, UntypedPrimitives untyped)
        : bytes_(bytes), check_(check), untyped_(untyped) {
        // A record of the game takes about 18 bytes of stream per object: the id tables start at
        // that size, up to a few kilobytes, and grow with what is read.
        graph_.objectsById.expect(std::min<size_t>(bytes.size() / 16 + 8, 1024));
        graph_.layouts.reserve(8);
        graph_.members.reserve(16);
        scratch_.reserve(64);
    }

    // Whether an untyped class with primitive members was met, so that the other reading of
    // them could give another result.
    bool metUntypedPrimitives() const { return metUntypedPrimitives_; }

    Graph run() {
        size_t at = pos_;
        if (uint8_t(readRecordType()) != uint8_t(RecordType::SerializedStreamHeader)) {
            failAt(at, "the stream does not begin with a serialization header");
        }
        graph_.rootId = i32();
        i32();  // header id
        int32_t major = i32();
        int32_t minor = i32();
        if (major != 1 || minor != 0) {
            failAt(at, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }
        for (;;) {
            at = pos_;
            RecordType type = readRecordType();
            if (type == RecordType::MessageEnd) break;
            if (type == RecordType::BinaryLibrary) {
                readLibrary(at);
            } else if (isObjectRecord(type)) {
                readObject(type, at);
            } else {
                failAt(at, "a " + recordName(type) + " record cannot stand outside an object");
            }
        }
        if (pos_ != bytes_.size()) failAt(pos_, "bytes follow the end of the message");
        return std::move(graph_);
    }

private:
    // --- primitives of the format ---

    void need(size_t count) {
        if (bytes_.size() - pos_ < count) failAt(pos_, "the stream ends inside a record");
    }
    size_t remaining() const { return bytes_.size() - pos_; }

    uint8_t u8() {
        need(1);
        return bytes_[pos_++];
    }
    template <size_t Size>
    uint64_t littleEndian() {
        need(Size);
        const uint8_t* at = bytes_.data() + pos_;
        pos_ += Size;
        uint64_t v = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, at, Size);  // one load
        } else {
            for (size_t i = 0; i < Size; ++i) v |= uint64_t(at[i]) << (8 * i);
        }
        return v;
    }
    int32_t i32() { return int32_t(uint32_t(littleEndian<4>())); }

    // A count or length: not negative, and at most what `bytesEach` bytes per item leave room for.
    int32_t count(const char* what, size_t bytesEach) {
        size_t at = pos_;
        int32_t n = i32();
        if (n < 0) failAbout(at, "negative " + std::string(what) + " ", n);
        if (bytesEach > 0 && size_t(n) > remaining() / bytesEach) {
            failAbout(at, std::string(what) + " ", n, " is larger than the rest of the stream can hold");
        }
        return n;
    }

    std::string_view lengthPrefixedString() {
        size_t at = pos_;
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = u8();
            if (i == 4 && (b & 0xF8) != 0) failAt(at, "string length does not fit 31 bits");
            length |= uint32_t(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        if (length > remaining()) failAbout(at, "string length ", length, " is larger than the rest of the stream");
        auto text = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return text;
    }

    RecordType readRecordType() {
        size_t at = pos_;
        uint8_t code = u8();
        if (code > uint8_t(RecordType::ArraySingleString)) failAbout(at, "unknown record type ", code);
        return RecordType(code);
    }

    static std::string recordName(RecordType type) {
        static const char* const kNames[] = {
            "SerializedStreamHeader", "ClassWithId", "SystemClassWithMembers", "ClassWithMembers",
            "SystemClassWithMembersAndTypes", "ClassWithMembersAndTypes", "BinaryObjectString", "BinaryArray",
            "MemberPrimitiveTyped", "MemberReference", "ObjectNull", "MessageEnd", "BinaryLibrary",
            "ObjectNullMultiple256", "ObjectNullMultiple", "ArraySinglePrimitive", "ArraySingleObject",
            "ArraySingleString"};
        return kNames[uint8_t(type)];
    }

    static bool isObjectRecord(RecordType type) {
        switch (type) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: return true;
            default: return false;
        }
    }

    PrimitiveType primitiveType() {
        size_t at = pos_;
        uint8_t code = u8();
        if (!isValuePrimitive(code)) {
            failAbout(at, "invalid primitive type ", code);
        }
        return PrimitiveType(code);
    }

    // A primitive value written raw.
    Value primitive(PrimitiveType type) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.primitive = type;
        v.offset = uint32_t(pos_);
        switch (fixedSize(type)) {
            case 1: v.bits = littleEndian<1>(); return v;
            case 2: v.bits = littleEndian<2>(); return v;
            case 4: v.bits = littleEndian<4>(); return v;
            case 8: v.bits = littleEndian<8>(); return v;
            default: break;
        }
        if (type == PrimitiveType::Char) {
            uint8_t lead = u8();  // one UTF-8 encoded character
            size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            need(more);
            pos_ += more;
        } else if (type == PrimitiveType::Decimal) {
            lengthPrefixedString();
        } else {
            failAbout(v.offset, "a primitive of type ", int(type), " has no raw value");
        }
        return v;
    }

    // --- records ---

    void readLibrary(size_t at) {
        int32_t id = i32();
        std::string_view name = lengthPrefixedString();
        if (!graph_.libraries.emplace(id, name).second) failAbout(at, "library id ", id, " is used twice");
    }

    void requireLibrary(int32_t id, size_t at) {
        if (!graph_.libraries.count(id)) failAbout(at, "library id ", id, " is not defined before its use");
    }

    TypeInfo typeAdditionalInfo(BinaryType type) {
        TypeInfo info;
        info.type = type;
        switch (type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: info.primitive = primitiveType(); break;
            case BinaryType::SystemClass: info.className = lengthPrefixedString(); break;
            case BinaryType::Class:
                info.className = lengthPrefixedString();
                info.libraryId = i32();
                break;
            default: break;
        }
        return info;
    }

    BinaryType binaryType() {
        size_t at = pos_;
        uint8_t code = u8();
        if (code > uint8_t(BinaryType::PrimitiveArray)) failAbout(at, "invalid member type ", code);
        return BinaryType(code);
    }

    // ClassInfo, then MemberTypeInfo when typed, then the library id unless a system class.
    uint32_t readLayout(RecordType type, size_t at, int32_t& objectId) {
        ClassLayout layout;
        objectId = i32();
        layout.name = lengthPrefixedString();
        const auto members = uint32_t(count("member count", 1));
        std::vector<Member>& table = graph_.members;
        layout.firstMember = uint32_t(table.size());
        layout.memberCount = members;
        for (uint32_t i = 0; i < members; ++i) table.push_back({lengthPrefixedString(), {}});
        const std::span<Member> described(table.data() + layout.firstMember, members);
        layout.typed = type == RecordType::ClassWithMembersAndTypes || type == RecordType::SystemClassWithMembersAndTypes;
        if (layout.typed) {
            need(members);
            for (Member& member : described) member.type.type = binaryType();
            for (Member& member : described) member.type = typeAdditionalInfo(member.type.type);
        }
        if (type == RecordType::ClassWithMembersAndTypes || type == RecordType::ClassWithMembers) {
            size_t libraryAt = pos_;
            requireLibrary(i32(), libraryAt);
        }
        if (check_) check_(layout, described, at);
        graph_.layouts.push_back(layout);
        return uint32_t(graph_.layouts.size() - 1);
    }

    // Adds an object under its id; the values are filled in later. It keeps its place in the
    // table while objects inside it are added.
    Object& addObject(Object::Kind kind, int32_t id, size_t at) {
        if (!graph_.objectsById.add(id, uint32_t(graph_.objects.size()))) failAbout(at, "object id ", id, " is used twice");
        Object& object = graph_.objects.add();
        object.kind = kind;
        object.id = id;
        object.offset = uint32_t(at);
        return object;
    }

    // Reads the object of a record and returns its index. The record's own object is the next
    // one added: every record reads its head before the objects inside it.
    uint32_t readObject(RecordType type, size_t at) {
        if (++depth_ > kMaxNesting) failAbout(at, "objects are nested more than ", kMaxNesting, " deep");
        const auto index = uint32_t(graph_.objects.size());
        switch (type) {
            case RecordType::BinaryObjectString: {
                int32_t id = i32();
                std::string_view text = lengthPrefixedString();
                addObject(Object::Kind::String, id, at).text = text;
                break;
            }
            case RecordType::ClassWithId: {
                int32_t id = i32();
                size_t metadataAt = pos_;
                int32_t metadataId = i32();
                const Object* described = graph_.find(metadataId);
                if (!described || described->kind != Object::Kind::Class) {
                    failAbout(metadataAt, "class description ", metadataId, " is not defined before its use");
                }
                const uint32_t layout = described->layout;
                Object& object = addObject(Object::Kind::Class, id, at);
                object.layout = layout;
                readMembers(object, layout);
                break;
            }
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: {
                int32_t id = 0;
                const uint32_t layout = readLayout(type, at, id);
                Object& object = addObject(Object::Kind::Class, id, at);
                object.layout = layout;
                readMembers(object, layout);
                break;
            }
            case RecordType::BinaryArray: readBinaryArray(at); break;
            case RecordType::ArraySinglePrimitive: {
                int32_t id = i32();
                int32_t length = count("array length", 1);
                TypeInfo item{BinaryType::Primitive, primitiveType(), 0, {}};
                Object& array = addObject(Object::Kind::Array, id, at);
                array.item = item;
                readElements(array, length);
                break;
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                int32_t id = i32();
                int32_t length = count("array length", 0);
                Object& array = addObject(Object::Kind::Array, id, at);
                array.item.type = type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
                readElements(array, length);
                break;
            }
            default: failAt(at, "a " + recordName(type) + " record is not an object");
        }
        --depth_;
        return index;
    }

    void readBinaryArray(size_t at) {
        int32_t id = i32();
        size_t shapeAt = pos_;
        uint8_t shape = u8();
        if (shape > uint8_t(ArrayShape::RectangularOffset)) failAbout(shapeAt, "invalid array shape ", shape);
        size_t rankAt = pos_;
        int32_t rank = count("array rank", 4);
        if (rank < 1) failAt(rankAt, "array rank 0");
        int64_t elements = 1;
        for (int32_t i = 0; i < rank; ++i) {
            elements *= count("array length", 0);
            if (elements > INT32_MAX) failAt(rankAt, "the array has more than 2^31 elements");
        }
        bool zeroLowerBounds = true;
        if (shape >= uint8_t(ArrayShape::SingleOffset)) {
            need(size_t(rank) * 4);
            for (int32_t i = 0; i < rank; ++i) zeroLowerBounds = zeroLowerBounds && i32() == 0;
        }
        TypeInfo item = typeAdditionalInfo(binaryType());
        if (item.type == BinaryType::Primitive && size_t(elements) > remaining() / std::max<size_t>(1, fixedSize(item.primitive))) {
            failAbout(rankAt, "array length ", elements, " is larger than the rest of the stream can hold");
        }
        Object& array = addObject(Object::Kind::Array, id, at);
        array.shape = ArrayShape(shape);
        array.rank = rank;
        array.zeroLowerBounds = zeroLowerBounds;
        array.item = item;
        readElements(array, int32_t(elements));
    }

    // A class object's members go straight to the graph's table. Each takes a byte at least, so
    // their slots are never more than the bytes left; a class the rest of the stream cannot hold
    // is read up to its fault, keeping nothing.
    void readMembers(Object& object, uint32_t layoutIndex) {
        const ClassLayout layout = graph_.layouts[layoutIndex];
        if (layout.memberCount > remaining()) {
            for (uint32_t i = 0; i < layout.memberCount; ++i) memberValue(layout, i);
            failAt(pos_, "the stream ends inside a record");  // not reached: the values ran out first
        }
        const std::span<Value> members = graph_.values.add(layout.memberCount);
        object.values = members.data();
        object.valueCount = layout.memberCount;
        for (uint32_t i = 0; i < layout.memberCount; ++i) members[i] = memberValue(layout, i);
    }

    Value memberValue(const ClassLayout& layout, uint32_t i) {
        // Read afresh each time: reading a value may add members and move the table.
        const TypeInfo& type = graph_.members[layout.firstMember + i].type;
        const bool primitiveMember = type.type == BinaryType::Primitive;
        if (primitiveMember && !layout.typed) metUntypedPrimitives_ = true;
        if (primitiveMember && (layout.typed || untyped_ == UntypedPrimitives::Raw)) return primitive(type.primitive);
        return valueRecord(false);
    }

    // An array's elements gather on the scratch stack, above those of the arrays it is written
    // inside, and move to the graph's table in one piece once complete. The stack grows with the
    // values read, not with the declared length: a length that the stream only pretends to fill
    // costs nothing before the stream runs out.
    void readElements(Object& array, int32_t length) {
        const TypeInfo item = array.item;
        if (item.type == BinaryType::Primitive) {
            for (int32_t i = 0; i < length; ++i) primitive(item.primitive);
            return;
        }
        const size_t mark = scratch_.size();
        int64_t left = length;
        while (left > 0) {
            Value v = valueRecord(true);
            if (v.kind == Value::Kind::NullRun) {
                if (int64_t(v.bits) > left) failAt(v.offset, "a run of nulls goes past the end of its array");
                left -= int64_t(v.bits);
            } else {
                --left;
            }
            // Nulls in a row are one run, whether written as runs or one by one.
            const bool isNull = v.kind == Value::Kind::Null || v.kind == Value::Kind::NullRun;
            if (isNull && scratch_.size() > mark && scratch_.back().kind == Value::Kind::NullRun) {
                scratch_.back().bits += v.kind == Value::Kind::NullRun ? v.bits : 1;
                continue;
            }
            if (v.kind == Value::Kind::Null) {
                v.kind = Value::Kind::NullRun;
                v.bits = 1;
            }
            scratch_.push_back(v);
        }
        settleValues(array, mark);
    }

    // Moves the values above `mark` on the scratch stack to the graph as the array's elements.
    void settleValues(Object& array, size_t mark) {
        const std::span<Value> elements = graph_.values.add(scratch_.size() - mark);
        std::copy(scratch_.begin() + std::ptrdiff_t(mark), scratch_.end(), elements.begin());
        array.values = elements.data();
        array.valueCount = uint32_t(elements.size());
        scratch_.resize(mark);
    }

    // One record standing for a value: null, a run of nulls (arrays only), a reference, a typed
    // primitive or an object written in place. Library records before it are read on the way.
    Value valueRecord(bool inArray) {
        for (;;) {
            Value v;
            v.offset = uint32_t(pos_);
            RecordType type = readRecordType();
            switch (type) {
                case RecordType::BinaryLibrary: readLibrary(v.offset); continue;
                case RecordType::ObjectNull: return v;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!inArray) failAt(v.offset, "a run of nulls stands outside an array");
                    v.kind = Value::Kind::NullRun;
                    v.bits = type == RecordType::ObjectNullMultiple256 ? u8() : uint64_t(count("null count", 0));
                    if (v.bits == 0) failAt(v.offset, "a run of zero nulls");
                    return v;
                }
                case RecordType::MemberReference:
                    v.kind = Value::Kind::Reference;
                    v.id = i32();
                    return v;
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType p = primitiveType();
                    Value typed = primitive(p);
                    typed.offset = v.offset;
                    return typed;
                }
                default:
                    if (!isObjectRecord(type)) failAt(v.offset, "a " + recordName(type) + " record cannot stand for a value");
                    v.kind = Value::Kind::Object;
                    v.object = readObject(type, v.offset);
                    return v;
            }
        }
    }

    std::span<const uint8_t> bytes_;
    const LayoutCheck& check_;
    UntypedPrimitives untyped_;
    bool metUntypedPrimitives_ = false;
    size_t pos_ = 0;
    int depth_ = 0;
    Graph graph_;
    std::vector<Value> scratch_;  // elements of the arrays being read, innermost on top
};

}  // namespace

Graph readGraph(std::span<const uint8_t> bytes, const LayoutCheck& check) {
    if (bytes.size() > UINT32_MAX) failAt(0, "the stream is larger than 4 GiB");
    Parser raw(bytes, check, UntypedPrimitives::Raw);
    try {
        return raw.run();
    } catch (const RecordFormatError&) {
        if (!raw.metUntypedPrimitives()) throw;
        try {
            return Parser(bytes, check, UntypedPrimitives::Records).run();
        } catch (const RecordFormatError&) {
        }
        throw;  // the first attempt's error
    }
}

}  // namespace kelo::nrbf

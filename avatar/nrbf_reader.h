#pragma once
// Reads an MS-NRBF stream into a table of objects without interpreting it: strings, class objects
// with their member values, and arrays with their elements, each under its object id. References
// stay unresolved (they may point forward); the caller walks the graph from the root.
//
// The reader accepts every record kind of the format: header, libraries, class records with and
// without type information (system or not), ClassWithId, strings, all array records, null runs,
// references and typed primitives. It rejects, with the byte offset, unknown
// record kinds, truncation, ids used twice, class descriptions that the caller's check refuses,
// and lengths or counts that the remaining bytes cannot hold (before allocating for them). Work
// and memory are linear in the stream's size (memory grows with what is read, never with a
// declared length that the rest of the stream cannot hold); inline objects nest at most
// kMaxNesting deep.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/nrbf_format.h"

namespace kelo::nrbf {

inline constexpr int kMaxNesting = 32;

// The declared type of one member or of an array's items.
struct TypeInfo {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive, PrimitiveArray
    int32_t libraryId = 0;                          // Class
    std::string_view className;                     // SystemClass, Class
};

// One member of a class description. Its type is the stream's when the class came with types,
// else the one the layout check knows for it (see LayoutCheck); Object when neither, and its
// value is then a record.
struct Member {
    std::string_view name;
    TypeInfo type;
};

// A class description: its name, whether the stream carried the member types, and where its
// members lie in Graph::members.
struct ClassLayout {
    std::string_view name;
    bool typed = false;
    uint32_t firstMember = 0;
    uint32_t memberCount = 0;
};

// A member value or array element. Kept to 16 bytes: a stream holds one for every value record.
struct Value {
    enum class Kind : uint8_t { Null, NullRun, Primitive, Object, Reference };
    Kind kind = Kind::Null;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive
    uint32_t offset = 0;  // where the value starts in the stream (streams are below 4 GiB)
    union {
        uint64_t bits = 0;  // Primitive: the raw little-endian bits (types up to 8 bytes); NullRun: count
        int32_t id;         // Reference: the id referred to
        uint32_t object;    // Object: index into Graph::objects (an object written inline)
    };
};

struct Object {
    enum class Kind : uint8_t { String, Class, Array };
    Kind kind = Kind::String;
    ArrayShape shape = ArrayShape::Single;  // Array
    bool zeroLowerBounds = true;            // Array
    int32_t id = 0;
    uint32_t offset = 0;
    int32_t rank = 1;     // Array
    uint32_t layout = 0;  // Class: index into Graph::layouts
    // Class: members in layout order. Array: elements, with nulls in a row kept as one run; the
    // items of an array of primitives are checked but not kept (the avatar record holds none).
    // They lie in Graph::values, which never moves them.
    uint32_t valueCount = 0;
    const Value* values = nullptr;
    std::string_view text;  // String: UTF-8 bytes, a view into the stream
    TypeInfo item;          // Array (ArraySingleString: String, ArraySingleObject: Object)
};

// The objects of a stream by index, in chunks of a fixed size: growing the table never copies
// it, and it takes at most one chunk more than its objects.
class ObjectTable {
public:
    Object& add() {
        if (size_ % kChunk == 0) chunks_.push_back(std::make_unique_for_overwrite<Object[]>(kChunk));
        return (*this)[size_++];
    }
    Object& operator[](size_t index) { return chunks_[index / kChunk][index % kChunk]; }
    const Object& operator[](size_t index) const { return chunks_[index / kChunk][index % kChunk]; }
    size_t size() const { return size_; }

private:
    static constexpr size_t kChunk = 128;  // a typical record's objects
    std::vector<std::unique_ptr<Object[]>> chunks_;
    size_t size_ = 0;
};

// Runs of values, each in one piece, handed out from chunks that never move. A short run that
// does not fit the rest of a chunk starts the next one, so a stream's values take at most a third
// more than they fill, and one chunk, whatever their number; a long run gets a chunk of its own.
class ValueStore {
public:
    // Room for `count` values in one piece (null values), kept until the store goes.
    std::span<Value> add(size_t count) {
        if (count > left_) return addChunk(count);
        const std::span<Value> run(next_, count);
        next_ += count;
        left_ -= count;
        return run;
    }

private:
    std::span<Value> addChunk(size_t count);

    static constexpr size_t kChunk = 256;  // a typical record's values
    std::vector<std::unique_ptr<Value[]>> chunks_;
    Value* next_ = nullptr;  // the free rest of the last ordinary chunk
    size_t left_ = 0;
};

// Object ids to indices into the object table. Writers number objects from 1 up (inline values
// with the negated next number), so ids up to about twice the number of objects are kept in a
// direct table; any other id goes to an ordered map. No choice of ids can make a lookup slow or
// the table larger than a few times the object count.
class ObjectIds {
public:
    // False, changing nothing, when the id is already taken.
    bool add(int32_t id, uint32_t index) {
        const size_t at = slot(id);
        if (at < table_.size() && table_[at] == 0 && others_.empty()) {
            table_[at] = index + 1;
            ++count_;
            return true;
        }
        return addElsewhere(id, index);
    }
    // The index under `id`, or -1.
    int64_t find(int32_t id) const {
        const size_t at = slot(id);
        if (at < table_.size() && table_[at] != 0) return int64_t(table_[at]) - 1;
        return others_.empty() ? -1 : findElsewhere(id);
    }
    // Sizes the table for about `objects` objects at once, instead of growing it step by step.
    void expect(size_t objects);

private:
    // Ids 1, -1, 2, -2 ... take the slots 2, 1, 4, 3 ...; id 0 has none and goes to the map.
    static size_t slot(int32_t id) {
        return id > 0 ? 2 * size_t(id) : id < 0 ? 2 * size_t(-int64_t(id)) - 1 : SIZE_MAX;
    }
    bool addElsewhere(int32_t id, uint32_t index);
    int64_t findElsewhere(int32_t id) const;

    std::vector<uint32_t> table_;  // index + 1 by slot; 0 for none
    std::map<int32_t, uint32_t> others_;
    size_t count_ = 0;
};

// Every object of a stream in tables: objects in the order their records begin, class
// descriptions with their members, and the values each object holds, in one piece.
struct Graph {
    int32_t rootId = 0;
    ObjectTable objects;
    ValueStore values;
    std::vector<ClassLayout> layouts;
    std::vector<Member> members;
    ObjectIds objectsById;
    // An ordered map: ids come from the stream, and a hash table could be fed colliding ids.
    std::map<int32_t, std::string_view> libraries;

    // The object with this id, or null.
    const Object* find(int32_t id) const {
        const int64_t index = objectsById.find(id);
        return index < 0 ? nullptr : &objects[size_t(index)];
    }
    static std::span<const Value> valuesOf(const Object& o) { return {o.values, o.valueCount}; }
    const ClassLayout& layoutOf(const Object& o) const { return layouts[o.layout]; }
    std::span<const Member> membersOf(const ClassLayout& l) const {
        return {members.data() + l.firstMember, l.memberCount};
    }
};

// Called for every class description as it is read, before its values; throws to reject it.
// For a class described without member types (as a writer sends them when the reader is meant
// to know its classes) the check may fill in the members' types: members of primitive type are
// then read as raw values, the way such a writer writes them.
using LayoutCheck = std::function<void(const ClassLayout& layout, std::span<Member> members, size_t offset)>;

// Reads one stream from header to MessageEnd; the stream must end there. Throws
// RecordFormatError (form "binary", place "byte offset N"). The graph's views point into `bytes`.
// A stream whose untyped classes do not read with raw primitive members is read once more with
// every such member as a record (typed primitives), which other writers send; the first
// attempt's error is the one reported when both fail.
Graph readGraph(std::span<const uint8_t> bytes, const LayoutCheck& check = {});

// Throws the reader's error for a fault found at `offset` while interpreting a graph.
[[noreturn, gnu::cold]] void failAt(size_t offset, std::string_view problem);

}  // namespace kelo::nrbf

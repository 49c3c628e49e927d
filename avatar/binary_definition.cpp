#include "avatar/binary_definition.h"

#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "avatar/nrbf_reader.h"
#include "avatar/nrbf_writer.h"
#include "avatar/record_format_error.h"

namespace kelo {

namespace {

using namespace nrbf;

constexpr std::string_view kWrapperClass = "BinaryDefinition";
constexpr std::string_view kDefinitionClass = "AvatarDefinition";
constexpr std::string_view kSharedColorClass = "SharedColorDef";
constexpr std::string_view kColorClass = "ColorDef";
constexpr std::string_view kDnaClass = "DnaDef";

// ---------------------------------------------------------------------------------------------
// Writing. Ids follow .NET's order: one counter for objects and libraries, value types inline
// with the negated next id, reference-type members (arrays) as references to records written
// after the root, in the order they were first referred to.

// The ids of the strings written so far, by value: open addressing in a table sized once for
// every string of the record.
class StringIds {
public:
    explicit StringIds(size_t strings) {
        size_t size = 16;
        while (size < 2 * strings) size *= 2;
        slots_.resize(size);
    }

    // The id `value` was written under, or 0 after remembering it under `id` (ids start at 1).
    int32_t findOrAdd(std::string_view value, int32_t id) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(value) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == 0) {
                slot = {value, id};
                return 0;
            }
            if (slot.value == value) return slot.id;
        }
    }

private:
    // Names are short: eight bytes at a time, each word folded in with a multiply and a shift
    // (the last word overlaps the one before; names under eight bytes are read in two halves),
    // then every bit stirred into the low ones that pick the slot.
    static size_t hash(std::string_view value) {
        constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;
        const char* bytes = value.data();
        const size_t size = value.size();
        uint64_t h = size * kMix;
        auto fold = [&](uint64_t word) {
            h = (h ^ word) * kMix;
            h ^= h >> 32;
        };
        if (size >= 8) {
            for (size_t at = 0; at + 8 < size; at += 8) fold(load<uint64_t>(bytes + at));
            fold(load<uint64_t>(bytes + size - 8));
        } else if (size >= 4) {
            fold(load<uint32_t>(bytes) | uint64_t(load<uint32_t>(bytes + size - 4)) << 32);
        } else if (size > 0) {
            fold(uint8_t(bytes[0]) | uint64_t(uint8_t(bytes[size / 2])) << 8 | uint64_t(uint8_t(bytes[size - 1])) << 16);
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDu;
        return size_t(h ^ (h >> 33));
    }

    template <typename Word>
    static Word load(const char* at) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }

    struct Slot {
        std::string_view value;  // a view into the record being written
        int32_t id = 0;
    };
    std::vector<Slot> slots_;
};

// How many strings and how many bytes of them the record holds.
struct RecordExtent {
    size_t strings = 1;  // the race
    size_t textBytes = 0;
    size_t values = 0;  // colours, channels and DNA values

    explicit RecordExtent(const AvatarDefinition& record) {
        auto name = [this](const NullableString& value) {
            ++strings;
            if (value) textBytes += value->size();
        };
        name(record.RaceName);
        if (record.Wardrobe)
            for (const NullableString& recipe : *record.Wardrobe) name(recipe);
        if (record.Colors) {
            for (const SharedColorDef& color : *record.Colors) {
                name(color.name);
                values += 1 + color.channels.size();
            }
        }
        if (record.Dna) {
            for (const DnaDef& dna : *record.Dna) name(dna.Name);
            values += record.Dna->size();
        }
    }
};

class GraphWriter {
public:
    GraphWriter(std::string_view libraryName, const RecordExtent& extent)
        : libraryName_(libraryName), strings_(extent.strings) {
        // A string costs a record type, an id and its length before its bytes; a value at most a
        // class reference and three numbers; the class descriptions and arrays fit in the rest.
        out_.reserve(1024 + extent.textBytes + 10 * extent.strings + 17 * extent.values);
    }

    std::vector<uint8_t> write(const AvatarDefinition& record) {
        int32_t rootId = nextId_++;
        out_.header(rootId);
        libraryId_ = nextId_++;
        out_.binaryLibrary(libraryId_, libraryName_);
        const MemberType wrapperMembers[] = {{"adf", BinaryType::Class, PrimitiveType::None, kDefinitionClass, libraryId_}};
        out_.classWithMembersAndTypes(rootId, kWrapperClass, wrapperMembers, libraryId_);
        pending_.reserve(3 + (record.Colors ? record.Colors->size() : 0));
        writeDefinition(record);
        // Arrays queue the arrays they refer to behind them, in order.
        for (size_t next = 0; next < pending_.size(); ++next) {
            const Pending pending = pending_[next];
            std::visit([&](const auto* array) { writeArray(pending.id, *array); }, pending.array);
        }
        out_.messageEnd();
        return out_.take();
    }

private:
    using ArrayRef = std::variant<const std::vector<NullableString>*, const std::vector<SharedColorDef>*,
                                  const std::vector<ColorDef>*, const std::vector<DnaDef>*>;
    struct Pending {
        int32_t id;
        ArrayRef array;
    };

    // The record's own four value classes.
    enum ValueClass { Definition, SharedColor, Color, Dna, kValueClasses };

    // The class record of an inline value: its full description the first time, then ClassWithId.
    void classRecord(ValueClass valueClass, std::string_view name, std::span<const MemberType> members) {
        int32_t id = -nextId_++;
        int32_t& firstId = described_[valueClass];
        if (firstId != 0) {
            out_.classWithId(id, firstId);
            return;
        }
        firstId = id;
        out_.classWithMembersAndTypes(id, name, members, libraryId_);
    }

    void string(const std::string& value) {
        if (int32_t earlier = strings_.findOrAdd(value, nextId_)) {
            out_.memberReference(earlier);
        } else {
            out_.binaryObjectString(nextId_++, value);
        }
    }

    void optionalString(const std::optional<std::string>& value) {
        if (value) {
            string(*value);
        } else {
            out_.objectNull();
        }
    }

    template <typename T>
    void arrayReference(const std::vector<T>* array) {
        if (!array) {
            out_.objectNull();
            return;
        }
        int32_t id = nextId_++;
        out_.memberReference(id);
        pending_.push_back({id, array});
    }

    template <typename T>
    static const T* pointer(const std::optional<T>& value) {
        return value ? &*value : nullptr;
    }

    void writeDefinition(const AvatarDefinition& record) {
        const MemberType members[] = {
            {"RaceName", BinaryType::String},
            {"Wardrobe", BinaryType::StringArray},
            {"Colors", BinaryType::Class, PrimitiveType::None, "SharedColorDef[]", libraryId_},
            {"Dna", BinaryType::Class, PrimitiveType::None, "DnaDef[]", libraryId_},
        };
        classRecord(Definition, kDefinitionClass, members);
        optionalString(record.RaceName);
        arrayReference(pointer(record.Wardrobe));
        arrayReference(pointer(record.Colors));
        arrayReference(pointer(record.Dna));
    }

    void writeArray(int32_t id, const std::vector<NullableString>& names) {
        out_.arraySingleString(id, int32_t(names.size()));
        for (const NullableString& name : names) optionalString(name);
    }

    void writeArray(int32_t id, const std::vector<SharedColorDef>& colors) {
        out_.binaryArrayOfClass(id, int32_t(colors.size()), kSharedColorClass, libraryId_);
        const MemberType members[] = {
            {"name", BinaryType::String},
            {"count", BinaryType::Primitive, PrimitiveType::Int32},
            {"channels", BinaryType::Class, PrimitiveType::None, "ColorDef[]", libraryId_},
        };
        for (const SharedColorDef& color : colors) {
            classRecord(SharedColor, kSharedColorClass, members);
            optionalString(color.name);
            out_.int32(color.count);
            arrayReference(&color.channels);
        }
    }

    void writeArray(int32_t id, const std::vector<ColorDef>& channels) {
        out_.binaryArrayOfClass(id, int32_t(channels.size()), kColorClass, libraryId_);
        const MemberType members[] = {
            {"chan", BinaryType::Primitive, PrimitiveType::Int32},
            {"mCol", BinaryType::Primitive, PrimitiveType::UInt32},
            {"aCol", BinaryType::Primitive, PrimitiveType::UInt32},
        };
        for (const ColorDef& channel : channels) {
            classRecord(Color, kColorClass, members);
            out_.int32(channel.chan);
            out_.uint32(channel.mCol);
            out_.uint32(channel.aCol);
        }
    }

    void writeArray(int32_t id, const std::vector<DnaDef>& dna) {
        out_.binaryArrayOfClass(id, int32_t(dna.size()), kDnaClass, libraryId_);
        const MemberType members[] = {
            {"Name", BinaryType::String},
            {"val", BinaryType::Primitive, PrimitiveType::Int32},
        };
        for (const DnaDef& value : dna) {
            classRecord(Dna, kDnaClass, members);
            optionalString(value.Name);
            out_.int32(value.val);
        }
    }

    std::string_view libraryName_;
    NrbfWriter out_;
    int32_t nextId_ = 1;
    int32_t libraryId_ = 0;
    // The id of each value class's first description; 0 before it is written.
    int32_t described_[kValueClasses] = {};
    StringIds strings_;
    std::vector<Pending> pending_;
};

// ---------------------------------------------------------------------------------------------
// Reading: the graph's classes must be the five record types, with exactly their members; a
// member may be declared with any type that can hold its value.

enum class MemberKind { Int32, UInt32, String, StringArray, Struct, StructArray };

struct MemberRule {
    std::string_view name;
    MemberKind kind;
    std::string_view className = {};  // Struct, StructArray: the element class
};

// The record's five classes, in the order of classRules().
enum class RecordClass : uint8_t { Wrapper, Definition, SharedColor, Color, Dna };

constexpr size_t kMostMembers = 4;

struct ClassRule {
    std::string_view name;
    std::vector<MemberRule> members;  // at most kMostMembers
};

const std::vector<ClassRule>& classRules() {
    static const std::vector<ClassRule> rules = {
        {kWrapperClass, {{"adf", MemberKind::Struct, kDefinitionClass}}},
        {kDefinitionClass,
         {{"RaceName", MemberKind::String},
          {"Wardrobe", MemberKind::StringArray},
          {"Colors", MemberKind::StructArray, kSharedColorClass},
          {"Dna", MemberKind::StructArray, kDnaClass}}},
        {kSharedColorClass,
         {{"name", MemberKind::String}, {"count", MemberKind::Int32}, {"channels", MemberKind::StructArray, kColorClass}}},
        {kColorClass, {{"chan", MemberKind::Int32}, {"mCol", MemberKind::UInt32}, {"aCol", MemberKind::UInt32}}},
        {kDnaClass, {{"Name", MemberKind::String}, {"val", MemberKind::Int32}}},
    };
    return rules;
}

const ClassRule* findRule(std::string_view className) {
    for (const ClassRule& rule : classRules()) {
        if (rule.name == className) return &rule;
    }
    return nullptr;
}

bool typeFits(const MemberRule& rule, const TypeInfo& type) {
    auto namedClass = [&](std::string_view suffix) {
        return (type.type == BinaryType::Class || type.type == BinaryType::SystemClass) &&
               type.className.size() == rule.className.size() + suffix.size() &&
               type.className.starts_with(rule.className) && type.className.ends_with(suffix);
    };
    if (type.type == BinaryType::Object) return true;  // the value record then says what it is
    switch (rule.kind) {
        case MemberKind::Int32: return type.type == BinaryType::Primitive && type.primitive == PrimitiveType::Int32;
        case MemberKind::UInt32: return type.type == BinaryType::Primitive && type.primitive == PrimitiveType::UInt32;
        case MemberKind::String: return type.type == BinaryType::String;
        case MemberKind::StringArray:
            return type.type == BinaryType::StringArray || type.type == BinaryType::ObjectArray ||
                   (type.type == BinaryType::SystemClass && type.className == "System.String[]");
        case MemberKind::Struct: return namedClass("");
        case MemberKind::StructArray: return type.type == BinaryType::ObjectArray || namedClass("[]");
    }
    return false;
}

// The type a member of the record's classes has, for a class the stream describes without types.
TypeInfo knownType(MemberKind kind) {
    switch (kind) {
        case MemberKind::Int32: return {BinaryType::Primitive, PrimitiveType::Int32, 0, {}};
        case MemberKind::UInt32: return {BinaryType::Primitive, PrimitiveType::UInt32, 0, {}};
        default: return {BinaryType::Object, PrimitiveType::None, 0, {}};  // every other value is a record
    }
}

void checkLayout(const ClassLayout& layout, std::span<Member> members, size_t offset) {
    const ClassRule* rule = findRule(layout.name);
    if (!rule) failAt(offset, "unexpected class " + quotedExcerpt(layout.name) + " in an avatar record");
    if (members.size() != rule->members.size()) {
        failAt(offset, "class " + std::string(rule->name) + " has " + std::to_string(members.size()) +
                           " members instead of " + std::to_string(rule->members.size()));
    }
    for (const MemberRule& expected : rule->members) {
        size_t found = 0;
        for (Member& member : members) {
            if (member.name != expected.name) continue;
            ++found;
            if (!layout.typed) {
                // Untyped: the five classes are known, so are their members' types.
                member.type = knownType(expected.kind);
            } else if (!typeFits(expected, member.type)) {
                failAt(offset, "member " + std::string(rule->name) + "." + std::string(expected.name) + " has the wrong type");
            }
        }
        if (found != 1) {
            failAt(offset, "class " + std::string(rule->name) + " must have exactly one member " + std::string(expected.name));
        }
    }
}

// What each piece of the record read back costs: the memory it takes in the record plus the bytes
// its widest written form takes (a line of `kelo avatar show`'s table, or a name in JSON, where a
// control character is six bytes). A reference is five bytes in the stream, but it repeats all
// of what it refers to, so the budget counts the result and not the stream.
constexpr size_t kBytesPerNameByte = 6;
constexpr size_t kNameCost = sizeof(NullableString) + 16;  // plus kBytesPerNameByte per byte
constexpr size_t kChannelCost = sizeof(ColorDef) + 128;
constexpr size_t kColorCost = sizeof(SharedColorDef) + 64;
constexpr size_t kDnaCost = sizeof(DnaDef) + 64;

// A record may cost this many times its stream's bytes, and 1 MiB whatever its size, which is far
// more than any record the game writes.
constexpr size_t kBudgetPerStreamByte = 16;
constexpr size_t kBudgetFloor = size_t(1) << 20;

// What a value stands for in an error message: a member ("RaceName") or an element of an array
// ("an element of Colors"); the text is only made when a message needs it.
struct Role {
    Role(const char* name, bool isElement = false) : what(name), element(isElement) {}
    std::string text() const { return element ? std::string("an element of ") + what : std::string(what); }

    const char* what;
    bool element;
};

// Walks the graph from the root, resolving references, and builds the record. The record's types
// nest strictly (wrapper, record, arrays, colour, channels), so a reference cycle always reaches a
// value of a type it cannot hold and fails there. Shared references are followed as often as they
// occur, within a budget that keeps the record read back, and all that is written from it, in
// proportion to the stream's size.
class GraphMapper {
public:
    GraphMapper(const Graph& graph, size_t streamSize)
        : graph_(graph), budget_(kBudgetPerStreamByte * streamSize + kBudgetFloor) {
        // Every class description passed checkLayout: it is one of the five classes and holds
        // each of its members exactly once. Where each member lies is worked out once here.
        descriptions_.reserve(graph.layouts.size());
        for (const ClassLayout& layout : graph.layouts) {
            const ClassRule* rule = findRule(layout.name);
            const std::span<const Member> members = graph.membersOf(layout);
            Description& description = descriptions_.emplace_back();
            description.recordClass = RecordClass(rule - classRules().data());
            for (size_t field = 0; field < rule->members.size(); ++field) {
                while (members[description.slot[field]].name != rule->members[field].name) ++description.slot[field];
            }
        }
    }

    AvatarDefinition map() {
        const Object* root = graph_.find(graph_.rootId);
        if (!root) failAt(0, "the root object " + std::to_string(graph_.rootId) + " is never defined");
        if (root->kind != Object::Kind::Class || description(*root).recordClass != RecordClass::Wrapper) {
            throw RecordTypeMismatchError("binary", "byte offset " + std::to_string(root->offset),
                                          "the root object is " + describe(*root) + ", not a BinaryDefinition");
        }
        const Object& adf = requireClass(member(*root, 0), RecordClass::Definition, "BinaryDefinition.adf");
        // Every piece is built in its place in the record, never moved there.
        AvatarDefinition record;
        readString(member(adf, 0), "RaceName", record.RaceName);
        readStringArray(member(adf, 1), record.Wardrobe);
        readStructArray(member(adf, 2), RecordClass::SharedColor, "Colors", record.Colors,
                        [&](const Object& o, SharedColorDef& color) { readSharedColor(o, color); });
        readStructArray(member(adf, 3), RecordClass::Dna, "Dna", record.Dna, [&](const Object& o, DnaDef& dna) {
            readString(member(o, 0), "DnaDef.Name", dna.Name);
            dna.val = int32(member(o, 1), PrimitiveType::Int32, "DnaDef.val");
        });
        return record;
    }

private:
    // A class description of the graph: which of the record's classes it is, and for each member
    // of that class (in the order of classRules()) its place among the described members.
    struct Description {
        RecordClass recordClass = RecordClass::Wrapper;
        std::array<uint8_t, kMostMembers> slot = {};
    };

    void readSharedColor(const Object& o, SharedColorDef& color) {
        readString(member(o, 0), "SharedColorDef.name", color.name);
        color.count = int32(member(o, 1), PrimitiveType::Int32, "SharedColorDef.count");
        // A colour always has a channel array; a null one reads as no channels.
        std::optional<std::vector<ColorDef>> channels;
        readStructArray(member(o, 2), RecordClass::Color, "SharedColorDef.channels", channels,
                        [&](const Object& c, ColorDef& channel) {
                            channel.chan = int32(member(c, 0), PrimitiveType::Int32, "ColorDef.chan");
                            channel.mCol = uint32_t(int32(member(c, 1), PrimitiveType::UInt32, "ColorDef.mCol"));
                            channel.aCol = uint32_t(int32(member(c, 2), PrimitiveType::UInt32, "ColorDef.aCol"));
                        });
        if (channels) color.channels = std::move(*channels);
    }

    const Description& description(const Object& o) const { return descriptions_[o.layout]; }

    static std::string describe(const Object& o) {
        return o.kind == Object::Kind::String ? "a string" : o.kind == Object::Kind::Array ? "an array" : "an object";
    }

    std::string describeClass(const Object& o) const {
        return o.kind == Object::Kind::Class ? "class " + quotedExcerpt(graph_.layoutOf(o).name) : describe(o);
    }

    // The errors of values, made out of line so that reading a sound record stays lean:
    // "<role><problem>", and "<role> is <what o is>, not <expected>".
    [[noreturn, gnu::cold, gnu::noinline]] static void fail(size_t offset, const Role& role, std::string_view problem) {
        failAt(offset, role.text() + std::string(problem));
    }
    [[noreturn, gnu::cold, gnu::noinline]] void failNot(size_t offset, const Role& role, const Object& o,
                                                        std::string_view expected) const {
        fail(offset, role, " is " + describeClass(o) + ", not " + std::string(expected));
    }

    // The value of a class object's member, by its place in the record class's members.
    const Value& member(const Object& o, size_t field) const {
        return o.values[description(o).slot[field]];
    }

    // The object a value stands for, or null for a null value.
    const Object* resolve(const Value& v, const Role& role) const {
        switch (v.kind) {
            case Value::Kind::Null: return nullptr;
            case Value::Kind::Object: return &graph_.objects[v.object];
            case Value::Kind::Reference: {
                const Object* target = graph_.find(v.id);
                if (!target) fail(v.offset, role, " refers to object " + std::to_string(v.id) + ", which is never defined");
                return target;
            }
            default: fail(v.offset, role, " holds a primitive value where an object belongs");
        }
    }

    void spend(size_t cost, size_t offset) {
        if (cost > budget_) failAt(offset, "references repeat the stream's contents far beyond its size");
        budget_ -= cost;
    }
    void spend(uint64_t count, size_t each, size_t offset) {
        if (count > budget_ / each) failAt(offset, "references repeat the stream's contents far beyond its size");
        budget_ -= size_t(count) * each;
    }

    int32_t int32(const Value& v, PrimitiveType expected, const char* what) {
        if (v.kind != Value::Kind::Primitive || v.primitive != expected) {
            fail(v.offset, what, expected == PrimitiveType::Int32 ? " is not a 32-bit integer" : " is not a 32-bit unsigned integer");
        }
        return int32_t(uint32_t(v.bits));
    }

    // Leaves `name` null for a null value.
    void readString(const Value& v, const char* what, NullableString& name) {
        const Object* o = resolve(v, what);
        if (!o) return;
        if (o->kind != Object::Kind::String) failNot(v.offset, what, *o, "a string");
        spend(kNameCost + kBytesPerNameByte * o->text.size(), v.offset);
        name.emplace(o->text);
    }

    const Object& requireClass(const Value& v, RecordClass recordClass, const Role& role) {
        const Object* o = resolve(v, role);
        if (!o) fail(v.offset, role, " is null");
        if (o->kind != Object::Kind::Class || description(*o).recordClass != recordClass) {
            failNot(v.offset, role, *o, className(recordClass));
        }
        return *o;
    }

    static std::string_view className(RecordClass recordClass) { return classRules()[size_t(recordClass)].name; }

    // The array a value stands for, checked to be one-dimensional with items of a fitting type;
    // `elementClass` is null for an array of strings.
    const Object* array(const Value& v, std::optional<RecordClass> elementClass, const char* what) const {
        const Object* o = resolve(v, what);
        if (!o) return nullptr;
        bool fits = o->kind == Object::Kind::Array && o->rank == 1 && o->zeroLowerBounds &&
                    (o->shape == ArrayShape::Single || o->shape == ArrayShape::SingleOffset);
        if (fits) {
            const TypeInfo& item = o->item;
            fits = item.type == BinaryType::Object ||
                   (!elementClass ? item.type == BinaryType::String
                                  : (item.type == BinaryType::Class || item.type == BinaryType::SystemClass) &&
                                        item.className == className(*elementClass));
        }
        if (!fits) {
            failNot(v.offset, what, *o, "an array of " + std::string(elementClass ? className(*elementClass) : "strings"));
        }
        return o;
    }

    void readStringArray(const Value& v, std::optional<std::vector<NullableString>>& into) {
        const Object* o = array(v, std::nullopt, "Wardrobe");
        if (!o) return;
        std::vector<NullableString>& names = into.emplace();
        names.reserve(o->valueCount);
        for (const Value& element : graph_.valuesOf(*o)) {
            if (element.kind == Value::Kind::NullRun) {
                spend(element.bits, kNameCost, element.offset);
                names.resize(names.size() + element.bits);
            } else {
                readString(element, "a Wardrobe entry", names.emplace_back());
            }
        }
    }

    template <typename T>
    static constexpr size_t elementCost() {
        if constexpr (std::is_same_v<T, ColorDef>) return kChannelCost;
        if constexpr (std::is_same_v<T, SharedColorDef>) return kColorCost;
        return kDnaCost;
    }

    template <typename T, typename ReadElement>
    void readStructArray(const Value& v, RecordClass elementClass, const char* what, std::optional<std::vector<T>>& into,
                         ReadElement readElement) {
        const Object* o = array(v, elementClass, what);
        if (!o) return;
        std::vector<T>& elements = into.emplace();
        elements.reserve(o->valueCount);
        const Role element(what, true);
        for (const Value& value : graph_.valuesOf(*o)) {
            if (value.kind == Value::Kind::NullRun) fail(value.offset, element, " is null");
            const Object& item = requireClass(value, elementClass, element);
            spend(elementCost<T>(), value.offset);
            readElement(item, elements.emplace_back());
        }
    }

    const Graph& graph_;
    std::vector<Description> descriptions_;  // by layout index
    size_t budget_;  // bytes the record read back may still take
};

}  // namespace

std::vector<uint8_t> BinarySerializer::serialize(const AvatarDefinition& record) const {
    return GraphWriter(libraryName, RecordExtent(record)).write(record);
}

AvatarDefinition BinarySerializer::deserialize(std::span<const uint8_t> bytes) const {
    requireRecordSize("binary", bytes.size(), maxInputBytes);
    Graph graph = readGraph(bytes, checkLayout);
    return GraphMapper(graph, bytes.size()).map();
}

}  // namespace kelo

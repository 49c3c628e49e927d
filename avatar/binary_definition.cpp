#include "avatar/binary_definition.h"

#include <functional>
#include <optional>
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
        for (size_t i = std::hash<std::string_view>{}(value) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == 0) {
                slot = {value, id};
                return 0;
            }
            if (slot.value == value) return slot.id;
        }
    }

private:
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

    // The class record of an inline value: its full description the first time, then ClassWithId.
    void classRecord(std::string_view name, std::span<const MemberType> members) {
        int32_t id = -nextId_++;
        for (const auto& [described, firstId] : descriptions_) {
            if (described == name) {
                out_.classWithId(id, firstId);
                return;
            }
        }
        descriptions_.emplace_back(name, id);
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
        classRecord(kDefinitionClass, members);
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
            classRecord(kSharedColorClass, members);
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
            classRecord(kColorClass, members);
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
            classRecord(kDnaClass, members);
            optionalString(value.Name);
            out_.int32(value.val);
        }
    }

    std::string_view libraryName_;
    NrbfWriter out_;
    int32_t nextId_ = 1;
    int32_t libraryId_ = 0;
    // The record's own four value classes, each with the id of its first description.
    std::vector<std::pair<std::string_view, int32_t>> descriptions_;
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

struct ClassRule {
    std::string_view name;
    std::vector<MemberRule> members;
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
        case MemberKind::Int32: return {BinaryType::Primitive, PrimitiveType::Int32, {}, 0};
        case MemberKind::UInt32: return {BinaryType::Primitive, PrimitiveType::UInt32, {}, 0};
        default: return {BinaryType::Object, PrimitiveType::None, {}, 0};  // every other value is a record
    }
}

void checkLayout(ClassLayout& layout, size_t offset) {
    const ClassRule* rule = findRule(layout.name);
    if (!rule) failAt(offset, "unexpected class " + quotedExcerpt(layout.name) + " in an avatar record");
    if (layout.memberNames.size() != rule->members.size()) {
        failAt(offset, "class " + std::string(rule->name) + " has " + std::to_string(layout.memberNames.size()) +
                           " members instead of " + std::to_string(rule->members.size()));
    }
    for (const MemberRule& member : rule->members) {
        size_t found = 0;
        for (size_t i = 0; i < layout.memberNames.size(); ++i) {
            if (layout.memberNames[i] != member.name) continue;
            ++found;
            if (layout.typed && !typeFits(member, layout.memberTypes[i])) {
                failAt(offset, "member " + std::string(rule->name) + "." + std::string(member.name) + " has the wrong type");
            }
        }
        if (found != 1) {
            failAt(offset, "class " + std::string(rule->name) + " must have exactly one member " + std::string(member.name));
        }
    }
    if (layout.typed) return;
    // Untyped: the five classes are known, so are their members' types.
    layout.memberTypes.clear();
    for (std::string_view name : layout.memberNames) {
        for (const MemberRule& member : rule->members)
            if (member.name == name) layout.memberTypes.push_back(knownType(member.kind));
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

// Walks the graph from the root, resolving references, and builds the record. The record's types
// nest strictly (wrapper, record, arrays, colour, channels), so a reference cycle always reaches a
// value of a type it cannot hold and fails there. Shared references are followed as often as they
// occur, within a budget that keeps the record read back, and all that is written from it, in
// proportion to the stream's size.
class GraphMapper {
public:
    GraphMapper(const Graph& graph, size_t streamSize)
        : graph_(graph), budget_(kBudgetPerStreamByte * streamSize + kBudgetFloor) {}

    AvatarDefinition map() {
        const Object* root = graph_.find(graph_.rootId);
        if (!root) failAt(0, "the root object " + std::to_string(graph_.rootId) + " is never defined");
        if (root->kind != Object::Kind::Class || layout(*root).name != kWrapperClass) {
            throw RecordTypeMismatchError("binary", "byte offset " + std::to_string(root->offset),
                                          "the root object is " + describe(*root) + ", not a BinaryDefinition");
        }
        const Object& adf = requireClass(member(*root, "adf"), kDefinitionClass, "BinaryDefinition.adf");
        AvatarDefinition record;
        record.RaceName = optionalString(member(adf, "RaceName"), "RaceName");
        record.Wardrobe = stringArray(member(adf, "Wardrobe"));
        record.Colors = structArray<SharedColorDef>(member(adf, "Colors"), kSharedColorClass, "Colors",
                                                    [&](const Object& o) { return sharedColor(o); });
        record.Dna = structArray<DnaDef>(member(adf, "Dna"), kDnaClass, "Dna", [&](const Object& o) {
            return DnaDef(optionalString(member(o, "Name"), "DnaDef.Name"),
                          int32(member(o, "val"), PrimitiveType::Int32, "DnaDef.val"));
        });
        return record;
    }

private:
    SharedColorDef sharedColor(const Object& o) {
        SharedColorDef color(optionalString(member(o, "name"), "SharedColorDef.name"),
                             int32(member(o, "count"), PrimitiveType::Int32, "SharedColorDef.count"));
        // A colour always has a channel array; a null one reads as no channels.
        color.channels = structArray<ColorDef>(member(o, "channels"), kColorClass, "SharedColorDef.channels",
                                               [&](const Object& c) {
                                                   return ColorDef(int32(member(c, "chan"), PrimitiveType::Int32, "ColorDef.chan"),
                                                                   uint32_t(int32(member(c, "mCol"), PrimitiveType::UInt32, "ColorDef.mCol")),
                                                                   uint32_t(int32(member(c, "aCol"), PrimitiveType::UInt32, "ColorDef.aCol")));
                                               })
                             .value_or(std::vector<ColorDef>());
        return color;
    }

    const ClassLayout& layout(const Object& o) const { return graph_.layouts[o.layout]; }

    static std::string describe(const Object& o) {
        return o.kind == Object::Kind::String ? "a string" : o.kind == Object::Kind::Array ? "an array" : "an object";
    }

    std::string describeClass(const Object& o) const {
        return o.kind == Object::Kind::Class ? "class " + quotedExcerpt(layout(o).name) : describe(o);
    }

    const Value& member(const Object& o, std::string_view name) const {
        const ClassLayout& l = layout(o);
        for (size_t i = 0; i < l.memberNames.size(); ++i) {
            if (l.memberNames[i] == name) return o.values[i];
        }
        failAt(o.offset, "member " + std::string(name) + " is missing");  // checkLayout rules this out
    }

    // The object a value stands for, or null for a null value.
    const Object* resolve(const Value& v, const char* what) const {
        switch (v.kind) {
            case Value::Kind::Null: return nullptr;
            case Value::Kind::Object: return &graph_.objects[v.object];
            case Value::Kind::Reference: {
                const Object* target = graph_.find(v.id);
                if (!target) failAt(v.offset, std::string(what) + " refers to object " + std::to_string(v.id) + ", which is never defined");
                return target;
            }
            default: failAt(v.offset, std::string(what) + " holds a primitive value where an object belongs");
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
            failAt(v.offset, std::string(what) + " is not a " + (expected == PrimitiveType::Int32 ? "32-bit integer" : "32-bit unsigned integer"));
        }
        return int32_t(uint32_t(v.bits));
    }

    std::optional<std::string> optionalString(const Value& v, const char* what) {
        const Object* o = resolve(v, what);
        if (!o) return std::nullopt;
        if (o->kind != Object::Kind::String) failAt(v.offset, std::string(what) + " is " + describeClass(*o) + ", not a string");
        spend(kNameCost + kBytesPerNameByte * o->text.size(), v.offset);
        return std::string(o->text);
    }

    const Object& requireClass(const Value& v, std::string_view className, const char* what) {
        const Object* o = resolve(v, what);
        if (!o) failAt(v.offset, std::string(what) + " is null");
        if (o->kind != Object::Kind::Class || layout(*o).name != className) {
            failAt(v.offset, std::string(what) + " is " + describeClass(*o) + ", not " + std::string(className));
        }
        return *o;
    }

    // The array a value stands for, checked to be one-dimensional with items of a fitting type.
    const Object* array(const Value& v, bool ofStrings, std::string_view elementClass, const char* what) {
        const Object* o = resolve(v, what);
        if (!o) return nullptr;
        bool fits = o->kind == Object::Kind::Array && o->rank == 1 && o->zeroLowerBounds &&
                    (o->shape == ArrayShape::Single || o->shape == ArrayShape::SingleOffset);
        if (fits) {
            const TypeInfo& item = o->item;
            fits = item.type == BinaryType::Object ||
                   (ofStrings ? item.type == BinaryType::String
                              : (item.type == BinaryType::Class || item.type == BinaryType::SystemClass) &&
                                    item.className == elementClass);
        }
        if (!fits) {
            failAt(v.offset, std::string(what) + " is " + describeClass(*o) + ", not an array of " +
                                 (ofStrings ? std::string("strings") : std::string(elementClass)));
        }
        return o;
    }

    std::optional<std::vector<NullableString>> stringArray(const Value& v) {
        const Object* o = array(v, true, {}, "Wardrobe");
        if (!o) return std::nullopt;
        std::vector<NullableString> names;
        names.reserve(o->values.size());
        for (const Value& element : o->values) {
            if (element.kind == Value::Kind::NullRun) {
                spend(element.bits, kNameCost, element.offset);
                names.resize(names.size() + element.bits);
            } else {
                names.push_back(optionalString(element, "a Wardrobe entry"));
            }
        }
        return names;
    }

    template <typename T>
    static constexpr size_t elementCost() {
        if constexpr (std::is_same_v<T, ColorDef>) return kChannelCost;
        if constexpr (std::is_same_v<T, SharedColorDef>) return kColorCost;
        return kDnaCost;
    }

    template <typename T, typename ReadElement>
    std::optional<std::vector<T>> structArray(const Value& v, std::string_view elementClass, const char* what,
                                              ReadElement readElement) {
        const Object* o = array(v, false, elementClass, what);
        if (!o) return std::nullopt;
        std::vector<T> elements;
        elements.reserve(o->values.size());
        std::string elementWhat = std::string("an element of ") + what;
        for (const Value& element : o->values) {
            if (element.kind == Value::Kind::NullRun) failAt(element.offset, elementWhat + " is null");
            const Object& item = requireClass(element, elementClass, elementWhat.c_str());
            spend(elementCost<T>(), element.offset);
            elements.push_back(readElement(item));
        }
        return elements;
    }

    const Graph& graph_;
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

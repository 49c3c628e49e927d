/*
 * Converts avatar records to and from JSON text. Writing appends to one growing string and goes
 * through the library only for names, which need quoting. Reading checks the length of the text,
 * parses it into a library tree and walks that tree with a reader made for the one call. Parse
 * failures and the reader's own complaints both leave as RecordFormatError. The reader keeps the
 * path of the current value as shared state, so a member has to be looked up directly before its
 * value is converted.
 */
#include "avatar/definition_json.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "avatar/record_format_error.h"

namespace kelo {

namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

constexpr const char* kForm = "JSON";

void appendJson(std::string& out, const OrderedJson& value) {
    // Indent -1 gives compact output and `false` leaves non-ASCII characters as UTF-8. With
    // `replace`, bytes that are not valid UTF-8 become U+FFFD where the default handler would
    // throw, so such a name is written but reads back changed.
    out += value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

OrderedJson nameJson(const NullableString& name) { return name ? OrderedJson(*name) : OrderedJson(nullptr); }

// Appends `"name":` and the array, one element at a time: a record of many entries never has a
// document tree in memory, only the text written so far.
template <typename T, typename Append>
void appendArrayMember(std::string& out, const char* name, const std::optional<std::vector<T>>& values, Append append) {
    // The comma is unconditional, so this can only follow a member already written;
    // definitionToJson puts RaceName first.
    out += ",\"";
    out += name;
    out += "\":";
    // An absent list is written as null and an empty one as [], which keeps the two apart when
    // read back.
    if (!values) {
        out += "null";
        return;
    }
    out += '[';
    for (size_t i = 0; i < values->size(); ++i) {
        if (i > 0) out += ',';
        append(out, (*values)[i]);
    }
    out += ']';
}

void appendColor(std::string& out, const SharedColorDef& color) {
    out += "{\"name\":";
    appendJson(out, nameJson(color.name));
    // The count is written as stored and is independent of how many channels follow.
    out += ",\"count\":" + std::to_string(color.count) + ",\"channels\":[";
    for (size_t i = 0; i < color.channels.size(); ++i) {
        const ColorDef& c = color.channels[i];
        if (i > 0) out += ',';
        // Colours go out as unsigned decimals: 0xFF000000 becomes 4278190080.
        out += "{\"chan\":" + std::to_string(c.chan) + ",\"mCol\":" + std::to_string(c.mCol) +
               ",\"aCol\":" + std::to_string(c.aCol) + '}';
    }
    out += "]}";
}

// The library's message without its own tag ("[json.exception.parse_error.101] "). The library
// quotes the input it choked on, which can be all of it (a number of 16 MB) and need not be valid
// UTF-8; a short escaped excerpt stands in its place.
std::string libraryDetail(const Json::exception& e) {
    std::string_view detail = e.what();
    if (size_t tagEnd = detail.find("] "); tagEnd != std::string_view::npos) detail.remove_prefix(tagEnd + 2);
    const size_t quote = detail.find('\'');
    if (quote == std::string_view::npos) return std::string(detail);
    std::string_view quoted = detail.substr(quote + 1);
    // The quoted input may contain quotes itself, so no matching one is searched for: all text
    // after the first quote goes into the excerpt, and only a quote ending the message is dropped.
    if (!quoted.empty() && quoted.back() == '\'') quoted.remove_suffix(1);
    return std::string(detail.substr(0, quote)) + quotedExcerpt(quoted);
}

// Walks a parsed document, keeping the member path of the value being read for error messages.
class JsonRecordReader {
public:
    AvatarDefinition read(const Json& root) {
        if (!root.is_object()) fail("the record is not a JSON object");
        AvatarDefinition record;
        if (const Json* race = member(root, "RaceName"); race && !race->is_null()) record.RaceName = string(*race);
        if (const Json* wardrobe = member(root, "Wardrobe"); wardrobe && !wardrobe->is_null()) {
            record.Wardrobe = array<NullableString>(*wardrobe, [&](const Json& v) { return nullableString(v); });
        }
        if (const Json* colors = member(root, "Colors"); colors && !colors->is_null()) {
            record.Colors = array<SharedColorDef>(*colors, [&](const Json& v) { return color(v); });
        }
        if (const Json* dna = member(root, "Dna"); dna && !dna->is_null()) {
            record.Dna = array<DnaDef>(*dna, [&](const Json& v) { return dnaEntry(v); });
        }
        return record;
    }

private:
    // Missing members keep their defaults, and null channels count as none. A null count is an
    // error, since integer() accepts numbers only.
    SharedColorDef color(const Json& value) {
        requireObject(value);
        SharedColorDef color;
        if (const Json* name = member(value, "name")) color.name = nullableString(*name);
        if (const Json* count = member(value, "count")) color.count = integer<int32_t>(*count);
        if (const Json* channels = member(value, "channels"); channels && !channels->is_null()) {
            color.channels = array<ColorDef>(*channels, [&](const Json& v) { return channel(v); });
        }
        return color;
    }

    ColorDef channel(const Json& value) {
        requireObject(value);
        ColorDef channel;
        if (const Json* chan = member(value, "chan")) channel.chan = integer<int32_t>(*chan);
        if (const Json* mCol = member(value, "mCol")) channel.mCol = integer<uint32_t>(*mCol);
        if (const Json* aCol = member(value, "aCol")) channel.aCol = integer<uint32_t>(*aCol);
        return channel;
    }

    DnaDef dnaEntry(const Json& value) {
        requireObject(value);
        DnaDef dna;
        if (const Json* name = member(value, "Name")) dna.Name = nullableString(*name);
        if (const Json* val = member(value, "val")) dna.val = integer<int32_t>(*val);
        return dna;
    }

    // The named member, or null when it is missing; the path names it until the next lookup at
    // this level.
    const Json* member(const Json& object, const char* name) {
        // Cutting back to the level's start replaces the sibling looked up before: at level
        // "Colors[2]" (levelStart_ 9), "Colors[2].name" becomes "Colors[2].count". The path
        // changes even when the member is missing.
        path_.resize(levelStart_);
        if (!path_.empty()) path_ += '.';
        path_ += name;
        auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    }

    template <typename T, typename ReadElement>
    std::vector<T> array(const Json& value, ReadElement readElement) {
        if (!value.is_array()) fail("expected an array or null, found " + std::string(value.type_name()));
        std::vector<T> out;
        out.reserve(value.size());
        // Arrays nest (channels inside Colors), so the enclosing level is saved here and restored
        // after the loop; otherwise later lookups would be appended to the last element's path.
        const size_t outerStart = levelStart_;
        const size_t arrayPathLength = path_.size();
        for (size_t i = 0; i < value.size(); ++i) {
            // Reading the previous element may have left its index and a member name behind the
            // array's own path.
            path_.resize(arrayPathLength);
            path_ += '[';
            path_ += std::to_string(i);
            path_ += ']';
            // Members of the element are named from here on, as in "Colors[2].channels[0].mCol".
            levelStart_ = path_.size();
            out.push_back(readElement(value[i]));
        }
        path_.resize(arrayPathLength);
        levelStart_ = outerStart;
        return out;
    }

    std::string string(const Json& value) {
        if (!value.is_string()) fail("expected a string or null, found " + std::string(value.type_name()));
        return value.get<std::string>();
    }

    // Names inside entries: null stays null, apart from the empty name.
    NullableString nullableString(const Json& value) {
        if (value.is_null()) return std::nullopt;
        return string(value);
    }

    template <typename T>
    T integer(const Json& value) {
        bool fits = false;
        // The unsigned test comes first because is_number_integer() is true for unsigned values
        // too, and those above the int64_t range would wrap in the signed branch. Fractions and
        // exponent forms, even 1.0, end in the last branch.
        if (value.is_number_unsigned()) {
            fits = value.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max());
        } else if (value.is_number_integer()) {
            int64_t v = value.get<int64_t>();
            fits = v >= int64_t(std::numeric_limits<T>::min()) && v <= int64_t(std::numeric_limits<T>::max());
        } else {
            fail("expected an integer, found " + std::string(value.type_name()));
        }
        if (!fits) {
            fail("the number " + value.dump() + " does not fit " +
                 (std::numeric_limits<T>::is_signed ? "a signed" : "an unsigned") + " 32-bit integer");
        }
        // The library's conversion does not check the range itself, so this relies on `fits`:
        // 4294967295 passes for mCol but is refused for count.
        return value.get<T>();
    }

    void requireObject(const Json& value) {
        if (!value.is_object()) fail("expected an object, found " + std::string(value.type_name()));
    }

    [[noreturn]] void fail(const std::string& problem) const {
        // The path is empty only before the first lookup, that is, when the root is not an object.
        throw RecordFormatError(kForm, path_.empty() ? "the top level" : "member " + path_, problem);
    }

    std::string path_;
    size_t levelStart_ = 0;  // where the current level's member name starts in path_
};

}  // namespace

std::string definitionToJson(const AvatarDefinition& record) {
    std::string out = "{\"RaceName\":";
    appendJson(out, nameJson(record.RaceName));
    appendArrayMember(out, "Wardrobe", record.Wardrobe,
                      [](std::string& to, const NullableString& name) { appendJson(to, nameJson(name)); });
    appendArrayMember(out, "Colors", record.Colors, appendColor);
    appendArrayMember(out, "Dna", record.Dna, [](std::string& to, const DnaDef& dna) {
        to += "{\"Name\":";
        appendJson(to, nameJson(dna.Name));
        to += ",\"val\":" + std::to_string(dna.val) + '}';
    });
    out += '}';
    return out;
}

AvatarDefinition definitionFromJson(std::string_view text, size_t maxBytes) {
    // Checked before parsing, because the tree can take far more memory than the text.
    requireRecordSize(kForm, text.size(), maxBytes);
    Json root;
    try {
        // The whole text has to be one JSON value; anything but white space after it is a parse
        // error.
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        throw RecordFormatError(kForm, "byte " + std::to_string(e.byte), "malformed JSON: " + libraryDetail(e));
    } catch (const Json::exception& e) {
        // A number beyond the range of a double ("1e400") is refused without its offset.
        throw RecordFormatError(kForm, "the top level", "malformed JSON: " + libraryDetail(e));
    }
    // The reader holds pointers into `root`, which outlives it here. Its errors arise outside the
    // try block and already carry a member path.
    return JsonRecordReader().read(root);
}

}  // namespace kelo

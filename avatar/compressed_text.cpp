// Compressed text of the avatar record, e.g. with the separator "|":
//   AA*|R:HumanFemale|W:FemaleShirt01,|C:Hair,3=0,FF402010;2,FF000000,80101010;|D:height=FFFFEC78;|
// Colours and DNA are hexadecimal (upper case, no leading zeros); nothing is escaped.

#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "avatar/avatar_definition.h"
#include "avatar/record_format_error.h"
#include "avatar/text_encoding.h"

namespace kelo {

namespace {

constexpr const char* kForm = "compressed text";

// The non-empty parts of `text` between occurrences of `sep`, into `parts` (cleared first).
void splitNonEmpty(std::string_view text, char sep, std::vector<std::string_view>& parts) {
    parts.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string_view trimAsciiSpace(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Reads the pieces of one text and reports faults with the place of the piece in the text.
class CompressedTextReader {
public:
    CompressedTextReader(std::string_view text, char sep) : text_(text), sep_(sep) {}

    AvatarDefinition read() {
        AvatarDefinition record;
        std::vector<SharedColorDef> colors;
        std::vector<std::string_view> pieces;
        splitNonEmpty(text_, sep_, pieces);
        for (std::string_view piece : pieces) {
            piece_ = piece;
            char tag = piece.front();
            if (tag != 'R' && tag != 'W' && tag != 'C' && tag != 'D') continue;
            if (piece.size() < 2) fail("the section has no body");
            std::string_view body = trimWhiteSpace(dropCharacters(piece, 2));
            switch (tag) {
                case 'R': record.RaceName = std::string(body); break;
                case 'W': record.Wardrobe = readWardrobe(body); break;
                case 'C': readColor(body, colors); break;
                case 'D': readDna(body, record.Dna); break;
            }
        }
        record.Colors = std::move(colors);
        return record;
    }

private:
    std::vector<NullableString> readWardrobe(std::string_view body) {
        splitNonEmpty(body, ',', fields_);
        return std::vector<NullableString>(fields_.begin(), fields_.end());
    }

    void readColor(std::string_view body, std::vector<SharedColorDef>& colors) {
        splitNonEmpty(body, '=', parts_);
        if (parts_.size() < 2) return;
        std::string_view channelsPart = parts_[1];
        splitNonEmpty(parts_[0], ',', fields_);
        if (fields_.size() < 2) return;
        SharedColorDef color{std::string(fields_[0]), decimal(fields_[1], "count")};
        splitNonEmpty(channelsPart, ';', entries_);
        for (std::string_view channel : entries_) {
            splitNonEmpty(channel, ',', fields_);
            if (fields_.size() == 3) {
                color.channels.emplace_back(decimal(fields_[0], "chan"), hex(fields_[1], "mCol"), hex(fields_[2], "aCol"));
            } else if (fields_.size() == 2) {
                color.channels.emplace_back(decimal(fields_[0], "chan"), hex(fields_[1], "mCol"), 0u);
            }
        }
        colors.push_back(std::move(color));
    }

    void readDna(std::string_view body, std::optional<std::vector<DnaDef>>& dna) {
        splitNonEmpty(body, ';', entries_);
        if (entries_.empty()) return;
        std::vector<DnaDef> values;
        values.reserve(entries_.size());
        for (std::string_view entry : entries_) {
            splitNonEmpty(entry, '=', parts_);
            if (parts_.size() < 2) continue;
            values.emplace_back(std::string(parts_[0]), int32_t(hex(parts_[1], "val")));
        }
        dna = std::move(values);
    }

    int32_t decimal(std::string_view field, const char* what) {
        std::string_view digits = trimAsciiSpace(field);
        bool plus = !digits.empty() && digits.front() == '+';
        if (plus) digits.remove_prefix(1);
        int32_t value = 0;
        auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || (plus && digits.front() == '-') || result.ec != std::errc() ||
            result.ptr != digits.data() + digits.size()) {
            fail(std::string(what) + " " + quotedExcerpt(field) + " is not a 32-bit decimal integer");
        }
        return value;
    }

    uint32_t hex(std::string_view field, const char* what) {
        std::string_view digits = trimAsciiSpace(field);
        uint32_t value = 0;
        auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
            fail(std::string(what) + " " + quotedExcerpt(field) + " is not a 32-bit hexadecimal number");
        }
        return value;
    }

    [[noreturn]] void fail(const std::string& problem) const {
        size_t offset = size_t(piece_.data() - text_.data());
        throw RecordFormatError(kForm, "section " + quotedExcerpt(piece_) + " at byte " + std::to_string(offset),
                                problem);
    }

    std::string_view text_;
    char sep_;
    std::string_view piece_;
    // Reused split buffers: one per nesting level of a section.
    std::vector<std::string_view> parts_, fields_, entries_;
};

}  // namespace

namespace {

// Writes the text into a buffer sized up front for the longest text the record can make, so the
// text is built with plain stores and one allocation.
class CompressedTextWriter {
public:
    CompressedTextWriter(const AvatarDefinition& record, std::string_view sep) : record_(record), sep_(sep) {}

    std::string write() {
        std::string out(longest(), '\0');
        char* p = out.data();  // a local, which the stores of characters cannot alias
        p = put(p, "AA*");
        p = put(p, sep_);
        p = put(p, "R:");
        if (record_.RaceName) p = put(p, *record_.RaceName);
        p = put(p, sep_);
        if (record_.Wardrobe) {
            p = put(p, "W:");
            // The text has no null: a null name is written as the empty one.
            for (const NullableString& name : *record_.Wardrobe) {
                if (name) p = put(p, *name);
                *p++ = ',';
            }
            p = put(p, sep_);
        }
        if (record_.Colors) {
            for (const SharedColorDef& color : *record_.Colors) {
                p = put(p, "C:");
                if (color.name) p = put(p, *color.name);
                *p++ = ',';
                p = decimal(p, color.count);
                *p++ = '=';
                for (const ColorDef& channel : color.channels) {
                    p = decimal(p, channel.chan);
                    *p++ = ',';
                    p = hex(p, channel.mCol);
                    if (channel.aCol != 0) {
                        *p++ = ',';
                        p = hex(p, channel.aCol);
                    }
                    *p++ = ';';
                }
                p = put(p, sep_);
            }
        }
        if (record_.Dna) {
            p = put(p, "D:");
            for (const DnaDef& dna : *record_.Dna) {
                if (dna.Name) p = put(p, *dna.Name);
                *p++ = '=';
                p = hex(p, uint32_t(dna.val));
                *p++ = ';';
            }
            p = put(p, sep_);
        }
        out.resize(size_t(p - out.data()));
        return out;
    }

private:
    static constexpr size_t kDecimal = 11;  // "-2147483648"
    static constexpr size_t kHex = 8;

    static size_t nameSize(const NullableString& name) { return name ? name->size() : 0; }

    size_t longest() const {
        size_t size = 3 + sep_.size() + 2 + nameSize(record_.RaceName) + sep_.size();
        if (record_.Wardrobe) {
            size += 2 + sep_.size();
            for (const NullableString& name : *record_.Wardrobe) size += nameSize(name) + 1;
        }
        if (record_.Colors) {
            for (const SharedColorDef& color : *record_.Colors)
                size += 2 + nameSize(color.name) + 1 + kDecimal + 1 + sep_.size() +
                        color.channels.size() * (kDecimal + 1 + kHex + 1 + kHex + 1);
        }
        if (record_.Dna) {
            size += 2 + sep_.size();
            for (const DnaDef& dna : *record_.Dna) size += nameSize(dna.Name) + 1 + kHex + 1;
        }
        return size;
    }

    static char* put(char* at, std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }

    static char* decimal(char* at, int32_t value) { return std::to_chars(at, at + kDecimal, value).ptr; }

    // Upper case, no leading zeros.
    static char* hex(char* at, uint32_t value) {
        const int digits = value == 0 ? 1 : (std::bit_width(value) + 3) / 4;
        for (int i = digits - 1; i >= 0; --i) {
            at[i] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        }
        return at + digits;
    }

    const AvatarDefinition& record_;
    std::string_view sep_;
};

}  // namespace

std::string AvatarDefinition::ToCompressedString(std::string_view sep) const { return CompressedTextWriter(*this, sep).write(); }

bool isFreeSeparator(char sep) {
    return std::string_view("AA*RWCD:,=;-0123456789ABCDEF").find(sep) == std::string_view::npos;
}

void requireNamesFreeOf(const AvatarDefinition& record, char sep) {
    auto check = [&](const NullableString& entry, const std::string& place) {
        if (!entry) return;  // written as the empty name
        const std::string& name = *entry;
        if (name.find(sep) != std::string::npos) {
            throw RecordFormatError(kForm, place,
                                    "the name " + quotedExcerpt(name) + " holds the separator " +
                                        quotedExcerpt(std::string_view(&sep, 1)) + ", so the text would not read back");
        }
    };
    check(record.RaceName, "RaceName");
    if (record.Wardrobe)
        for (size_t i = 0; i < record.Wardrobe->size(); ++i) check((*record.Wardrobe)[i], "Wardrobe[" + std::to_string(i) + "]");
    if (record.Colors)
        for (size_t i = 0; i < record.Colors->size(); ++i) check((*record.Colors)[i].name, "Colors[" + std::to_string(i) + "].name");
    if (record.Dna)
        for (size_t i = 0; i < record.Dna->size(); ++i) check((*record.Dna)[i].Name, "Dna[" + std::to_string(i) + "].Name");
}

AvatarDefinition AvatarDefinition::FromCompressedString(std::string_view text, char sep, size_t maxBytes) {
    requireRecordSize(kForm, text.size(), maxBytes);
    return CompressedTextReader(text, sep).read();
}

std::vector<uint8_t> AvatarDefinition::ToASCIIString() const { return toAsciiBytes(ToCompressedString("\n")); }

AvatarDefinition AvatarDefinition::FromASCIIString(std::span<const uint8_t> bytes, size_t maxBytes) {
    requireRecordSize(kForm, bytes.size(), maxBytes);
    return FromCompressedString(fromAsciiBytes(bytes), '\n', maxBytes);
}

}  // namespace kelo

// Compressed text of the avatar record, e.g. with the separator "|":
//   AA*|R:HumanFemale|W:FemaleShirt01,|C:Hair,3=0,FF402010;2,FF000000,80101010;|D:height=FFFFEC78;|
// Colours and DNA are hexadecimal (upper case, no leading zeros); nothing is escaped.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "avatar/avatar_definition.h"
#include "avatar/record_format_error.h"
#include "avatar/text_encoding.h"

namespace kelo {

namespace {

constexpr const char* kForm = "compressed text";

// The text is scanned eight bytes at a time. A word holds eight bytes of it, the first in the
// lowest byte whatever the machine's byte order, and a word's marks are the high bits of its bytes
// that equal the byte looked for.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

// The `count` bytes at `at` (at most eight), the rest of the word zero.
uint64_t wordAt(const char* at, size_t count = 8) {
    uint64_t word = 0;
    if (std::endian::native == std::endian::little && count == 8) {
        std::memcpy(&word, at, sizeof word);
    } else {
        for (size_t i = 0; i < count; ++i) word |= uint64_t(uint8_t(at[i])) << (8 * i);
    }
    return word;
}

uint64_t marksOf(uint64_t word, char byte) {
    const uint64_t x = word ^ (kOnes * uint8_t(byte));
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// How often `mark` occurs in the text.
size_t countOf(std::string_view text, char mark) {
    const char* at = text.data();
    const char* const end = at + text.size();
    size_t count = 0;
    // A word's marks shifted down to ones add up in its top byte with one multiplication.
    for (; end - at >= 8; at += 8) count += size_t((marksOf(wordAt(at), mark) >> 7) * kOnes >> 56);
    for (; at != end; ++at) count += *at == mark;
    return count;
}

// The places in a text of the bytes that are one of two marks, in order. The marks of each word
// are found before they are asked for, so finding one does not wait on the reading of the last.
class MarkScan {
public:
    MarkScan(std::string_view text, char a, char b)
        : word_(text.data()), end_(text.data() + text.size()), a_(a), b_(b) {
        load();
    }

    // The next place of a mark; the end of the text once there is none.
    const char* next() {
        while (marks_ == 0) {
            if (end_ - word_ <= 8) return end_;
            word_ += 8;
            load();
        }
        const char* at = word_ + std::countr_zero(marks_) / 8;
        marks_ &= marks_ - 1;
        return at;
    }

private:
    void load() {
        const auto count = size_t(std::min<ptrdiff_t>(end_ - word_, 8));
        const uint64_t word = wordAt(word_, count);
        const uint64_t inText = count == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
        marks_ = (marksOf(word, a_) | marksOf(word, b_)) & inText;
    }

    const char* word_;  // the word scanned, eight bytes or the text's last few
    const char* end_;
    char a_, b_;
    uint64_t marks_ = 0;  // the marks of the word not handed out yet
};

// A text split at one mark, handing out its non-empty parts one at a time.
class Parts {
public:
    Parts(std::string_view text, char mark)
        : scan_(text, mark, mark), begin_(text.data()), end_(text.data() + text.size()) {}

    // The next non-empty part into `part`; false when the text holds no more.
    bool next(std::string_view& part) {
        while (!done_) {
            const char* at = scan_.next();
            const std::string_view piece(begin_, size_t(at - begin_));
            done_ = at == end_;
            begin_ = at + !done_;
            if (!piece.empty()) {
                part = piece;
                return true;
            }
        }
        return false;
    }

private:
    MarkScan scan_;
    const char* begin_;  // start of the part after the last mark handed out
    const char* end_;
    bool done_ = false;
};

// Room for the entries of a body split at `mark`: one more than its marks, and no more than the
// densest text of entries `shortest` bytes long (with their mark) could hold, so that a body of
// hardly anything but marks asks for no more than a body of real entries would.
size_t roomFor(std::string_view body, char mark, size_t shortest) {
    return std::min(countOf(body, mark) + 1, body.size() / shortest + 1);
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimAsciiSpace(std::string_view s) {
    while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The value of each hexadecimal digit, either case, or 16 for any other byte.
constexpr std::array<uint8_t, 256> kHexDigits = [] {
    std::array<uint8_t, 256> digits{};
    digits.fill(16);
    for (int i = 0; i < 10; ++i) digits[size_t('0' + i)] = uint8_t(i);
    for (int i = 0; i < 6; ++i) digits[size_t('A' + i)] = digits[size_t('a' + i)] = uint8_t(10 + i);
    return digits;
}();

// Hexadecimal digits only, at least one, leading zeros allowed, the value within 32 bits.
bool parseHex(std::string_view digits, uint32_t& value) {
    if (digits.empty()) return false;
    uint32_t v = 0;
    for (char c : digits) {
        const uint8_t digit = kHexDigits[uint8_t(c)];
        if (digit > 15 || v > 0x0FFFFFFFu) return false;
        v = v << 4 | digit;
    }
    value = v;
    return true;
}

// A decimal integer with one optional sign ('+' or '-'), the value within 32 bits signed.
bool parseDecimal(std::string_view text, int32_t& value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (negative || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return false;
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
        if (v > limit) return false;
    }
    value = negative ? int32_t(-int64_t(v)) : int32_t(v);
    return true;
}

// Reads the pieces of one text and reports faults with the place of the piece in the text.
class CompressedTextReader {
public:
    CompressedTextReader(std::string_view text, char sep) : text_(text), sep_(sep) {}

    AvatarDefinition read() {
        AvatarDefinition record;
        std::vector<SharedColorDef> colors;
        for (size_t start = 0; start < text_.size();) {
            size_t end = text_.find(sep_, start);
            if (end == std::string_view::npos) end = text_.size();
            if (end > start) readPiece(text_.substr(start, end - start), record, colors);
            start = end + 1;
        }
        record.Colors = std::move(colors);
        return record;
    }

private:
    void readPiece(std::string_view piece, AvatarDefinition& record, std::vector<SharedColorDef>& colors) {
        piece_ = piece;
        const char tag = piece.front();
        if (tag != 'R' && tag != 'W' && tag != 'C' && tag != 'D') return;
        if (piece.size() < 2) fail("the section has no body");
        const std::string_view body = trimWhiteSpace(dropCharacters(piece, 2));
        switch (tag) {
            case 'R': record.RaceName.emplace(body); break;
            case 'W': readWardrobe(body, record.Wardrobe); break;
            case 'C': readColor(body, colors); break;
            case 'D': readDna(body, record.Dna); break;
        }
    }

    static void readWardrobe(std::string_view body, std::optional<std::vector<NullableString>>& wardrobe) {
        std::vector<NullableString> names;
        Parts parts(body, ',');
        for (std::string_view name; parts.next(name);) {
            if (names.empty()) names.reserve(roomFor(body, ',', 2));
            names.emplace_back(std::in_place, name);
        }
        wardrobe = std::move(names);
    }

    void readColor(std::string_view body, std::vector<SharedColorDef>& colors) {
        Parts sides(body, '=');
        std::string_view head, channels;
        if (!sides.next(head) || !sides.next(channels)) return;
        Parts headFields(head, ',');
        std::string_view name, count;
        if (!headFields.next(name) || !headFields.next(count)) return;
        const int32_t channelCount = decimal(count, "count");
        if (colors.capacity() == 0) colors.reserve(4);  // most avatars have a few shared colours
        SharedColorDef& color = colors.emplace_back();
        color.name.emplace(name);
        color.count = channelCount;
        Parts channelParts(channels, ';');
        for (std::string_view channel; channelParts.next(channel);) {
            Parts fields(channel, ',');
            std::string_view field[4];
            int n = 0;
            while (n < 4 && fields.next(field[n])) ++n;
            if (n != 2 && n != 3) continue;
            const int32_t chan = decimal(field[0], "chan");
            const uint32_t mCol = hex(field[1], "mCol");
            const uint32_t aCol = n == 3 ? hex(field[2], "aCol") : 0u;
            if (color.channels.empty()) color.channels.reserve(roomFor(channels, ';', 4));
            color.channels.emplace_back(chan, mCol, aCol);
        }
    }

    // The entries of the body split at ';', each split at '=' into its name and value (further
    // parts ignored), taken from one scan of the body for both marks: it is most of the text.
    void readDna(std::string_view body, std::optional<std::vector<DnaDef>>& dna) {
        std::vector<DnaDef> values;
        bool anyEntry = false;  // a byte other than ';': the section replaces the DNA read before
        std::string_view parts[2];
        int partCount = 0;
        MarkScan marks(body, '=', ';');
        const char* const end = body.data() + body.size();
        for (const char* begin = body.data();;) {
            const char* const at = marks.next();
            const bool entryEnds = at == end || *at == ';';
            if (at != begin && partCount < 2) parts[partCount++] = std::string_view(begin, size_t(at - begin));
            anyEntry = anyEntry || at != begin || !entryEnds;
            if (entryEnds) {
                if (partCount == 2) {
                    const auto val = int32_t(hex(parts[1], "val"));
                    if (values.empty()) values.reserve(roomFor(body, ';', 4));
                    DnaDef& entry = values.emplace_back();
                    entry.Name.emplace(parts[0]);
                    entry.val = val;
                }
                partCount = 0;
            }
            if (at == end) break;
            begin = at + 1;
        }
        if (anyEntry) dna = std::move(values);
    }

    int32_t decimal(std::string_view field, const char* what) const {
        int32_t value = 0;
        if (!parseDecimal(trimAsciiSpace(field), value))
            fail(std::string(what) + " " + quotedExcerpt(field) + " is not a 32-bit decimal integer");
        return value;
    }

    uint32_t hex(std::string_view field, const char* what) const {
        uint32_t value = 0;
        if (!parseHex(trimAsciiSpace(field), value))
            fail(std::string(what) + " " + quotedExcerpt(field) + " is not a 32-bit hexadecimal number");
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

    // Upper case, no leading zeros. Stores eight bytes at `at`, the digits first: every number
    // has room for eight digits, and what follows the digits is written over next.
    static char* hex(char* at, uint32_t value) {
        const int digits = value == 0 ? 1 : (std::bit_width(value) + 3) / 4;
        if constexpr (std::endian::native == std::endian::little) {
            // Spread the eight nibbles over the eight bytes of x, nibble i in byte i, turn each
            // into its digit, and put the most significant digit that is written first.
            uint64_t x = value;
            x = (x | x << 16) & 0x0000FFFF0000FFFFull;
            x = (x | x << 8) & 0x00FF00FF00FF00FFull;
            x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;
            const uint64_t letters = (x + 0x0606060606060606ull) >> 4 & 0x0101010101010101ull;
            x += 0x3030303030303030ull + letters * ('A' - '9' - 1);
            x = __builtin_bswap64(x) >> (8 * (8 - digits));
            std::memcpy(at, &x, sizeof x);
        } else {
            for (int i = digits - 1; i >= 0; --i) {
                at[i] = "0123456789ABCDEF"[value & 0xF];
                value >>= 4;
            }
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

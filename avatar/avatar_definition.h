#pragma once
// The game's own avatar record: race, worn wardrobe recipes, the non-default channels of the
// shared colours and the DNA values. It is the unit in which avatars are saved and restored, and
// it has four stored forms: compressed text (and its ASCII bytes, here), JSON (definition_json.h)
// and binary (binary_definition.h).
//
// Field names are those of the stored forms. Colours are packed ARGB (alpha in the top byte), DNA
// values are fixed point in ten-thousandths. An absent field is an empty optional. Names (of worn
// recipes, colours and DNA values) may be null as well as empty: the binary and JSON forms keep
// the two apart, the compressed text writes a null name as an empty one.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "avatar/record_format_error.h"
#include "platform/avatar/dna_value.h"
#include "platform/avatar/overlay_color.h"
#include "platform/math.h"

namespace kelo {

// A name that may be null (an empty optional), kept apart from the empty name.
using NullableString = std::optional<std::string>;

// A DNA value that does not fit the record's fixed point (the product value × 10000 rounds outside
// −32768 … 32767).
class DnaOverflowError : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// One channel of a shared colour.
struct ColorDef {
    int32_t chan = 0;   // channel index, 0 to count − 1
    uint32_t mCol = 0;  // mask (tint) colour, packed ARGB
    uint32_t aCol = 0;  // additive colour, packed ARGB; 0 means none

    ColorDef() = default;
    ColorDef(int32_t Channels, uint32_t MCol, uint32_t ACol) : chan(Channels), mCol(MCol), aCol(ACol) {}

    // (a << 24) | (r << 16) | (g << 8) | b: opaque pure red packs to 0xFFFF0000.
    static constexpr uint32_t ToUInt(Color32 c) {
        return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
    }
    // The inverse of ToUInt.
    static constexpr Color32 ToColor(uint32_t packed) {
        return {uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed), uint8_t(packed >> 24)};
    }

    friend bool operator==(const ColorDef&, const ColorDef&) = default;
};

// One named shared colour ("Skin", "Hair" ...) with the channels that differ from the default.
struct SharedColorDef {
    NullableString name;
    int32_t count = 0;               // number of channels the colour has
    std::vector<ColorDef> channels;  // non-default channels, in increasing channel order

    SharedColorDef() = default;
    // A colour with `ChannelCount` channels and no channel listed yet.
    SharedColorDef(NullableString Name, int32_t ChannelCount) : name(std::move(Name)), count(ChannelCount) {}

    void SetChannels(std::vector<ColorDef> Channels) { channels = std::move(Channels); }

    friend bool operator==(const SharedColorDef&, const SharedColorDef&) = default;
};

// One DNA value by name, stored in ten-thousandths.
struct DnaDef {
    NullableString Name;
    int32_t val = 0;  // value × 10000; values stored from a float lie in −32768 … 32767

    DnaDef() = default;
    // Stores `value` through the fixed point; throws DnaOverflowError when it does not fit.
    DnaDef(NullableString name, float value) : Name(std::move(name)) { Value(value); }
    // Stores the integer unchanged.
    DnaDef(NullableString name, int32_t value) : Name(std::move(name)), val(value) {}

    // val ÷ 10000 in single precision.
    float Value() const { return float(val) / 10000.0f; }
    // Stores v through the fixed point; throws DnaOverflowError (and keeps val) when it does not fit.
    void Value(float v) { val = toFixedPoint(v); }

    // v × 10000 in single precision, rounded half to even; throws DnaOverflowError outside 16 bits.
    static int32_t toFixedPoint(float v);

    friend bool operator==(const DnaDef&, const DnaDef&) = default;
};

struct AvatarDefinition {
    std::optional<std::string> RaceName;
    std::optional<std::vector<NullableString>> Wardrobe;
    std::optional<std::vector<SharedColorDef>> Colors;
    std::optional<std::vector<DnaDef>> Dna;

    // Colors becomes one entry per overlay colour that has a non-default channel, listing only
    // those channels with their indices; mask and additive colours are packed through 8 bits.
    void SetColors(std::span<const OverlayColor> colors);
    // Colors becomes one single-channel colour per name with mask colors[i] (packed ARGB) and no
    // additive colour. Arrays of different lengths log "Color lengths must match" and change nothing.
    void SetDefaultColors(std::span<const std::string> colorNames, std::span<const uint32_t> colors);
    // Dna becomes the set's values in order. A value that overflows throws DnaOverflowError and
    // leaves Dna as it was.
    void SetDNA(const PredefinedDna& predefined);
    // Dna becomes one entry per value. A value that overflows throws DnaOverflowError and leaves
    // Dna as it was.
    void SetDNA(std::span<const DnaValue> values);
    // Dna becomes one entry per names[i], values[i]; overflow as above. Arrays of different lengths
    // log "SetDNA: length of names and values must match." and change nothing.
    void SetDNA(std::span<const std::string> names, std::span<const float> values);

    // The compressed text: "AA*", race, optional wardrobe, colours, optional DNA, each section
    // followed by `sep`. Nothing is escaped.
    std::string ToCompressedString(std::string_view sep) const;
    // Reads compressed text whose sections are separated by `sep`. Throws RecordFormatError when a
    // number does not parse or fit, a piece is a lone section letter, or the text is longer than
    // maxBytes; skips malformed sections.
    static AvatarDefinition FromCompressedString(std::string_view text, char sep,
                                                 size_t maxBytes = kDefaultMaxRecordBytes);
    // The compressed text with line feeds as ASCII bytes; each non-ASCII character becomes '?'.
    std::vector<uint8_t> ToASCIIString() const;
    // Reads ASCII bytes (a byte above 127 reads as '?') as compressed text with line feeds.
    static AvatarDefinition FromASCIIString(std::span<const uint8_t> bytes, size_t maxBytes = kDefaultMaxRecordBytes);

    friend bool operator==(const AvatarDefinition&, const AvatarDefinition&) = default;
};

// Whether compressed text written with `sep` can be read back: false for the characters the text
// itself is made of (the "AA*" marker, the section letters R, W, C and D, ':', ',', '=', ';', '-'
// and the digits of its decimal and upper-case hexadecimal numbers).
bool isFreeSeparator(char sep);

// Throws RecordFormatError naming the first name of the record (race, wardrobe recipe, colour or
// DNA name) that holds `sep`: its compressed text would split there and not read back.
void requireNamesFreeOf(const AvatarDefinition& record, char sep);

}  // namespace kelo

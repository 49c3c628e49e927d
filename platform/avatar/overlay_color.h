#pragma once
// The avatar package's overlay colour: a named colour with one mask (tint) and one additive colour
// per channel, as worn on an avatar's shared colours (skin, hair, eyes ...).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace kelo {

struct OverlayColor {
    // The additive colour of a channel that adds nothing.
    static constexpr Color kEmptyAdditive = Color::clear();
    // The most channels a shared colour may have. Real colours have one to four; records and
    // asset files that ask for more are refused, so a few bytes cannot claim gigabytes.
    static constexpr int kMaxChannels = 64;

    // Whether a colour read from outside may have `count` channels. Every reader of colours
    // (avatar records, recipe texts) skips a colour beyond kMaxChannels with the warning below,
    // so what one form accepts the others accept too.
    static constexpr bool fitsChannelCount(int64_t count) { return count <= kMaxChannels; }
    // "<source>: colour <name> has <count> channels, more than a colour can have".
    static std::string tooManyChannels(std::string_view source, std::string_view colorName, int64_t count) {
        return std::string(source) + ": colour " + std::string(colorName) + " has " + std::to_string(count) +
               " channels, more than a colour can have";
    }

    std::string name;
    std::vector<Color> channelMask;      // one tint per channel; opaque white by default
    std::vector<Color> channelAdditive;  // one additive colour per channel; kEmptyAdditive by default

    OverlayColor() = default;
    // A colour of `channelCount` channels, every channel at its default.
    OverlayColor(std::string colorName, int channelCount)
        : name(std::move(colorName)),
          channelMask(size_t(channelCount > 0 ? channelCount : 0), Color::white()),
          channelAdditive(size_t(channelCount > 0 ? channelCount : 0), kEmptyAdditive) {}

    // Number of channels: the length of the mask array.
    int channelCount() const { return int(channelMask.size()); }

    // The main colour: channel 0's mask (opaque white for a colour without channels).
    Color color() const { return channelMask.empty() ? Color::white() : channelMask[0]; }
    // Sets channel 0's mask, adding the channel when the colour has none.
    void setColor(Color c) {
        if (channelMask.empty()) setChannelCount(1);
        channelMask[0] = c;
    }
    // Grows or shrinks the channel arrays; new channels start at their defaults.
    void setChannelCount(int count) {
        const size_t n = size_t(count > 0 ? count : 0);
        channelMask.resize(n, Color::white());
        channelAdditive.resize(n, kEmptyAdditive);
    }
    // Channel i's mask from an 8-bit colour; an index outside the channels does nothing.
    void setChannelMask(int i, Color32 c) {
        if (i >= 0 && size_t(i) < channelMask.size()) channelMask[size_t(i)] = toColor(c);
    }
    // Channel i's additive colour; an index outside the channels does nothing.
    void setChannelAdditive(int i, Color c) {
        if (i >= 0 && size_t(i) < channelAdditive.size()) channelAdditive[size_t(i)] = c;
    }

    // Channel i's additive colour; kEmptyAdditive for a channel beyond the additive array.
    Color additive(int i) const {
        return i >= 0 && size_t(i) < channelAdditive.size() ? channelAdditive[size_t(i)] : kEmptyAdditive;
    }

    // True when channel i has an opaque white mask and adds nothing (tolerant colour equality).
    // An index beyond the mask array counts as not default.
    bool isDefaultChannel(int i) const {
        if (i < 0 || size_t(i) >= channelMask.size()) return false;
        return approximatelyEqual(channelMask[size_t(i)], Color::white()) &&
               approximatelyEqual(additive(i), kEmptyAdditive);
    }
};

}  // namespace kelo

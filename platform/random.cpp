/*
 * Advances one 64-bit state to make 32-bit draws and maps them to integers and floats. Both range
 * overloads draw through next(), so call order shapes later results; engineRandom() shares one
 * such sequence among its callers.
 */
#include "platform/random.h"

#include <algorithm>
#include <string>

#include "platform/object.h"

namespace kelo {

void Pcg32::setSeed(uint64_t seed, uint64_t stream) {
    state_ = 0;
    // The low bit is forced to 1 because the generator reaches its full period only with an odd
    // increment.
    increment_ = (stream << 1u) | 1u;
    next();
    state_ += seed;
    next();
}

uint32_t Pcg32::next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    const auto rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Pcg32::range(int n) {
    if (n <= 0) throw ConfigurationError("A random index needs at least one choice, not " + std::to_string(n) + ".");
    // Lemire's method: the high half of a 64-bit product, rejecting the few low halves that
    // would favour some values.
    const auto bound = uint32_t(n);
    uint64_t product = uint64_t(next()) * bound;
    auto low = uint32_t(product);
    if (low < bound) {
        // This is 2^32 mod n: for n = 6 it is 4, so low halves 0 to 3 are redrawn.
        const uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            product = uint64_t(next()) * bound;
            low = uint32_t(product);
        }
    }
    return int(product >> 32u);
}

float Pcg32::range(float lo, float hi) {
    constexpr uint32_t kSteps = (1u << 24u) - 1u;
    const uint32_t step = next() >> 8u;
    if (step == kSteps) return hi;
    const float u = float(step) / float(kSteps);
    const float v = lo + (hi - lo) * u;
    return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

Pcg32& engineRandom() {
    static Pcg32 source;
    return source;
}

}  // namespace kelo

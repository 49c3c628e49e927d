#pragma once
// The engine's random numbers.
//
// Seeded draws must give the same crowd on every machine, so nothing here uses the standard
// library's distributions (whose output differs between implementations): the generator is
// PCG32 (XSH RR, 64-bit state) and the mappings to integer and float ranges are our own.
//
// Game code draws through the RandomSource interface, so a test can script the draws.

#include <cstdint>

namespace kelo {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform integer in [0, n). Throws ConfigurationError for n <= 0.
    virtual int range(int n) = 0;
    // A uniform float between the bounds, both ends included; lo may exceed hi.
    virtual float range(float lo, float hi) = 0;
};

// PCG32: a small, fast generator whose sequence depends only on its seed and stream.
class Pcg32 final : public RandomSource {
public:
    explicit Pcg32(uint64_t seed = kDefaultSeed, uint64_t stream = kDefaultStream) { setSeed(seed, stream); }

    static constexpr uint64_t kDefaultSeed = 0x853c49e6748fea9bULL;
    static constexpr uint64_t kDefaultStream = 0xda3e39cb94b95bdbULL;

    // Restarts the sequence; the same seed and stream give the same draws everywhere.
    void setSeed(uint64_t seed, uint64_t stream = kDefaultStream);
    // The next 32 random bits.
    uint32_t next();

    // Unbiased (multiply and reject), so each of the n values has probability exactly 1/n.
    int range(int n) override;
    // lo + (hi − lo) × u, u taking 2^24 evenly spaced values from 0 to 1 inclusive; the result
    // is kept within the bounds.
    float range(float lo, float hi) override;

private:
    uint64_t state_ = 0;
    uint64_t increment_ = 1;
};

// The engine's process-wide source. Seed it for a reproducible run.
Pcg32& engineRandom();

}  // namespace kelo

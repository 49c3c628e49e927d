#pragma once
// Animation curves: keyframes with tangents, evaluated as cubic Hermite segments.

#include <vector>

namespace kelo {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key, value units per second
    float outTangent = 0;  // slope leaving the key
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are kept sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1), its tangents along the line.
    static AnimationCurve linear(float t0, float v0, float t1, float v1);

    // The value at `time`. An empty curve gives 0; before the first key the first key's value,
    // after the last key the last key's value; between two keys the Hermite segment of their
    // values and of the left key's out-tangent and the right key's in-tangent.
    float evaluate(float time) const;

    // Adds a key, keeping the keys sorted by time; a key at an existing time replaces it.
    void addKey(Keyframe key);
    const std::vector<Keyframe>& keys() const { return keys_; }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace kelo

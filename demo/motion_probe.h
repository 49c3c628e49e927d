#pragma once
// Measures the player's secondary motion every frame, for the demo's plots: how far each jiggle
// point swings from where it hangs at rest, and how far each sway bone is from its rest. Sample storage is sized once for the whole run; a frame's samples
// allocate nothing.

#include <string>
#include <vector>

#include "demo/demo_recording.h"
#include "motion/jiggle_regions.h"
#include "motion/sway_bone.h"

namespace kelo::demo {

class MotionProbe {
public:
    // Names a series per jiggle element and belly, and per bone of the sway chain, each with
    // room for `frames` samples.
    void watch(JiggleRegion* breasts, JiggleRegion* butt, Kelo_JiggleBelly* belly, SwayRootBone* sway, int frames);
    // A rebuilt chain (the hair was taken off and put on again) is followed from now on.
    void followSway(SwayRootBone& sway) { sway_ = sway; }
    const Ref<SwayRootBone>& sway() const { return sway_; }

    // Writes this frame's samples; a part that is gone repeats its last sample.
    void sample(int frame, std::vector<TimeSeries>& jiggle, std::vector<TimeSeries>& sway) const;
    // The series, named, with room for the run.
    std::vector<TimeSeries> jiggleSeries() const;
    std::vector<TimeSeries> swaySeries() const;

private:
    Ref<JiggleRegion> breasts_, butt_;
    Ref<Kelo_JiggleBelly> belly_;
    Ref<SwayRootBone> sway_;
    std::vector<std::string> jiggleNames_, swayNames_;
    int frames_ = 0;
};

// How far the dynamic point swings from where it would hang at rest (metres): the target point
// of a bone that carries no rotation of its own, `distance` along `axis`, lowered by the sag
// where the spring of stiffness `stiffness` holds the pull of `gravity`.
float jiggleSwing(const Transform& bone, Vector3 axis, float distance, float stiffness, float gravity,
                  Vector3 dynamicPoint);
// How far a sway bone is from its rest point beside its parent (metres).
float swayStretch(const SwayBone& bone);

}  // namespace kelo::demo

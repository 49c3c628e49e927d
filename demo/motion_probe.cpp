/*
 * Measures how far soft parts and hair stray from rest, one distance per frame. watch() keeps the
 * parts and names their series; jiggleSeries() and swaySeries() then make the storage, which the
 * caller keeps and hands to sample() frame by frame. Series are found by index, not by name, so
 * order matters: breasts, butt, belly, with the sway chain in a list of its own.
 */
#include "demo/motion_probe.h"

#include <string_view>

namespace kelo::demo {

namespace {

constexpr float kTargetDistance = 2;  // the jiggle controllers' fixed target distance, metres

// "LeftOuterBreast" → "left breast", "GluteusAdjust_R" → "right buttock".
std::string sideName(std::string_view bone, const char* part) {
    // A name with neither mark gives the bare part, such as "breast".
    const bool left = bone.starts_with("Left") || bone.ends_with("_L");
    const bool right = bone.starts_with("Right") || bone.ends_with("_R");
    return std::string(left ? "left " : right ? "right " : "") + part;
}

// Samples outside the storage are dropped rather than growing it, so a rebuilt chain with more
// bones than were named loses the extra ones.
void put(std::vector<TimeSeries>& series, size_t index, int frame, float value) {
    if (index >= series.size()) return;
    std::vector<float>& values = series[index].values;
    if (size_t(frame) < values.size()) values[size_t(frame)] = value;
}

// Frame 0 has nothing before it and gives 0. A frame equal to the size is still readable: with 600
// values, frame 600 reads values[599].
float previous(const std::vector<TimeSeries>& series, size_t index, int frame) {
    if (index >= series.size() || frame == 0 || size_t(frame) > series[index].values.size()) return 0;
    return series[index].values[size_t(frame) - 1];
}

}  // namespace

float jiggleSwing(const Transform& bone, Vector3 axis, float distance, float stiffness, float gravity,
                  Vector3 dynamicPoint) {
    // The parent's rotation is used so that the bone's own turning does not shift the point it is
    // measured against.
    const Quaternion body = bone.parent() ? bone.parent()->rotation() : Quaternion::identity();
    // At rest the spring's pull up matches a tenth of the gravity pulling down.
    const float sag = stiffness != 0 ? gravity / (10 * stiffness) : 0;
    // The sag is taken off in world space, after the rotation, because gravity pulls down however
    // the body leans. Gravity 0.5 with stiffness 0.1 sags 0.5 / (10 * 0.1) = 0.5 m.
    const Vector3 hanging = bone.position() + body * (axis * distance) - Vector3{0, sag, 0};
    return (dynamicPoint - hanging).length();
}

float swayStretch(const SwayBone& bone) {
    const Transform& t = bone.transform();
    // Going through the parent keeps the body's walking and turning out of the distance; without a
    // parent the resting position is already in world space.
    const Vector3 rest = t.parent() ? t.parent()->transformPoint(bone.localRestingPos) : bone.localRestingPos;
    return (t.position() - rest).length();
}

void MotionProbe::watch(JiggleRegion* breasts, JiggleRegion* butt, Kelo_JiggleBelly* belly, SwayRootBone* sway,
                        int frames) {
    breasts_ = breasts;
    butt_ = butt;
    belly_ = belly;
    sway_ = sway;
    frames_ = frames;
    jiggleNames_.clear();
    swayNames_.clear();
    for (const auto& [region, part] : {std::pair{breasts, "breast"}, std::pair{butt, "buttock"}})
        if (region)
            for (const JiggleElement& e : region->_jigglers)
                if (e.Bone) jiggleNames_.push_back(sideName(e.Bone->sceneObject().name(), part));
    if (belly && belly->monitoredBone()) jiggleNames_.push_back("belly");
    if (sway)
        for (const Ref<SwayBone>& bone : sway->SwayBones)
            if (bone) swayNames_.push_back(bone->sceneObject().name());
}

std::vector<TimeSeries> MotionProbe::jiggleSeries() const {
    std::vector<TimeSeries> out;
    // The samples start at zero, and their number comes from watch(), which must have run before.
    for (const std::string& name : jiggleNames_) out.push_back({name, std::vector<float>(size_t(frames_))});
    return out;
}

std::vector<TimeSeries> MotionProbe::swaySeries() const {
    std::vector<TimeSeries> out;
    for (const std::string& name : swayNames_) out.push_back({name, std::vector<float>(size_t(frames_))});
    return out;
}

void MotionProbe::sample(int frame, std::vector<TimeSeries>& jiggle, std::vector<TimeSeries>& sway) const {
    // Last frame's values are carried over first; whatever can be measured below overwrites them.
    for (size_t i = 0; i < jiggle.size(); ++i) put(jiggle, i, frame, previous(jiggle, i, frame));
    for (size_t i = 0; i < sway.size(); ++i) put(sway, i, frame, previous(sway, i, frame));

    size_t series = 0;
    for (const JiggleRegion* region : {breasts_.get(), butt_.get()}) {
        if (!region) continue;
        for (const JiggleElement& e : region->_jigglers) {
            if (e.Bone && region->initialized())
                put(jiggle, series, frame,
                    jiggleSwing(*e.Bone, e.BoneAxis, kTargetDistance, e.Stiffness, e.Gravity, e.DynamicPosition));
            // Moves on even when the region is not initialised yet, so that later elements keep
            // their own series.
            ++series;
        }
    }
    if (const Kelo_JiggleBelly* belly = belly_.get(); belly && belly->monitoredBone() && belly->initialized())
        put(jiggle, series, frame,
            jiggleSwing(*belly->monitoredBone(), Vector3::forward(), kTargetDistance, belly->_bellyStiffness,
                        belly->_bellyGravity, belly->dynamicPosition()));

    if (const SwayRootBone* root = sway_.get()) {
        size_t bone = 0;
        for (const Ref<SwayBone>& b : root->SwayBones) {
            if (const SwayBone* live = b.get()) put(sway, bone, frame, swayStretch(*live));
            ++bone;
        }
    }
}

}  // namespace kelo::demo

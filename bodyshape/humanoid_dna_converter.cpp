/*
 * Turns an avatar's DNA values into scales, offsets and turns of its skeleton's bones, then works
 * out the character's height, radius and mass. One template holds the arithmetic for both bodies,
 * and the female and male converters only choose its argument. It first collects every edit in a
 * BoneEdits, which then writes them in one go, either to the pose pass's table or to the live
 * transforms. Height and mass reuse scale factors computed for the bones, so changing such a
 * factor changes them too. The bone hashes are shared by all converters and filled by the first
 * one constructed.
 */
#include "bodyshape/humanoid_dna_converter.h"

#include <cmath>
#include <span>

#include "platform/assert.h"
#include "platform/avatar/asset_index.h"
#include "platform/avatar/package_errors.h"
#include "platform/math.h"

namespace kelo {

// The names come out in the order of the macro list, and the hash list is filled from them by the
// same index, so position i means the same bone in both.
const std::array<std::string_view, HumanoidDnaConverterBase::kBoneCount> HumanoidDnaConverterBase::kBoneNames = {
#define KELO_BONE_NAME(bone) #bone,
    KELO_HUMANOID_BONES(KELO_BONE_NAME)
#undef KELO_BONE_NAME
};

// The same hashes are kept twice: here with a member for each bone, and below as an array for
// lookups by index.
HumanoidDnaConverterBase::BoneHashes HumanoidDnaConverterBase::hashes_;
std::array<NameHash, HumanoidDnaConverterBase::kBoneCount> HumanoidDnaConverterBase::hashList_{};
bool HumanoidDnaConverterBase::hashesBuilt_ = false;

// dnaType belongs to each converter and so is set before the early return; the hash tables are
// shared and need filling only once.
HumanoidDnaConverterBase::HumanoidDnaConverterBase() {
    dnaType = std::string(HumanoidDna::kTypeName);
    if (hashesBuilt_) return;
// The macro uses each bone's name both as the member to fill and as the text to hash, so the two
// cannot drift apart.
#define KELO_BONE_HASH(bone) hashes_.bone = nameHash(#bone);
    KELO_HUMANOID_BONES(KELO_BONE_HASH)
#undef KELO_BONE_HASH
    for (int i = 0; i < kBoneCount; ++i) hashList_[size_t(i)] = nameHash(kBoneNames[size_t(i)]);
    // Set last, once both tables are filled.
    hashesBuilt_ = true;
}

namespace {

// The offset of a DNA value from neutral.
inline float d(float value) { return value - 0.5f; }
// A scale the same on every axis.
struct Uniform {
    float value;
};
// The wrapper type selects the setScale overload that stores one float instead of three.
inline Uniform same(float v) { return {v}; }

// A turn about one axis, and the same turn the other way: Quaternion::euler with the other two
// angles zero, without their identity turns. The mirrored turn is the exact negation of the
// sine, so each pair of mirrored bones costs one sine and cosine.
struct Turn {
    float sine, cosine;
    explicit Turn(float degrees) {
        // A unit quaternion holds the sine and cosine of half the angle. For 10 degrees the half
        // is 5 degrees, about 0.0873 radians, giving sine 0.0872 and cosine 0.9962.
        const float half = degrees * kRadiansPerDegree * 0.5f;
        sine = std::sin(half);
        cosine = std::cos(half);
    }
    // The sign is meant to be 1 or -1. Only the sine changes with it, because the cosine of an
    // angle and of its negative are equal; any other factor would leave the quaternion off unit
    // length.
    Quaternion aboutX(float sign) const { return {sign * sine, 0, 0, cosine}; }
    Quaternion aboutY(float sign) const { return {0, sign * sine, 0, cosine}; }
    Quaternion aboutZ(float sign) const { return {0, 0, sign * sine, cosine}; }
};

// The converter's edits: worked out first into fixed lists, one per kind of edit, then written
// into the live bones, one tight loop of stores per list with nothing else in between.
class BoneEdits {
public:
    using Bone = HumanoidDnaConverterBase::Bone;

    void setScale(Bone bone, Vector3 scale) { scales_.add({bone, scale.x, scale.y, scale.z}); }
    void setScale(Bone bone, Uniform scale) { uniformScales_.add({bone, scale.value}); }
    // Every offset is added whole (weight 1).
    void addPosition(Bone bone, Vector3 offset) { moves_.add({bone, offset.x, offset.y, offset.z}); }
    void setRotation(Bone bone, Quaternion q) { turns_.add({bone, q.x, q.y, q.z, q.w}); }

    // Inside the build's pose pass the edits land in the pass's table, each bone starting at
    // rest; a conversion on its own edits the live bones as they stand.
    void applyTo(Skeleton& skeleton) const {
        // Both targets offer the same scale, move and turn, so the choice is made once here and
        // not again for each edit.
        if (skeleton.inPosePass()) {
            writeInto(PassTable{Skeleton::PassPoses(skeleton, HumanoidDnaConverterBase::boneHashes())});
        } else {
            // Taken once per conversion; no bone can be destroyed while the edits are written.
            writeInto(LiveTransforms{Skeleton::LiveBones(skeleton, HumanoidDnaConverterBase::boneHashes())});
        }
    }

private:
    // Plain values, so that the lists cost nothing to set up.
    struct VectorEdit {
        Bone bone;
        float x, y, z;
    };
    struct UniformEdit {
        Bone bone;
        float value;
    };
    struct TurnEdit {
        Bone bone;
        float x, y, z, w;
    };
    // A fixed-capacity list held inside the object, so collecting edits needs no heap allocation.
    template <class Edit, int Capacity>
    class List {
    public:
        void add(const Edit& edit) {
            // The capacities below are exact counts with no slack: one more edit of a kind in the
            // conversion needs its list enlarged as well.
            KELO_ASSERT(count_ < Capacity, "more bone edits of one kind than a conversion makes");
            edits_[size_t(count_++)] = edit;
        }
        // Covers only the entries added so far; those past count_ have never been given a value
        // and must not be read.
        std::span<const Edit> edits() const { return std::span(edits_.data(), size_t(count_)); }

    private:
        std::array<Edit, Capacity> edits_;
        int count_ = 0;
    };
    // 51 scales (25 of the female's and 24 of the male's the same on every axis), 33 offsets
    // and 5 turns: the 89 edits of either body.
    List<VectorEdit, 27> scales_;
    // LowerBackAdjust is the one bone whose scale changes list with the body: the female's single
    // factor goes here, making 25, and the male's three go to scales_, making 27. Each capacity is
    // the larger of the two bodies' counts.
    List<UniformEdit, 25> uniformScales_;
    List<VectorEdit, 33> moves_;
    List<TurnEdit, 5> turns_;

    static constexpr size_t kBones = HumanoidDnaConverterBase::kBoneCount;
    // Where the edits go: the live transforms, or the entries of the pose pass's table.
    struct LiveTransforms {
        Skeleton::LiveBones<kBones> bones;
        void scale(Bone bone, Vector3 s) const {
            // A null entry is skipped, here and in the other setters, so a bone that was not found
            // loses its edit without stopping the conversion.
            if (Transform* t = bones[size_t(bone)]) t->setLocalScale(s);
        }
        void move(Bone bone, Vector3 offset) const {
            // Scales and turns replace the old value, but an offset adds to it, so the result
            // depends on where the bone stood before. Converting live bones twice without
            // returning them to rest moves them twice.
            if (Transform* t = bones[size_t(bone)]) t->setLocalPosition(t->localPosition() + offset);
        }
        void turn(Bone bone, Quaternion q) const {
            if (Transform* t = bones[size_t(bone)]) t->setLocalRotation(q);
        }
    };
    // Its members match those of LiveTransforms by name and parameters, which is what lets
    // writeInto serve both.
    struct PassTable {
        Skeleton::PassPoses<kBones> poses;
        void scale(Bone bone, Vector3 s) const {
            if (Skeleton::Pose* p = poses[size_t(bone)]) p->scale = s;
        }
        void move(Bone bone, Vector3 offset) const {
            if (Skeleton::Pose* p = poses[size_t(bone)]) p->position = p->position + offset;
        }
        void turn(Bone bone, Quaternion q) const {
            if (Skeleton::Pose* p = poses[size_t(bone)]) p->rotation = q;
        }
    };
    // One tight loop per list, with nothing else in between.
    template <class Bones>
    void writeInto(const Bones& bones) const {
        // The order of the four loops does not affect the result: each kind of edit writes its own
        // part of the local pose, and no bone gets two edits of one kind.
        for (const auto& [bone, x, y, z] : scales_.edits()) bones.scale(bone, {x, y, z});
        for (const auto& [bone, v] : uniformScales_.edits()) bones.scale(bone, {v, v, v});
        for (const auto& [bone, x, y, z] : moves_.edits()) bones.move(bone, {x, y, z});
        for (const auto& [bone, x, y, z, w] : turns_.edits()) bones.turn(bone, {x, y, z, w});
    }
};

// The shared list of edits. `Male` picks the male constants where the two bodies differ.
template <bool Male>
void convertHumanoid(AvatarData& data, Skeleton& skeleton) {
    using enum HumanoidDnaConverterBase::Bone;
    const HumanoidDna& n = data.humanoidDna();
    const AvatarRecipe* recipe = data.activeRecipe();
    // Checked before any edit is made, so a recipe without a race throws with the skeleton
    // untouched. The race's base measures are needed at the end.
    if (!recipe->race) throw MissingObjectError("The avatar's recipe has no race.");
    BoneEdits s;

    // The pattern for most edits: a neutral 0.5 gives the resting factor, and the clamp bounds the
    // rest. A headWidth of 1 gives 1 + 0.3 * 0.5 = 1.15 on y, while x and z keep 1.
    s.setScale(HeadAdjust, {1, clamp(1 + 0.3f * d(n.headWidth), 0.5f, 1.6f), 1});
    s.setScale(NeckAdjust, {1, clamp(1 + 0.8f * d(n.neckThickness), 0.5f, 1.6f),
                              clamp(1 + 1.2f * d(n.neckThickness), 0.5f, 1.6f)});
    // Two values feed one factor, so the limits matter: with both at 1 the sum is 1 + 0.75 + 0.05
    // = 1.8, held to 1.5; with both at 0 it is 0.2, raised to 0.6.
    const float breast = clamp(1 + 1.5f * d(n.breastSize) + 0.1f * d(n.upperWeight), 0.6f, 1.5f);
    s.setScale(LeftOuterBreast, same(breast));
    s.setScale(RightOuterBreast, same(breast));
    const float eye = clamp(1 + 0.3f * d(n.eyeSize), 0.7f, 1.4f);
    s.setScale(LeftEye, same(eye));
    s.setScale(RightEye, same(eye));
    // An eyeRotation of 1 turns the left eye by 10 degrees and the right by -10.
    const Turn eyes(20 * d(n.eyeRotation));
    s.setRotation(LeftEyeAdjust, eyes.aboutX(1));
    s.setRotation(RightEyeAdjust, eyes.aboutX(-1));
    // The male torso is not at scale 1 for neutral DNA: Spine1Adjust rests at 0.9 on y and 0.7 on
    // z, where the female's rests at 1 on both.
    if constexpr (Male) {
        s.setScale(Spine1Adjust, {1, clamp(0.9f + 0.1f * d(n.upperWeight) + 0.5f * d(n.upperMuscle), 0.45f, 1.5f),
                                    clamp(0.7f + 0.45f * d(n.upperWeight) + 0.45f * d(n.upperMuscle), 0.55f, 1.15f)});
        s.setScale(SpineAdjust, {1, clamp(0.9f + 0.35f * d(n.upperWeight) + 0.45f * d(n.upperMuscle), 0.75f, 1.35f),
                                   clamp(0.8f + 0.35f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.75f, 1.35f)});
        s.setScale(LowerBackBelly, {clamp(1 + d(n.belly), 0.35f, 1.75f), clamp(1 + 0.35f * d(n.belly), 0.35f, 1.75f),
                                      clamp(1 + 1.25f * d(n.belly), 0.35f, 1.75f)});
        // The waist enters the y factor alone, which also has wider limits than x and z.
        s.setScale(LowerBackAdjust,
                   {clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight), 0.85f, 1.5f),
                    clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight) + 0.45f * d(n.waist), 0.65f, 1.75f),
                    clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight), 0.85f, 1.5f)});
    } else {
        // The z factor is capped at 1, its neutral value, so more weight or muscle never deepens
        // this bone; less does thin it, as upperMuscle 0 with neutral weight gives 0.875.
        s.setScale(Spine1Adjust, {1, clamp(1 + 0.1f * d(n.upperWeight) + 0.15f * d(n.upperMuscle), 0.75f, 1.1f),
                                    clamp(1 + 0.1f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.85f, 1.0f)});
        s.setScale(SpineAdjust, {1, clamp(1 + 0.25f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.85f, 1.35f),
                                   clamp(1 + 0.25f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.85f, 1.45f)});
        // Here y follows the waist, where the male's follows the belly. The z slope is the
        // steepest: a belly of 1 gives 2.5, and a belly of 0 gives -0.5, which the clamp raises to
        // 0.35.
        s.setScale(LowerBackBelly, {clamp(1 + 1.75f * d(n.belly), 0.35f, 1.75f), clamp(1 + 1.75f * d(n.waist), 0.35f, 1.75f),
                                      clamp(1 + 3 * d(n.belly), 0.35f, 3.0f)});
        s.setScale(LowerBackAdjust, same(clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight), 0.85f, 1.5f)));
    }
    // The slope reaches the limits before the ends of a 0 to 1 range: above an upperMuscle of
    // about 0.76 the factor stays at 1.35.
    const float trapezius = clamp(1 + 1.35f * d(n.upperMuscle), 0.65f, 1.35f);
    s.setScale(LeftTrapezius, same(trapezius));
    s.setScale(RightTrapezius, same(trapezius));
    const float arm = clamp(1 + 0.65f * d(n.armWidth), 0.65f, 1.65f);
    s.setScale(LeftArmAdjust, {1, arm, arm});
    s.setScale(RightArmAdjust, {1, arm, arm});
    const float forearm = clamp(1 + 0.65f * d(n.forearmWidth), 0.75f, 1.25f);
    s.setScale(LeftForeArmAdjust, {1, forearm, forearm});
    s.setScale(RightForeArmAdjust, {1, forearm, forearm});
    // The twist bones follow the same value at a gentler slope: a forearmWidth of 1 gives 1.175
    // here, while the forearm's 1.325 is cut to 1.25.
    const float twist = clamp(1 + 0.35f * d(n.forearmWidth), 0.75f, 1.25f);
    s.setScale(LeftForeArmTwistAdjust, {1, twist, twist});
    s.setScale(RightForeArmTwistAdjust, {1, twist, twist});
    const float shoulder = clamp(1 + 0.35f * d(n.upperWeight) + 0.55f * d(n.upperMuscle), 0.75f, 1.25f);
    s.setScale(LeftShoulderAdjust, {1, shoulder, shoulder});
    s.setScale(RightShoulderAdjust, {1, shoulder, shoulder});
    // Longer legs are made thinner, as legsSize is subtracted. The bodies differ in slope and cap:
    // a lowerWeight of 1 with the rest neutral gives the male 1.225, cut to 1.15, and the female
    // 1.325, within her 1.35.
    const float upLeg = Male ? clamp(1 + 0.45f * d(n.lowerWeight) + 0.15f * d(n.lowerMuscle) - d(n.legsSize), 0.45f, 1.15f)
                             : clamp(1 + 0.65f * d(n.lowerWeight) + 0.15f * d(n.lowerMuscle) - d(n.legsSize), 0.45f, 1.35f);
    s.setScale(LeftUpLegAdjust, {1, upLeg, upLeg});
    s.setScale(RightUpLegAdjust, {1, upLeg, upLeg});
    // Muscle widens y more than z: a lowerMuscle of 0.75, with the rest neutral, gives 1.2375 and
    // 1.1875.
    const Vector3 leg{1, clamp(1 + 0.15f * d(n.lowerWeight) + 0.95f * d(n.lowerMuscle) - d(n.legsSize), 0.65f, 1.45f),
                      clamp(1 + 0.15f * d(n.lowerWeight) + 0.75f * d(n.lowerMuscle) - d(n.legsSize), 0.65f, 1.45f)};
    s.setScale(LeftLegAdjust, leg);
    s.setScale(RightLegAdjust, leg);
    const float gluteus = clamp(1 + 1.35f * d(n.gluteusSize), 0.25f, 2.35f);
    s.setScale(LeftGluteus, same(gluteus));
    s.setScale(RightGluteus, same(gluteus));
    const float ears = clamp(1 + d(n.earsSize), 0.75f, 1.5f);
    s.setScale(LeftEarAdjust, same(ears));
    s.setScale(RightEarAdjust, same(ears));
    // The ears mirror each other on y only; x and z are the same on both sides. A headWidth of 1
    // moves the left ear by -0.015 on y and the right by 0.015.
    s.addPosition(LeftEarAdjust, {clamp(-0.01f * d(n.headWidth), -0.01f, 0.01f), clamp(-0.03f * d(n.headWidth), -0.03f, 0.03f),
                                    clamp(0.02f * d(n.earsPosition), -0.02f, 0.02f)});
    s.addPosition(RightEarAdjust, {clamp(-0.01f * d(n.headWidth), -0.01f, 0.01f), clamp(0.03f * d(n.headWidth), -0.03f, 0.03f),
                                     clamp(0.02f * d(n.earsPosition), -0.02f, 0.02f)});
    // The right ear's turn, clamp(-40 d, -40, 15), is the left one's mirrored.
    const Turn earTurn(clamp(40 * d(n.earsRotation), -15.0f, 40.0f));
    // An earsRotation of 1 gives 20 degrees on the left and -20 on the right. At 0 the left would
    // get -20 but stops at -15, so the right gets 15.
    s.setRotation(LeftEarAdjust, earTurn.aboutZ(1));
    s.setRotation(RightEarAdjust, earTurn.aboutZ(-1));
    // The lower limit on x separates the bodies only for small noses: a noseSize of 0 gives 0.25,
    // which the male keeps and the female has raised to 0.4.
    s.setScale(NoseBaseAdjust, {clamp(1 + 1.5f * d(n.noseSize), Male ? 0.25f : 0.4f, 3.0f),
                                  clamp(1 + d(n.noseWidth) + 0.15f * d(n.noseSize), 0.25f, 3.0f),
                                  clamp(1 + 0.15f * d(n.noseSize) + 0.75f * d(n.noseFlatten), 0.25f, 3.0f)});
    s.setScale(NoseMiddleAdjust, {clamp(1 + d(n.noseSize) + (Male ? 1.5f : 1.9f) * d(n.noseCurve), 0.5f, 3.0f),
                                    clamp(1 + 0.15f * d(n.noseCurve) + 0.25f * d(n.noseSize) + 0.5f * d(n.noseWidth), 0.5f, 3.0f),
                                    clamp(1 + 0.15f * d(n.noseCurve) + 0.1f * d(n.noseSize), 0.5f, 3.0f)});
    // The limits are uneven, with 60 degrees one way and 30 the other; a noseInclination of 1
    // gives exactly 30.
    s.setRotation(NoseBaseAdjust, Turn(clamp(60 * d(n.noseInclination), -60.0f, 30.0f)).aboutY(1));
    // The female's slopes are half the male's within the same limits: a nosePronounced of 1 moves
    // x by -0.0125 for him and -0.00625 for her.
    const Vector3 noseBase = Male ? Vector3{clamp(-0.025f * d(n.nosePronounced), -0.025f, 0.025f), 0,
                                            clamp(0.025f * d(n.nosePosition), -0.025f, 0.025f)}
                                  : Vector3{clamp(-0.0125f * d(n.nosePronounced), -0.025f, 0.025f), 0,
                                            clamp(0.0125f * d(n.nosePosition), -0.025f, 0.025f)};
    s.addPosition(NoseBaseAdjust, noseBase);
    s.addPosition(NoseMiddleAdjust,
                  Male ? Vector3{clamp(-0.012f * d(n.nosePronounced), -0.012f, 0.012f), 0,
                                 clamp(0.015f * d(n.nosePosition), -0.015f, 0.015f)}
                       : Vector3{clamp(-0.006f * d(n.nosePronounced), -0.012f, 0.012f), 0,
                                 clamp(0.007f * d(n.nosePosition), -0.015f, 0.015f)});
    // The nostrils follow the nose base with the same constants.
    s.addPosition(LeftNoseAdjust, noseBase);
    s.addPosition(RightNoseAdjust, noseBase);
    s.addPosition(UpperLipsAdjust, {0, 0, clamp(0.0045f * d(n.nosePosition), -0.0045f, 0.0045f)});
    // The chin's y factor reaches its limits early: a chinSize of 1 gives 1.65, cut to 1.3, and 0
    // gives 0.35, raised to 0.75.
    s.setScale(MandibleAdjust, {clamp(1 + 0.18f * d(n.chinPronounced), 0.55f, 1.75f), clamp(1 + 1.3f * d(n.chinSize), 0.75f, 1.3f), 1});
    s.addPosition(MandibleAdjust, {0, 0, clamp(0.0075f * d(n.chinPosition), -0.0075f, 0.0075f)});
    // The jaw's sides move apart on y with opposite signs and together on z.
    s.addPosition(LeftLowMaxilarAdjust, {0, clamp(0.025f * d(n.jawsSize), -0.025f, 0.025f),
                                           clamp(0.03f * d(n.jawsPosition), -0.03f, 0.03f)});
    s.addPosition(RightLowMaxilarAdjust, {0, clamp(-0.025f * d(n.jawsSize), -0.025f, 0.025f),
                                            clamp(0.03f * d(n.jawsPosition), -0.03f, 0.03f)});
    const float cheek = clamp(1 + 1.05f * d(n.cheekSize), 0.35f, 2.05f);
    s.setScale(LeftCheekAdjust, same(cheek));
    s.setScale(RightCheekAdjust, same(cheek));
    const Vector3 cheekOffset{0, 0, clamp(0.03f * d(n.cheekPosition), -0.03f, 0.03f)};
    s.addPosition(LeftCheekAdjust, cheekOffset);
    s.addPosition(RightCheekAdjust, cheekOffset);
    const Vector3 lowCheek{Male ? clamp(-0.07f * d(n.lowCheekPronounced), -0.07f, 0.07f)
                                : clamp(-0.035f * d(n.lowCheekPronounced), -0.07f, 0.035f),
                           0, clamp(0.06f * d(n.lowCheekPosition), -0.06f, 0.06f)};
    s.addPosition(LeftLowCheekAdjust, lowCheek);
    s.addPosition(RightLowCheekAdjust, lowCheek);
    // One x offset serves the nose top and all six eyebrow bones, which keeps them in line as the
    // forehead changes. A foreheadSize of 0 gives 0.0075, cut to 0.005; a size of 1 gives -0.0075.
    const float brow = clamp(-0.015f * d(n.foreheadSize), -0.025f, 0.005f);
    s.addPosition(NoseTopAdjust, {brow, 0, clamp(-0.025f * d(n.foreheadPosition) - 0.0015f * d(n.foreheadSize), -0.015f, 0.0025f)});
    const Vector3 browLow{brow, 0, clamp(-0.02f * d(n.foreheadPosition) - 0.005f * d(n.foreheadSize), -0.015f, 0.005f)};
    // The middle of the brow follows foreheadPosition most strongly: at 1, with neutral size, it
    // moves by -0.025 for the male, against -0.01 for the low bone and -0.0035 for the upper one.
    const Vector3 browMiddle{brow, 0, clamp((Male ? -0.05f : -0.04f) * d(n.foreheadPosition) - 0.005f * d(n.foreheadSize), -0.025f, 0.005f)};
    const Vector3 browUp{brow, 0, clamp(-0.007f * d(n.foreheadPosition) - 0.005f * d(n.foreheadSize), -0.01f, 0.005f)};
    s.addPosition(LeftEyebrowLowAdjust, browLow);
    s.addPosition(LeftEyebrowMiddleAdjust, browMiddle);
    s.addPosition(LeftEyebrowUpAdjust, browUp);
    s.addPosition(RightEyebrowLowAdjust, browLow);
    s.addPosition(RightEyebrowMiddleAdjust, browMiddle);
    s.addPosition(RightEyebrowUpAdjust, browUp);
    // The lower limit is the neutral 1, so small lips never narrow on x: a lipsSize of 0 gives
    // 0.975, raised to 1.
    const float lipsX = clamp(1 + 0.05f * d(n.lipsSize), 1.0f, 1.05f);
    const float lips = clamp(1 + 0.9f * d(n.lipsSize), 0.65f, 1.5f);
    // Slightly steeper than the factor above and used by LipsInferiorAdjust alone: a lipsSize of 1
    // gives 1.5 here and 1.45 for the other five lip bones.
    const float lowerLip = clamp(1 + d(n.lipsSize), 0.65f, 1.5f);
    s.setScale(LipsSuperiorAdjust, {lipsX, lips, lips});
    s.setScale(LipsInferiorAdjust, {lipsX, lowerLip, lowerLip});
    s.setScale(LeftLipsSuperiorMiddleAdjust, {lipsX, lips, lips});
    s.setScale(RightLipsSuperiorMiddleAdjust, {lipsX, lips, lips});
    s.setScale(LeftLipsInferiorAdjust, {lipsX, lips, lips});
    s.setScale(RightLipsInferiorAdjust, {lipsX, lips, lips});
    const float lipDepth = clamp(-0.008f * d(n.lipsSize), -0.1f, 0.1f);
    s.addPosition(LipsInferiorAdjust, {0, 0, lipDepth});
    // The limits are lopsided, so the right side must swap them as well as flip the sign. A
    // mouthSize of 1 gives the left 0.015, cut to 0.005, and the right -0.015, cut to -0.005; at 0
    // each moves the full 0.015 the other way.
    s.addPosition(LeftLipsAdjust, {0, clamp(0.03f * d(n.mouthSize), -0.02f, 0.005f), 0});
    s.addPosition(RightLipsAdjust, {0, clamp(-0.03f * d(n.mouthSize), -0.005f, 0.02f), 0});
    s.addPosition(LeftLipsSuperiorMiddleAdjust, {0, clamp(0.007f * d(n.mouthSize), -0.02f, 0.005f), 0});
    s.addPosition(RightLipsSuperiorMiddleAdjust, {0, clamp(-0.007f * d(n.mouthSize), -0.005f, 0.02f), 0});
    s.addPosition(LeftLipsInferiorAdjust, {0, clamp(0.007f * d(n.mouthSize), -0.02f, 0.005f), lipDepth});
    s.addPosition(RightLipsInferiorAdjust, {0, clamp(-0.007f * d(n.mouthSize), -0.005f, 0.02f), lipDepth});
    // Kept in a variable because height and mass use it below. Neutral DNA gives 0.88 for the male
    // and 0.81 for the female, not 1.
    const float position = Male ? clamp(0.88f + d(n.height) + d(n.legsSize), 0.5f, 2.0f)
                                : clamp(0.81f + d(n.height) + d(n.legsSize), 0.4f, 1.8f);
    s.setScale(Position, same(position));
    // Smaller feet meet the limit in both bodies: a feetSize of 0 gives 0.1 for the male and 0.085
    // for the female, both cut to 0.0675.
    s.addPosition(Position, {clamp((Male ? -0.2f : -0.17f) * d(n.feetSize), -0.15f, 0.0675f), 0, 0});
    // Runs against position: a legsSize of 1 adds 0.5 there and brings this down to 0.5. The
    // height formula takes both.
    const float lowerBack = clamp(1 - d(n.legsSize), 0.5f, 3.0f);
    s.setScale(LowerBack, same(lowerBack));
    s.setScale(Head, same(clamp(1 + 2 * d(n.headSize), 0.5f, 2.0f)));
    // The slope of 2, shared by head, forearms, hands and feet, gives 2 at a value of 1 and would
    // give 0 at 0; the clamp holds it at 0.5 from 0.25 down.
    const float armLength = clamp(1 + 2 * d(n.armLength), 0.5f, 2.0f);
    s.setScale(LeftArm, same(armLength));
    s.setScale(RightArm, same(armLength));
    const float forearmLength = clamp(1 + 2 * d(n.forearmLength), 0.5f, 2.0f);
    s.setScale(LeftForeArm, same(forearmLength));
    s.setScale(RightForeArm, same(forearmLength));
    const float hands = clamp(1 + 2 * d(n.handsSize), 0.5f, 2.0f);
    s.setScale(LeftHand, same(hands));
    s.setScale(RightHand, same(hands));
    const float feet = clamp(1 + 2 * d(n.feetSize), 0.5f, 2.0f);
    s.setScale(LeftFoot, same(feet));
    s.setScale(RightFoot, same(feet));
    // The right side repeats these terms with opposite signs, so both lines must change together.
    // A legSeparation of 1, with the rest neutral, gives -0.075, cut to -0.055, here and 0.055 on
    // the right.
    s.addPosition(LeftUpLeg, {0, clamp(-0.035f * d(n.lowerWeight) - 0.15f * d(n.legSeparation) + 0.1f * d(n.legsSize), -0.055f, 0.055f), 0});
    s.addPosition(RightUpLeg, {0, clamp(0.15f * d(n.legSeparation) + 0.035f * d(n.lowerWeight) - 0.1f * d(n.legsSize), -0.055f, 0.055f), 0});
    if constexpr (Male) {
        // Unlike the female's, the male's shoulders have an offset at neutral: -0.003 on the left
        // and 0.003 on the right. An upperMuscle of 1 gives -0.1355, cut to -0.085.
        s.addPosition(LeftShoulder, {0, clamp(-0.003f - 0.265f * d(n.upperMuscle), -0.085f, 0.015f), 0});
        s.addPosition(RightShoulder, {0, clamp(0.003f + 0.265f * d(n.upperMuscle), -0.015f, 0.085f), 0});
    } else {
        s.addPosition(LeftShoulder, {0, clamp(-0.0235f * d(n.upperMuscle), -0.025f, 0.015f), 0});
        s.addPosition(RightShoulder, {0, clamp(0.0235f * d(n.upperMuscle), -0.015f, 0.025f), 0});
    }
    s.setScale(Mandible, same(clamp(1 + 0.35f * d(n.mandibleSize), 0.35f, 1.35f)));

    // The edits reach the bones only here, so any new one must be added above. What follows reads
    // the computed factors, not the bones.
    s.applyTo(skeleton);

    const Race& race = *recipe->race;
    if constexpr (Male) {
        // With neutral DNA lowerBack is 1 and position 0.88, so the height is 1.025 * 0.88 = 0.902
        // of the race's base height. The feet then add or take a fixed length.
        data.characterHeight = (0.6f * lowerBack + 0.425f) * (position * race.baseHeight) + 0.25f * d(n.feetSize);
        // For the male, muscle can only widen the radius: below neutral the clamp gives 0, and an
        // upperMuscle of 1 adds 0.095. The female's small muscle term is signed.
        data.characterRadius = clamp(0.19f * d(n.upperMuscle), 0.0f, 1.0f) + (race.baseRadius + 0.35f * d(n.height));
        // The weights enter as they are, not as offsets from neutral, so two neutral weights
        // already add 26 to the scaled base mass, and 25 in the female's formula.
        data.characterMass = position * race.baseMass + 26 * n.upperWeight + 26 * n.lowerWeight;
    } else {
        data.characterHeight = (0.6f * lowerBack + 0.425f) * (position * race.baseHeight) + 0.2f * d(n.feetSize);
        data.characterRadius = race.baseRadius + 0.32f * d(n.height) + 0.01f * d(n.upperMuscle);
        data.characterMass = position * race.baseMass + 28 * n.upperWeight + 22 * n.lowerWeight;
    }
}

}  // namespace

// convert is given a static function, so the conversion works from its two arguments and reads
// nothing from this object.
HumanFemaleDNAConverterBehaviour::HumanFemaleDNAConverterBehaviour() {
    name = kName;
    convert = &UpdateKeloFemaleDNABones;
}

void HumanFemaleDNAConverterBehaviour::UpdateKeloFemaleDNABones(AvatarData& data, Skeleton& skeleton) {
    convertHumanoid<false>(data, skeleton);
}

HumanMaleDNAConverterBehaviour::HumanMaleDNAConverterBehaviour() {
    name = kName;
    convert = &UpdateKeloMaleDNABones;
}

void HumanMaleDNAConverterBehaviour::UpdateKeloMaleDNABones(AvatarData& data, Skeleton& skeleton) {
    convertHumanoid<true>(data, skeleton);
}

// Each converter is added only when the index has none under its name, so calling this again adds
// nothing, and one already registered by that name stays in place.
void registerHumanoidConverters() {
    AssetIndex& index = AssetIndex::instance();
    if (!index.has<DnaConverter>(std::string_view(HumanFemaleDNAConverterBehaviour::kName)))
        index.add<DnaConverter>(std::make_shared<HumanFemaleDNAConverterBehaviour>(), HumanFemaleDNAConverterBehaviour::kName);
    // Tested apart from the female's, so a missing converter is added even when the other is
    // present.
    if (!index.has<DnaConverter>(std::string_view(HumanMaleDNAConverterBehaviour::kName)))
        index.add<DnaConverter>(std::make_shared<HumanMaleDNAConverterBehaviour>(), HumanMaleDNAConverterBehaviour::kName);
}

}  // namespace kelo

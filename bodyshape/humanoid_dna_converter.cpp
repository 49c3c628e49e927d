#include "bodyshape/humanoid_dna_converter.h"

#include "platform/avatar/asset_index.h"
#include "platform/avatar/package_errors.h"
#include "platform/math.h"

namespace kelo {

const std::array<std::string_view, HumanoidDnaConverterBase::kBoneCount> HumanoidDnaConverterBase::kBoneNames = {
#define KELO_BONE_NAME(bone) #bone,
    KELO_HUMANOID_BONES(KELO_BONE_NAME)
#undef KELO_BONE_NAME
};

HumanoidDnaConverterBase::BoneHashes HumanoidDnaConverterBase::hashes_;
bool HumanoidDnaConverterBase::hashesBuilt_ = false;

HumanoidDnaConverterBase::HumanoidDnaConverterBase() {
    dnaType = std::string(HumanoidDna::kTypeName);
    if (hashesBuilt_) return;
#define KELO_BONE_HASH(bone) hashes_.bone = nameHash(#bone);
    KELO_HUMANOID_BONES(KELO_BONE_HASH)
#undef KELO_BONE_HASH
    hashesBuilt_ = true;
}

namespace {

// The offset of a DNA value from neutral.
inline float d(float value) { return value - 0.5f; }
inline Vector3 same(float v) { return {v, v, v}; }

// The shared list of edits. `Male` picks the male constants where the two bodies differ.
template <bool Male>
void convertHumanoid(AvatarData& data, Skeleton& s) {
    const HumanoidDna& n = data.humanoidDna();
    const AvatarRecipe* recipe = data.activeRecipe();
    if (!recipe->race) throw MissingObjectError("The avatar's recipe has no race.");
    const auto& h = HumanoidDnaConverterBase::hashes();

    s.setScale(h.HeadAdjust, {1, clamp(1 + 0.3f * d(n.headWidth), 0.5f, 1.6f), 1});
    s.setScale(h.NeckAdjust, {1, clamp(1 + 0.8f * d(n.neckThickness), 0.5f, 1.6f),
                              clamp(1 + 1.2f * d(n.neckThickness), 0.5f, 1.6f)});
    const float breast = clamp(1 + 1.5f * d(n.breastSize) + 0.1f * d(n.upperWeight), 0.6f, 1.5f);
    s.setScale(h.LeftOuterBreast, same(breast));
    s.setScale(h.RightOuterBreast, same(breast));
    const float eye = clamp(1 + 0.3f * d(n.eyeSize), 0.7f, 1.4f);
    s.setScale(h.LeftEye, same(eye));
    s.setScale(h.RightEye, same(eye));
    s.setRotation(h.LeftEyeAdjust, Quaternion::euler(20 * d(n.eyeRotation), 0, 0));
    s.setRotation(h.RightEyeAdjust, Quaternion::euler(-20 * d(n.eyeRotation), 0, 0));
    if constexpr (Male) {
        s.setScale(h.Spine1Adjust, {1, clamp(0.9f + 0.1f * d(n.upperWeight) + 0.5f * d(n.upperMuscle), 0.45f, 1.5f),
                                    clamp(0.7f + 0.45f * d(n.upperWeight) + 0.45f * d(n.upperMuscle), 0.55f, 1.15f)});
        s.setScale(h.SpineAdjust, {1, clamp(0.9f + 0.35f * d(n.upperWeight) + 0.45f * d(n.upperMuscle), 0.75f, 1.35f),
                                   clamp(0.8f + 0.35f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.75f, 1.35f)});
        s.setScale(h.LowerBackBelly, {clamp(1 + d(n.belly), 0.35f, 1.75f), clamp(1 + 0.35f * d(n.belly), 0.35f, 1.75f),
                                      clamp(1 + 1.25f * d(n.belly), 0.35f, 1.75f)});
        s.setScale(h.LowerBackAdjust,
                   {clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight), 0.85f, 1.5f),
                    clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight) + 0.45f * d(n.waist), 0.65f, 1.75f),
                    clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight), 0.85f, 1.5f)});
    } else {
        s.setScale(h.Spine1Adjust, {1, clamp(1 + 0.1f * d(n.upperWeight) + 0.15f * d(n.upperMuscle), 0.75f, 1.1f),
                                    clamp(1 + 0.1f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.85f, 1.0f)});
        s.setScale(h.SpineAdjust, {1, clamp(1 + 0.25f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.85f, 1.35f),
                                   clamp(1 + 0.25f * d(n.upperWeight) + 0.25f * d(n.upperMuscle), 0.85f, 1.45f)});
        s.setScale(h.LowerBackBelly, {clamp(1 + 1.75f * d(n.belly), 0.35f, 1.75f), clamp(1 + 1.75f * d(n.waist), 0.35f, 1.75f),
                                      clamp(1 + 3 * d(n.belly), 0.35f, 3.0f)});
        s.setScale(h.LowerBackAdjust, same(clamp(1 + 0.25f * d(n.upperWeight) + 0.15f * d(n.lowerWeight), 0.85f, 1.5f)));
    }
    const float trapezius = clamp(1 + 1.35f * d(n.upperMuscle), 0.65f, 1.35f);
    s.setScale(h.LeftTrapezius, same(trapezius));
    s.setScale(h.RightTrapezius, same(trapezius));
    const float arm = clamp(1 + 0.65f * d(n.armWidth), 0.65f, 1.65f);
    s.setScale(h.LeftArmAdjust, {1, arm, arm});
    s.setScale(h.RightArmAdjust, {1, arm, arm});
    const float forearm = clamp(1 + 0.65f * d(n.forearmWidth), 0.75f, 1.25f);
    s.setScale(h.LeftForeArmAdjust, {1, forearm, forearm});
    s.setScale(h.RightForeArmAdjust, {1, forearm, forearm});
    const float twist = clamp(1 + 0.35f * d(n.forearmWidth), 0.75f, 1.25f);
    s.setScale(h.LeftForeArmTwistAdjust, {1, twist, twist});
    s.setScale(h.RightForeArmTwistAdjust, {1, twist, twist});
    const float shoulder = clamp(1 + 0.35f * d(n.upperWeight) + 0.55f * d(n.upperMuscle), 0.75f, 1.25f);
    s.setScale(h.LeftShoulderAdjust, {1, shoulder, shoulder});
    s.setScale(h.RightShoulderAdjust, {1, shoulder, shoulder});
    const float upLeg = Male ? clamp(1 + 0.45f * d(n.lowerWeight) + 0.15f * d(n.lowerMuscle) - d(n.legsSize), 0.45f, 1.15f)
                             : clamp(1 + 0.65f * d(n.lowerWeight) + 0.15f * d(n.lowerMuscle) - d(n.legsSize), 0.45f, 1.35f);
    s.setScale(h.LeftUpLegAdjust, {1, upLeg, upLeg});
    s.setScale(h.RightUpLegAdjust, {1, upLeg, upLeg});
    const Vector3 leg{1, clamp(1 + 0.15f * d(n.lowerWeight) + 0.95f * d(n.lowerMuscle) - d(n.legsSize), 0.65f, 1.45f),
                      clamp(1 + 0.15f * d(n.lowerWeight) + 0.75f * d(n.lowerMuscle) - d(n.legsSize), 0.65f, 1.45f)};
    s.setScale(h.LeftLegAdjust, leg);
    s.setScale(h.RightLegAdjust, leg);
    const float gluteus = clamp(1 + 1.35f * d(n.gluteusSize), 0.25f, 2.35f);
    s.setScale(h.LeftGluteus, same(gluteus));
    s.setScale(h.RightGluteus, same(gluteus));
    const float ears = clamp(1 + d(n.earsSize), 0.75f, 1.5f);
    s.setScale(h.LeftEarAdjust, same(ears));
    s.setScale(h.RightEarAdjust, same(ears));
    s.addPosition(h.LeftEarAdjust, {clamp(-0.01f * d(n.headWidth), -0.01f, 0.01f), clamp(-0.03f * d(n.headWidth), -0.03f, 0.03f),
                                    clamp(0.02f * d(n.earsPosition), -0.02f, 0.02f)}, 1);
    s.addPosition(h.RightEarAdjust, {clamp(-0.01f * d(n.headWidth), -0.01f, 0.01f), clamp(0.03f * d(n.headWidth), -0.03f, 0.03f),
                                     clamp(0.02f * d(n.earsPosition), -0.02f, 0.02f)}, 1);
    s.setRotation(h.LeftEarAdjust, Quaternion::euler(0, 0, clamp(40 * d(n.earsRotation), -15.0f, 40.0f)));
    s.setRotation(h.RightEarAdjust, Quaternion::euler(0, 0, clamp(-40 * d(n.earsRotation), -40.0f, 15.0f)));
    s.setScale(h.NoseBaseAdjust, {clamp(1 + 1.5f * d(n.noseSize), Male ? 0.25f : 0.4f, 3.0f),
                                  clamp(1 + d(n.noseWidth) + 0.15f * d(n.noseSize), 0.25f, 3.0f),
                                  clamp(1 + 0.15f * d(n.noseSize) + 0.75f * d(n.noseFlatten), 0.25f, 3.0f)});
    s.setScale(h.NoseMiddleAdjust, {clamp(1 + d(n.noseSize) + (Male ? 1.5f : 1.9f) * d(n.noseCurve), 0.5f, 3.0f),
                                    clamp(1 + 0.15f * d(n.noseCurve) + 0.25f * d(n.noseSize) + 0.5f * d(n.noseWidth), 0.5f, 3.0f),
                                    clamp(1 + 0.15f * d(n.noseCurve) + 0.1f * d(n.noseSize), 0.5f, 3.0f)});
    s.setRotation(h.NoseBaseAdjust, Quaternion::euler(0, clamp(60 * d(n.noseInclination), -60.0f, 30.0f), 0));
    const Vector3 noseBase = Male ? Vector3{clamp(-0.025f * d(n.nosePronounced), -0.025f, 0.025f), 0,
                                            clamp(0.025f * d(n.nosePosition), -0.025f, 0.025f)}
                                  : Vector3{clamp(-0.0125f * d(n.nosePronounced), -0.025f, 0.025f), 0,
                                            clamp(0.0125f * d(n.nosePosition), -0.025f, 0.025f)};
    s.addPosition(h.NoseBaseAdjust, noseBase, 1);
    s.addPosition(h.NoseMiddleAdjust,
                  Male ? Vector3{clamp(-0.012f * d(n.nosePronounced), -0.012f, 0.012f), 0,
                                 clamp(0.015f * d(n.nosePosition), -0.015f, 0.015f)}
                       : Vector3{clamp(-0.006f * d(n.nosePronounced), -0.012f, 0.012f), 0,
                                 clamp(0.007f * d(n.nosePosition), -0.015f, 0.015f)},
                  1);
    // The nostrils follow the nose base with the same constants.
    s.addPosition(h.LeftNoseAdjust, noseBase, 1);
    s.addPosition(h.RightNoseAdjust, noseBase, 1);
    s.addPosition(h.UpperLipsAdjust, {0, 0, clamp(0.0045f * d(n.nosePosition), -0.0045f, 0.0045f)}, 1);
    s.setScale(h.MandibleAdjust, {clamp(1 + 0.18f * d(n.chinPronounced), 0.55f, 1.75f), clamp(1 + 1.3f * d(n.chinSize), 0.75f, 1.3f), 1});
    s.addPosition(h.MandibleAdjust, {0, 0, clamp(0.0075f * d(n.chinPosition), -0.0075f, 0.0075f)}, 1);
    s.addPosition(h.LeftLowMaxilarAdjust, {0, clamp(0.025f * d(n.jawsSize), -0.025f, 0.025f),
                                           clamp(0.03f * d(n.jawsPosition), -0.03f, 0.03f)}, 1);
    s.addPosition(h.RightLowMaxilarAdjust, {0, clamp(-0.025f * d(n.jawsSize), -0.025f, 0.025f),
                                            clamp(0.03f * d(n.jawsPosition), -0.03f, 0.03f)}, 1);
    const float cheek = clamp(1 + 1.05f * d(n.cheekSize), 0.35f, 2.05f);
    s.setScale(h.LeftCheekAdjust, same(cheek));
    s.setScale(h.RightCheekAdjust, same(cheek));
    const Vector3 cheekOffset{0, 0, clamp(0.03f * d(n.cheekPosition), -0.03f, 0.03f)};
    s.addPosition(h.LeftCheekAdjust, cheekOffset, 1);
    s.addPosition(h.RightCheekAdjust, cheekOffset, 1);
    const Vector3 lowCheek{Male ? clamp(-0.07f * d(n.lowCheekPronounced), -0.07f, 0.07f)
                                : clamp(-0.035f * d(n.lowCheekPronounced), -0.07f, 0.035f),
                           0, clamp(0.06f * d(n.lowCheekPosition), -0.06f, 0.06f)};
    s.addPosition(h.LeftLowCheekAdjust, lowCheek, 1);
    s.addPosition(h.RightLowCheekAdjust, lowCheek, 1);
    const float brow = clamp(-0.015f * d(n.foreheadSize), -0.025f, 0.005f);
    s.addPosition(h.NoseTopAdjust, {brow, 0, clamp(-0.025f * d(n.foreheadPosition) - 0.0015f * d(n.foreheadSize), -0.015f, 0.0025f)}, 1);
    const Vector3 browLow{brow, 0, clamp(-0.02f * d(n.foreheadPosition) - 0.005f * d(n.foreheadSize), -0.015f, 0.005f)};
    const Vector3 browMiddle{brow, 0, clamp((Male ? -0.05f : -0.04f) * d(n.foreheadPosition) - 0.005f * d(n.foreheadSize), -0.025f, 0.005f)};
    const Vector3 browUp{brow, 0, clamp(-0.007f * d(n.foreheadPosition) - 0.005f * d(n.foreheadSize), -0.01f, 0.005f)};
    s.addPosition(h.LeftEyebrowLowAdjust, browLow, 1);
    s.addPosition(h.LeftEyebrowMiddleAdjust, browMiddle, 1);
    s.addPosition(h.LeftEyebrowUpAdjust, browUp, 1);
    s.addPosition(h.RightEyebrowLowAdjust, browLow, 1);
    s.addPosition(h.RightEyebrowMiddleAdjust, browMiddle, 1);
    s.addPosition(h.RightEyebrowUpAdjust, browUp, 1);
    const float lipsX = clamp(1 + 0.05f * d(n.lipsSize), 1.0f, 1.05f);
    const float lips = clamp(1 + 0.9f * d(n.lipsSize), 0.65f, 1.5f);
    const float lowerLip = clamp(1 + d(n.lipsSize), 0.65f, 1.5f);
    s.setScale(h.LipsSuperiorAdjust, {lipsX, lips, lips});
    s.setScale(h.LipsInferiorAdjust, {lipsX, lowerLip, lowerLip});
    s.setScale(h.LeftLipsSuperiorMiddleAdjust, {lipsX, lips, lips});
    s.setScale(h.RightLipsSuperiorMiddleAdjust, {lipsX, lips, lips});
    s.setScale(h.LeftLipsInferiorAdjust, {lipsX, lips, lips});
    s.setScale(h.RightLipsInferiorAdjust, {lipsX, lips, lips});
    const float lipDepth = clamp(-0.008f * d(n.lipsSize), -0.1f, 0.1f);
    s.addPosition(h.LipsInferiorAdjust, {0, 0, lipDepth}, 1);
    s.addPosition(h.LeftLipsAdjust, {0, clamp(0.03f * d(n.mouthSize), -0.02f, 0.005f), 0}, 1);
    s.addPosition(h.RightLipsAdjust, {0, clamp(-0.03f * d(n.mouthSize), -0.005f, 0.02f), 0}, 1);
    s.addPosition(h.LeftLipsSuperiorMiddleAdjust, {0, clamp(0.007f * d(n.mouthSize), -0.02f, 0.005f), 0}, 1);
    s.addPosition(h.RightLipsSuperiorMiddleAdjust, {0, clamp(-0.007f * d(n.mouthSize), -0.005f, 0.02f), 0}, 1);
    s.addPosition(h.LeftLipsInferiorAdjust, {0, clamp(0.007f * d(n.mouthSize), -0.02f, 0.005f), lipDepth}, 1);
    s.addPosition(h.RightLipsInferiorAdjust, {0, clamp(-0.007f * d(n.mouthSize), -0.005f, 0.02f), lipDepth}, 1);
    const float position = Male ? clamp(0.88f + d(n.height) + d(n.legsSize), 0.5f, 2.0f)
                                : clamp(0.81f + d(n.height) + d(n.legsSize), 0.4f, 1.8f);
    s.setScale(h.Position, same(position));
    s.addPosition(h.Position, {clamp((Male ? -0.2f : -0.17f) * d(n.feetSize), -0.15f, 0.0675f), 0, 0}, 1);
    const float lowerBack = clamp(1 - d(n.legsSize), 0.5f, 3.0f);
    s.setScale(h.LowerBack, same(lowerBack));
    s.setScale(h.Head, same(clamp(1 + 2 * d(n.headSize), 0.5f, 2.0f)));
    const float armLength = clamp(1 + 2 * d(n.armLength), 0.5f, 2.0f);
    s.setScale(h.LeftArm, same(armLength));
    s.setScale(h.RightArm, same(armLength));
    const float forearmLength = clamp(1 + 2 * d(n.forearmLength), 0.5f, 2.0f);
    s.setScale(h.LeftForeArm, same(forearmLength));
    s.setScale(h.RightForeArm, same(forearmLength));
    const float hands = clamp(1 + 2 * d(n.handsSize), 0.5f, 2.0f);
    s.setScale(h.LeftHand, same(hands));
    s.setScale(h.RightHand, same(hands));
    const float feet = clamp(1 + 2 * d(n.feetSize), 0.5f, 2.0f);
    s.setScale(h.LeftFoot, same(feet));
    s.setScale(h.RightFoot, same(feet));
    s.addPosition(h.LeftUpLeg, {0, clamp(-0.035f * d(n.lowerWeight) - 0.15f * d(n.legSeparation) + 0.1f * d(n.legsSize), -0.055f, 0.055f), 0}, 1);
    s.addPosition(h.RightUpLeg, {0, clamp(0.15f * d(n.legSeparation) + 0.035f * d(n.lowerWeight) - 0.1f * d(n.legsSize), -0.055f, 0.055f), 0}, 1);
    if constexpr (Male) {
        s.addPosition(h.LeftShoulder, {0, clamp(-0.003f - 0.265f * d(n.upperMuscle), -0.085f, 0.015f), 0}, 1);
        s.addPosition(h.RightShoulder, {0, clamp(0.003f + 0.265f * d(n.upperMuscle), -0.015f, 0.085f), 0}, 1);
    } else {
        s.addPosition(h.LeftShoulder, {0, clamp(-0.0235f * d(n.upperMuscle), -0.025f, 0.015f), 0}, 1);
        s.addPosition(h.RightShoulder, {0, clamp(0.0235f * d(n.upperMuscle), -0.015f, 0.025f), 0}, 1);
    }
    s.setScale(h.Mandible, same(clamp(1 + 0.35f * d(n.mandibleSize), 0.35f, 1.35f)));

    const Race& race = *recipe->race;
    if constexpr (Male) {
        data.characterHeight = (0.6f * lowerBack + 0.425f) * (position * race.baseHeight) + 0.25f * d(n.feetSize);
        data.characterRadius = clamp(0.19f * d(n.upperMuscle), 0.0f, 1.0f) + (race.baseRadius + 0.35f * d(n.height));
        data.characterMass = position * race.baseMass + 26 * n.upperWeight + 26 * n.lowerWeight;
    } else {
        data.characterHeight = (0.6f * lowerBack + 0.425f) * (position * race.baseHeight) + 0.2f * d(n.feetSize);
        data.characterRadius = race.baseRadius + 0.32f * d(n.height) + 0.01f * d(n.upperMuscle);
        data.characterMass = position * race.baseMass + 28 * n.upperWeight + 22 * n.lowerWeight;
    }
}

}  // namespace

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

void registerHumanoidConverters() {
    AssetIndex& index = AssetIndex::instance();
    if (!index.has<DnaConverter>(std::string_view(HumanFemaleDNAConverterBehaviour::kName)))
        index.add<DnaConverter>(std::make_shared<HumanFemaleDNAConverterBehaviour>(), HumanFemaleDNAConverterBehaviour::kName);
    if (!index.has<DnaConverter>(std::string_view(HumanMaleDNAConverterBehaviour::kName)))
        index.add<DnaConverter>(std::make_shared<HumanMaleDNAConverterBehaviour>(), HumanMaleDNAConverterBehaviour::kName);
}

}  // namespace kelo

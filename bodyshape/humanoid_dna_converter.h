#pragma once
// The female and male humanoid DNA converters: the 46 humanoid DNA values turned into bone
// scales, offsets and rotations, and into the avatar's height, radius and mass.
//
// Each conversion is one fixed list of 89 skeleton edits on 73 bones, every bone addressed by
// the hash of its name from a table that the converter base computes once for all converters.
// The skeleton finds the table's bones once per change of its bone table and checks them alive
// again only after an object was destroyed, so an edit costs no lookup. Inside the avatar's pose
// pass (every build) the edits go into the pass's table of poses, each bone starting at rest.
// The female and male lists are the same operations in the same order; 20 of them, and the
// three measures, use other constants. A conversion allocates nothing.

#include <array>
#include <string_view>

#include "platform/avatar/assets.h"
#include "platform/avatar/avatar_data.h"
#include "platform/avatar/skeleton.h"

namespace kelo {

// The bones the humanoid converters edit, in the order of their first edit.
#define KELO_HUMANOID_BONES(X)                                                                                 \
    X(HeadAdjust) X(NeckAdjust) X(LeftOuterBreast) X(RightOuterBreast) X(LeftEye) X(RightEye) X(LeftEyeAdjust) \
    X(RightEyeAdjust) X(Spine1Adjust) X(SpineAdjust) X(LowerBackBelly) X(LowerBackAdjust) X(LeftTrapezius)      \
    X(RightTrapezius) X(LeftArmAdjust) X(RightArmAdjust) X(LeftForeArmAdjust) X(RightForeArmAdjust)            \
    X(LeftForeArmTwistAdjust) X(RightForeArmTwistAdjust) X(LeftShoulderAdjust) X(RightShoulderAdjust)          \
    X(LeftUpLegAdjust) X(RightUpLegAdjust) X(LeftLegAdjust) X(RightLegAdjust) X(LeftGluteus) X(RightGluteus)   \
    X(LeftEarAdjust) X(RightEarAdjust) X(NoseBaseAdjust) X(NoseMiddleAdjust) X(LeftNoseAdjust)                 \
    X(RightNoseAdjust) X(UpperLipsAdjust) X(MandibleAdjust) X(LeftLowMaxilarAdjust) X(RightLowMaxilarAdjust)   \
    X(LeftCheekAdjust) X(RightCheekAdjust) X(LeftLowCheekAdjust) X(RightLowCheekAdjust) X(NoseTopAdjust)       \
    X(LeftEyebrowLowAdjust) X(LeftEyebrowMiddleAdjust) X(LeftEyebrowUpAdjust) X(RightEyebrowLowAdjust)         \
    X(RightEyebrowMiddleAdjust) X(RightEyebrowUpAdjust) X(LipsSuperiorAdjust) X(LipsInferiorAdjust)            \
    X(LeftLipsSuperiorMiddleAdjust) X(RightLipsSuperiorMiddleAdjust) X(LeftLipsInferiorAdjust)                 \
    X(RightLipsInferiorAdjust) X(LeftLipsAdjust) X(RightLipsAdjust) X(Position) X(LowerBack) X(Head) X(LeftArm) \
    X(RightArm) X(LeftForeArm) X(RightForeArm) X(LeftHand) X(RightHand) X(LeftFoot) X(RightFoot) X(LeftUpLeg)  \
    X(RightUpLeg) X(LeftShoulder) X(RightShoulder) X(Mandible)

// The base of the humanoid converters: the conversion callback, the DNA type (humanoid) and
// the bone-hash table.
class HumanoidDnaConverterBase : public DnaConverter {
public:
    struct BoneHashes {
#define KELO_BONE_FIELD(bone) NameHash bone = 0;
        KELO_HUMANOID_BONES(KELO_BONE_FIELD)
#undef KELO_BONE_FIELD
    };
    static constexpr int kBoneCount = 73;
    // Positions of the bones in kBoneNames and boneHashes().
    enum Bone : int {
#define KELO_BONE_ENUM(bone) bone,
        KELO_HUMANOID_BONES(KELO_BONE_ENUM)
#undef KELO_BONE_ENUM
    };
    // The bone names, in the order of their first edit.
    static const std::array<std::string_view, kBoneCount> kBoneNames;

    // Builds the bone-hash table the first time any converter is made.
    HumanoidDnaConverterBase();

    // The table; built by the first converter constructed.
    static const BoneHashes& hashes() { return hashes_; }
    // The same hashes in the order of kBoneNames.
    static const std::array<NameHash, kBoneCount>& boneHashes() { return hashList_; }
    static bool hashesBuilt() { return hashesBuilt_; }

private:
    static BoneHashes hashes_;
    static std::array<NameHash, kBoneCount> hashList_;
    static bool hashesBuilt_;
};

class HumanFemaleDNAConverterBehaviour final : public HumanoidDnaConverterBase {
public:
    static constexpr const char* kName = "HumanFemaleDNAConverterBehaviour";
    HumanFemaleDNAConverterBehaviour();
    // Reshapes a female avatar. Throws MissingObjectError, before any edit, when the data
    // record has no humanoid DNA or no race.
    static void UpdateKeloFemaleDNABones(AvatarData& data, Skeleton& skeleton);
};

class HumanMaleDNAConverterBehaviour final : public HumanoidDnaConverterBase {
public:
    static constexpr const char* kName = "HumanMaleDNAConverterBehaviour";
    HumanMaleDNAConverterBehaviour();
    // Reshapes a male avatar, as the female converter with the male constants.
    static void UpdateKeloMaleDNABones(AvatarData& data, Skeleton& skeleton);
};

// Adds both converters to the asset index under their class names (once per index).
void registerHumanoidConverters();

}  // namespace kelo

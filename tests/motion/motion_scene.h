#pragma once
// A small scene for the secondary-motion tests: the avatar scene with helpers to read bones.

#include <string>

#include "motion/jiggle_spring.h"
#include "platform/rendering.h"
#include "tests/support/avatar_scene.h"
#include "tests/support/expect_math.h"

namespace kelo::testing {

class MotionScene : public AvatarScene {
protected:
    // A built avatar of the race (one frame run).
    AvatarComponent& builtAvatar(const std::string& race = "HumanFemale") {
        AvatarComponent& avatar = addAvatar(race);
        frame();
        return avatar;
    }
    static Transform& bone(const AvatarComponent& avatar, const std::string& name) {
        Transform* found = avatar.transform().findDeep(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static void setDna(AvatarComponent& avatar, const char* name, float value) {
        avatar.getDna().at(name).set(value);
        avatar.forceUpdate(true, false, false);
    }
    // The bone's target point for the coming step: the bone carries no rotation of its own then.
    static Vector3 targetOf(const Transform& bone, Vector3 axis, float distance = 2) {
        const Quaternion parent = bone.parent() ? bone.parent()->rotation() : Quaternion::identity();
        return bone.position() + parent * (axis * distance);
    }
};

}  // namespace kelo::testing

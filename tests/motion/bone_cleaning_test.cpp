/*
 * Checks that a bone made to sway leaves the avatar when the recipe that brought it leaves its
 * slot. AddJiggle turns the named bone into a sway root and, if asked, lists it with its slot and
 * current recipe in a cleaner on the avatar. A later build makes the cleaner compare the slot with
 * the recorded recipe; on a difference the bone and those below it leave the skeleton at once and
 * the scene at the end of the frame. The tests therefore look at both places, before and after
 * frame().
 */
#include <gtest/gtest.h>

#include "motion/bone_cleaning.h"
#include "motion/sway_bone.h"
#include "platform/avatar/name_hash.h"
#include "platform/headless/recorded_log.h"
#include "tests/motion/motion_scene.h"

namespace kelo {
namespace {

// An avatar wearing the long hair, whose ponytail (PonytailRoot → Ponytail1 → Ponytail2) is
// made to sway and registered to go with the hair slot.
class BoneCleaningTest : public testing::MotionScene {
protected:
    // The frame after setSlot builds the avatar, so that the ponytail bones exist when a test
    // calls AddJiggle.
    void SetUp() override {
        MotionScene::SetUp();
        avatar = &addAvatar();
        avatar->setSlot(recipe("FemaleLongHair01"));
        frame();
        jiggle = &world.createObject("Ponytail jiggle").addComponent<KeloDynamicBoneJiggle>();
        jiggle->jiggleBoneName = "PonytailRoot";
        jiggle->reduceEffect = 0.4f;
        jiggle->deleteBoneWithSlot = true;
        jiggle->slotToWatch = "Hair";
    }
    // The skeleton knows bones by name hash, while inScene looks for the object itself; between a
    // build and the end of the frame the two can disagree.
    bool inSkeleton(const char* bone) const { return avatar->data()->skeleton->hasBone(nameHash(bone)); }
    bool inScene(const char* bone) const { return avatar->transform().findDeep(bone) != nullptr; }
    // Valid only after AddJiggle has run with deleteBoneWithSlot set, which is what puts the
    // cleaner on the avatar; before that there is nothing to dereference.
    KeloBoneCleaner& cleaner() const { return *avatar->sceneObject().getComponent<KeloBoneCleaner>(); }

    AvatarComponent* avatar = nullptr;
    KeloDynamicBoneJiggle* jiggle = nullptr;
};

TEST_F(BoneCleaningTest, AddJiggleMakesTheNamedBoneASwayRootWithItsExceptions) {
    // A name without a matching bone is dropped, which leaves one exclusion. Ponytail2 is
    // excluded, so the root's chain is Ponytail1 alone.
    jiggle->exceptions = {"Ponytail2", "NoSuchBone"};
    jiggle->AddJiggle(*avatar->data());
    auto* sway = bone(*avatar, "PonytailRoot").sceneObject().getComponent<SwayRootBone>();
    ASSERT_NE(sway, nullptr);
    EXPECT_EQ(sway->inertia, 0.4f);
    EXPECT_EQ(sway->elasticity, 2);  // the root keeps its own elasticity and limit
    EXPECT_EQ(sway->limit, 2);
    ASSERT_EQ(sway->Exclusions.size(), 1u);
    EXPECT_EQ(sway->Exclusions[0].get(), &bone(*avatar, "Ponytail2"));
    ASSERT_EQ(sway->SwayBones.size(), 1u);
    EXPECT_EQ(&sway->SwayBones[0]->sceneObject(), &bone(*avatar, "Ponytail1").sceneObject());
    EXPECT_EQ(sway->SwayBones[0]->inertia, 0.4f);

    ASSERT_NE(avatar->sceneObject().getComponent<KeloBoneCleaner>(), nullptr);
    EXPECT_EQ(jiggle->linkedRecipe, "FemaleLongHair01");
    ASSERT_EQ(cleaner().removalRegister().size(), 1u);
    EXPECT_EQ(cleaner().removalRegister()[0].boneName, "PonytailRoot");
    EXPECT_EQ(cleaner().removalRegister()[0].carrierSlot, "Hair");
}

// The listing has to survive an unchanged build, since it is still needed for a later one in which
// the slot is emptied.
TEST_F(BoneCleaningTest, TheBoneStaysWhileItsSlotHoldsTheSameRecipe) {
    jiggle->AddJiggle(*avatar->data());
    avatar->build();
    frame();
    EXPECT_TRUE(inSkeleton("PonytailRoot"));
    EXPECT_TRUE(inScene("Ponytail2"));
    EXPECT_EQ(cleaner().removalRegister().size(), 1u);
}

TEST_F(BoneCleaningTest, EmptyingTheSlotRemovesTheBoneAndEverythingBelowIt) {
    jiggle->AddJiggle(*avatar->data());
    jiggle->AddJiggle(*avatar->data());  // two listings for one bone
    // One build uses up both listings, and the second, whose bone is already gone, logs nothing.
    EXPECT_EQ(cleaner().removalRegister().size(), 2u);
    avatar->clearSlot("Hair");
    avatar->build();
    for (const char* name : {"PonytailRoot", "Ponytail1", "Ponytail2"}) EXPECT_FALSE(inSkeleton(name)) << name;
    EXPECT_TRUE(inScene("PonytailRoot"));  // destroyed at the end of the frame
    EXPECT_TRUE(inSkeleton("Head"));
    frame();
    EXPECT_FALSE(inScene("PonytailRoot"));
    EXPECT_TRUE(cleaner().removalRegister().empty());
    EXPECT_TRUE(cleaner().killBones().empty());
    EXPECT_TRUE(RecordedLog::lines().empty());
}

// The listing goes with the removal, so the returning bone is no longer listed and the next build
// leaves it alone.
TEST_F(BoneCleaningTest, ABoneThatComesBackWithTheSlotIsNotRemovedAgain) {
    jiggle->AddJiggle(*avatar->data());
    avatar->clearSlot("Hair");
    avatar->build();
    frame();
    avatar->setSlot(recipe("FemaleLongHair01"));
    avatar->build();
    frame();
    EXPECT_TRUE(inSkeleton("PonytailRoot"));
    EXPECT_TRUE(inScene("Ponytail2"));
}

// A change missed while disabled is not lost: the recorded recipe is still in the register, so the
// first build after enabling finds the slot different and removes the bone.
TEST_F(BoneCleaningTest, TheCleanerStillCleansAfterBeingDisabledAndEnabled) {
    jiggle->AddJiggle(*avatar->data());
    cleaner().setEnabled(false);
    avatar->clearSlot("Hair");
    avatar->build();
    EXPECT_TRUE(inSkeleton("PonytailRoot"));  // not listening while disabled
    cleaner().setEnabled(true);
    cleaner().setEnabled(false);
    cleaner().setEnabled(true);
    // Disabling takes the subscription away again, so repeated switching leaves one, not two.
    EXPECT_EQ(avatar->recipeUpdated.count(), 1);
    avatar->build();
    EXPECT_FALSE(inSkeleton("PonytailRoot"));
}

TEST_F(BoneCleaningTest, ABoneNotFoundIsStillRegisteredForRemoval) {
    jiggle->jiggleBoneName = "HoodRoot";
    jiggle->slotToWatch = "Chest";
    jiggle->AddJiggle(*avatar->data());
    EXPECT_EQ(avatar->transform().findDeep("HoodRoot"), nullptr);
    ASSERT_EQ(cleaner().removalRegister().size(), 1u);
    EXPECT_FALSE(cleaner().removalRegister()[0].recipeName.has_value());  // the slot was empty
    EXPECT_EQ(jiggle->linkedRecipe, "");
    avatar->build();  // still empty: none is no change
    EXPECT_EQ(cleaner().removalRegister().size(), 1u);

    // Without the flag AddJiggle adds no cleaner; a second avatar is used because the first
    // already has one.
    jiggle->deleteBoneWithSlot = false;
    SceneObject& other = addAvatar().sceneObject();
    frame();
    jiggle->AddJiggle(*other.getComponent<AvatarData>());
    EXPECT_EQ(other.getComponent<KeloBoneCleaner>(), nullptr);
}

}  // namespace
}  // namespace kelo

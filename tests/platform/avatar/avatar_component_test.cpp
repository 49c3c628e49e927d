/*
 * Follows an avatar from its first build to its copy: events, bones, wardrobe, DNA, colours, race
 * changes and recipe text. Tests add avatars to a shared scene fixture, and frame() runs the first
 * build; until then an avatar has no DNA values and isBuilt is false. Setting a slot or a deferred
 * colour changes what the component holds, and the built data follows at the next build or update.
 * Changing race and loading recipe text rebuild at once, so their results are read without another
 * frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/avatar/customisation.h"
#include "platform/avatar/package_errors.h"
#include "platform/headless/recorded_log.h"
#include "platform/rendering.h"
#include "tests/support/avatar_scene.h"

namespace kelo {
namespace {

using AvatarComponentTest = testing::AvatarScene;

// Records the avatar events it receives.
class EventProbe final : public Component {
    KELO_COMPONENT(EventProbe)
public:
    // Must be set before the first event arrives, because the handlers write through it. The
    // vector belongs to the test.
    std::vector<std::string>* calls = nullptr;
    void created(AvatarData&) { calls->push_back("created"); }
    void updated(AvatarData&) { calls->push_back("updated"); }
    void recipe(AvatarData&) { calls->push_back("recipe"); }
    void fail(AvatarData&) { throw ConfigurationError("handler failed"); }
};

TEST_F(AvatarComponentTest, FirstBuildComesAfterEveryStartOfItsFrame) {
    AvatarComponent& avatar = addAvatar();
    std::vector<std::string> calls;
    auto& probe = avatar.sceneObject().addComponent<EventProbe>();
    probe.calls = &calls;
    avatar.characterCreated.add(probe, &EventProbe::created);
    avatar.characterUpdated.add(probe, &EventProbe::fail);  // an error in one handler spares the rest
    avatar.characterUpdated.add(probe, &EventProbe::updated);
    avatar.characterUpdated.add(probe, &EventProbe::updated);  // added twice, runs twice
    avatar.recipeUpdated.add(probe, &EventProbe::recipe);
    EXPECT_FALSE(avatar.isBuilt());
    frame();
    // A first build raises recipe, then created, then updated. The failing handler leaves no entry
    // here, just its message in the log, and the doubly added handler accounts for the two
    // updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"recipe", "created", "updated", "updated"}));
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "handler failed"));

    calls.clear();
    // Removes one of the two registrations, so the next update calls the handler once.
    avatar.characterUpdated.remove(probe, &EventProbe::updated);
    avatar.forceUpdate(true, false, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"updated"}));
    calls.clear();
    avatar.build(true);
    // A later build raises recipe again but not created, which belongs to the first build.
    EXPECT_EQ(calls, (std::vector<std::string>{"recipe", "updated"}));
}

TEST_F(AvatarComponentTest, BuildMakesABoneObjectPerRigBoneAndAnOrderedSkinnedMesh) {
    AvatarComponent& avatar = addAvatar();
    avatar.setSlot(recipe("FemaleLongHair01"));
    frame();
    const AvatarData& data = *avatar.data();
    const Rig& rig = *data.recipe->race->rig;
    auto* renderer = avatar.sceneObject().getComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->bones.size(), rig.bones.size() + 3);  // the rig and the ponytail
    // The rig's bones come first in the renderer's list and in rig order, so index i means the
    // same bone in both. The hair's extra bones follow them.
    for (size_t i = 0; i < rig.bones.size(); ++i) EXPECT_EQ(renderer->bones[i]->sceneObject().name(), rig.bones[i].name);
    Transform* root = avatar.transform().find("Position");
    ASSERT_NE(root, nullptr);
    Transform* tail = avatar.transform().findDeep("Ponytail2");
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->parent()->sceneObject().name(), "Ponytail1");
    EXPECT_EQ(data.skeleton->boneObject(nameHash("Ponytail2")), &tail->sceneObject());
    // An unknown bone gives null here rather than an exception, so callers have to check.
    EXPECT_EQ(data.skeleton->boneObject(nameHash("Tail")), nullptr);
    EXPECT_EQ(&data.animator->sceneObject(), &avatar.sceneObject());

    // A rebuild on the same rig keeps the bone objects.
    avatar.build();
    // The same transform and a single child show that the second build reused the hierarchy
    // instead of adding another beside it. Pointers to these bones therefore stay valid across
    // such a rebuild.
    EXPECT_EQ(avatar.transform().find("Position"), root);
    EXPECT_EQ(avatar.transform().childCount(), 1);
}

TEST_F(AvatarComponentTest, WardrobeSlotsHoldOneRecipeEach) {
    AvatarComponent& avatar = addAvatar();
    avatar.setSlot(recipe("FemaleShirt01"));
    avatar.setSlot(recipe("FemaleTshirt02"));
    avatar.setSlot(recipe("FemalePants01"));
    // Both tops belong to Chest, so the second replaced the first, while the trousers went to
    // another slot. A slot never filled and a slot cleared both read as nullopt.
    EXPECT_EQ(avatar.recipeInSlot("Chest"), "FemaleTshirt02");
    EXPECT_EQ(avatar.recipeInSlot("Hair"), std::nullopt);
    avatar.clearSlot("Chest");
    EXPECT_EQ(avatar.recipeInSlot("Chest"), std::nullopt);
    avatar.setSlot(AssetIndex::instance().get<WardrobeCollection>("FemaleCasualOutfit"));
    frame();
    // The collection wears its recipes' slots on top of the body's own.
    std::vector<std::string> slots;
    for (const auto& slot : avatar.data()->recipe->slots) slots.push_back(slot->asset->slotName);
    // These are names of slot assets, not of wardrobe slots or recipes: the recipe FemaleTshirt02
    // contributes the asset FemaleTshirt.
    EXPECT_NE(std::find(slots.begin(), slots.end(), "FemaleTshirt"), slots.end());
    EXPECT_NE(std::find(slots.begin(), slots.end(), "FemaleFace"), slots.end());
    EXPECT_EQ(avatar.availableRecipes().at("Legs")[0]->name, "FemalePants01");
    avatar.clearSlots();
    EXPECT_TRUE(avatar.wardrobe().empty());
}

TEST_F(AvatarComponentTest, DnaMapFindsValuesAndReportsMissingOnes) {
    AvatarComponent& avatar = addAvatar();
    // Asking before the first build is allowed and gives an empty map.
    EXPECT_EQ(avatar.getDna().size(), 0);
    frame();
    const DnaMap map = avatar.getDna();
    EXPECT_EQ(map.size(), HumanoidDna::kCount);
    // The setter writes through to the avatar's own DNA block: the value set by name is read back
    // at the last index, kCount - 1, with no rebuild between.
    map.at("breastSize").set(0.8f);
    EXPECT_FLOAT_EQ(avatar.dnaBlocks()[0]->getValue(HumanoidDna::kCount - 1), 0.8f);
    // Use find where a name may be absent, since it returns null; at throws for the same name.
    EXPECT_EQ(map.find("tailLength"), nullptr);
    EXPECT_THROW(map.at("tailLength"), ConfigurationError);
}

TEST_F(AvatarComponentTest, ChangingRaceKeepsSharedDnaAndRebuilds) {
    AvatarComponent& avatar = addAvatar();
    frame();
    // This setter is kept across both race changes to show when it expires.
    const DnaSetter before = avatar.getDna().at("height");
    before.set(0.7f);
    avatar.changeRace("HumanMale");
    EXPECT_EQ(avatar.activeRaceName(), "HumanMale");
    // The two human races share this DNA, so the changed height is carried over instead of
    // returning to its default.
    EXPECT_FLOAT_EQ(avatar.getDna().at("height").get(), 0.7f);
    EXPECT_EQ(avatar.data()->recipe->race->raceName, "HumanMale");
    avatar.changeRace("o3n Male");  // another rig: new bones, old setters are gone
    EXPECT_FALSE(before.alive());
    // An expired setter throws instead of reading DNA that has gone. Code that keeps setters
    // should test alive() or fetch them again after a race change.
    EXPECT_THROW(before.get(), MissingReferenceError);
    EXPECT_TRUE(avatar.data()->skeleton->hasBone(nameHash("PectoralAdjust_L")));
    // An unknown race is refused before the active one is replaced, so the avatar keeps the race
    // it had.
    EXPECT_THROW(avatar.changeRace("Dwarf"), ResourceNotFoundError);
    EXPECT_EQ(avatar.activeRaceName(), "o3n Male");
}

TEST_F(AvatarComponentTest, SharedColoursAreAddedSetAndCleared) {
    AvatarComponent& avatar = addAvatar();
    frame();
    // One call fills three channels: the first colour becomes the mask of channel 0, and 0.5 ends
    // up as the alpha of channel 2. The final false puts off the update.
    avatar.setColor("Hair", Color(1, 0, 0, 1), Color(0, 0, 0, 0), 0.5f, false);
    const OverlayColor* hair = avatar.getColor("Hair");
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->channelCount(), 3);
    EXPECT_EQ(hair->channelMask[0], Color(1, 0, 0, 1));
    EXPECT_EQ(hair->channelMask[2], Color(0, 0, 0, 0.5f));
    EXPECT_TRUE(avatar.data()->recipe->sharedColors.empty());  // nothing rebuilt yet
    const int textures = avatar.textureBuilds();
    avatar.updateColors(true);
    // The deferred change costs one texture build, made here, so several colours can be set before
    // paying for it.
    EXPECT_EQ(avatar.textureBuilds(), textures + 1);
    EXPECT_EQ(avatar.data()->recipe->sharedColors.size(), 1u);
    OverlayColor eyes("Eyes", 1);
    eyes.setColor(Color(0, 0, 1, 1));
    avatar.setColor("Eyes", eyes, true);
    EXPECT_EQ(avatar.getColor("Eyes")->color(), Color(0, 0, 1, 1));
    avatar.clearColor("Hair", true);
    EXPECT_EQ(avatar.getColor("Hair"), nullptr);
    // Hair and Eyes were both set, so removing Hair leaves one.
    EXPECT_EQ(avatar.currentSharedColors().size(), 1u);
}

TEST_F(AvatarComponentTest, RecipeTextRestoresTheLookAndBadTextChangesNothing) {
    AvatarComponent& avatar = addAvatar("HumanMale");
    avatar.setSlot(recipe("MaleHoodie01"));
    avatar.setColor("Skin", Color(0.5f, 0.4f, 0.3f, 1), Color(0, 0, 0, 0), 0, false);
    frame();
    avatar.getDna().at("belly").set(0.9f);
    // The belly value was set after the build and not rebuilt, yet it must appear in this text,
    // which therefore reads the current DNA and not the last built shape.
    const std::string text = avatar.currentRecipeText();

    AvatarComponent& other = addAvatar("HumanFemale");
    frame();
    other.loadFromRecipeText(text);
    EXPECT_EQ(other.activeRaceName(), "HumanMale");
    EXPECT_EQ(other.recipeInSlot("Chest"), "MaleHoodie01");
    EXPECT_EQ(other.getColor("Skin")->channelMask[0], Color(0.5f, 0.4f, 0.3f, 1));
    EXPECT_FLOAT_EQ(other.getDna().at("belly").get(), 0.9f);
    // Race, clothing, colour and DNA all pass through the text, so equal text after loading shows
    // that a round trip loses none of them.
    EXPECT_EQ(other.currentRecipeText(), text);
    // The older DNA form reads the same.
    other.loadFromRecipeText(avatar.currentRecipeText(true));
    EXPECT_EQ(other.currentRecipeText(), text);

    const int builds = other.buildCount();
    // The inputs fail at different depths: broken JSON, a list at the top level, an unknown race,
    // a wardrobe entry that can't be used and a DNA name of the wrong type.
    for (const char* bad : {"{", "[]", R"({"race": "Dwarf"})", R"({"wardrobe": ["Cape"]})", R"({"dna": [{"name": 3}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(other.loadFromRecipeText(bad), RecipeTextError);
    }
    // Bad text has to be rejected before anything is applied. An unchanged build count and
    // unchanged text show that no half-loaded look remains.
    EXPECT_EQ(other.buildCount(), builds);
    EXPECT_EQ(other.currentRecipeText(), text);
}

TEST_F(AvatarComponentTest, RandomAvatarsRepeatWithTheSeed) {
    auto& generator = world.createObject("Generator").addComponent<RandomAvatarGenerator>();
    AvatarComponent& a = addAvatar();
    AvatarComponent& b = addAvatar();
    frame();
    generator.setSeed(11);
    generator.randomise(a);
    // Seeding again restarts the sequence. Without this, the second avatar would get the numbers
    // that follow the first one's.
    generator.setSeed(11);
    generator.randomise(b);
    a.build();
    b.build();
    EXPECT_EQ(a.currentRecipeText(), b.currentRecipeText());
    // Guards against an empty success: the two texts would also match if randomising had changed
    // nothing.
    EXPECT_NE(a.getDna().at("height").get(), 0.5f);
    EXPECT_NE(a.getColor("Skin"), nullptr);
}

TEST_F(AvatarComponentTest, AnAvatarDressedByOverrideKeepsItsSlotsThroughABuild) {
    AvatarComponent& avatar = addAvatar();
    avatar.setSlot(recipe("FemaleShirt01"));
    frame();
    ContextLibraries libraries(*context);
    AvatarData& data = *avatar.data();
    data.overrideRecipe = std::make_shared<AvatarRecipe>();
    // The null in the middle is deliberate. A build has to step over it and keep its place, so the
    // list still holds three entries afterwards.
    data.overrideRecipe->slots = {libraries.instantiateSlot("FemaleTorso"), nullptr, libraries.instantiateSlot("FemaleLongHair")};
    data.overrideRecipe->slots[0]->addOverlay(libraries.instantiateOverlay("FemaleBody", Color(0.2f, 0.2f, 0.2f, 1)));
    avatar.getDna().at("headSize").set(1.0f);
    avatar.build(true);
    // While an override is set, it is the active recipe in place of the one made from the
    // wardrobe.
    ASSERT_EQ(data.activeRecipe(), data.overrideRecipe.get());
    EXPECT_EQ(data.overrideRecipe->slots.size(), 3u);
    // The test gave the override no race; the build filled it in from the avatar.
    EXPECT_EQ(data.overrideRecipe->race->raceName, "HumanFemale");
    EXPECT_TRUE(data.skeleton->hasBone(nameHash("PonytailRoot")));  // the dressed hair brings its bones
    // A headSize of 1.0 doubles the Head bone's scale, while an avatar with untouched DNA keeps it
    // at 1, as the copy test below checks.
    EXPECT_FLOAT_EQ(data.skeleton->boneTransform(nameHash("Head"))->localScale().x, 2.0f);
    EXPECT_THROW(libraries.instantiateSlot("Cape"), ResourceNotFoundError);
}

TEST_F(AvatarComponentTest, ACopyOfABuiltAvatarBuildsOnItsOwnBones) {
    AvatarComponent& original = addAvatar();
    frame();
    SceneObject& copy = world.instantiate(original.sceneObject());
    auto* avatar = copy.getComponent<AvatarComponent>();
    // The copy doesn't inherit the built state, although its source was already built. It goes
    // through a first build of its own in the next frame.
    EXPECT_FALSE(avatar->isBuilt());
    // There are no DNA blocks to write to before that build, so the value is queued and applied by
    // it.
    avatar->queueDna({{"headSize", 1.0f}}, false);
    frame();
    ASSERT_TRUE(avatar->isBuilt());
    EXPECT_EQ(&avatar->data()->sceneObject(), &copy);
    Transform* head = avatar->data()->skeleton->boneTransform(nameHash("Head"));
    EXPECT_TRUE(head->isChildOf(copy.transform()));
    // One child means one bone hierarchy: no bones cloned from the original are left beside those
    // the copy uses.
    EXPECT_EQ(copy.transform().childCount(), 1);
    EXPECT_FLOAT_EQ(head->localScale().x, 2.0f);
    // If the two avatars shared bones or DNA, the original's head would have grown to 2 as well.
    EXPECT_FLOAT_EQ(original.data()->skeleton->boneTransform(nameHash("Head"))->localScale().x, 1.0f);
}

TEST(CamelCaseToWords, UpperCasesTheFirstLetterAndSplitsBeforeCapitals) {
    EXPECT_EQ(camelCaseToWords("headSize"), "Head Size");
    EXPECT_EQ(camelCaseToWords("lowCheekPronounced"), "Low Cheek Pronounced");
    // Empty input has no first letter to raise and must come back empty.
    EXPECT_EQ(camelCaseToWords(""), "");
}

}  // namespace
}  // namespace kelo

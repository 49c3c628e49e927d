/*
 * Runs the components that create or adjust avatars and checks the avatar that results: its race,
 * DNA, wardrobe, colours and place in the scene. A typical test puts such a component on a new
 * object, sets its fields, runs frames so that it can work, and then searches the world for what
 * was built. The later tests cover components that react to an avatar being created or rebuilt,
 * and one that only reports a missing feature.
 */
#include <gtest/gtest.h>

#include "avatar/avatar_construction.h"
#include "avatar/avatar_definition.h"
#include "avatar/definition_json.h"
#include "platform/headless/recorded_log.h"
#include "platform/rendering.h"
#include "platform/timeline.h"
#include "tests/support/avatar_scene.h"

namespace kelo {
namespace {

class AvatarConstruction : public testing::AvatarScene {
protected:
    // The avatars of the scene other than the template.
    std::vector<AvatarComponent*> builtAvatars() {
        // Only root objects are searched, and the isBuilt() test leaves out the template, which is
        // inactive and never built.
        std::vector<AvatarComponent*> out;
        for (SceneObject* root : world.roots())
            if (auto* a = root->getComponent<AvatarComponent>(); a && a->isBuilt()) out.push_back(a);
        return out;
    }
    // An inactive template carrying an avatar component.
    SceneObject& avatarTemplate() {
        SceneObject& prefab = world.createObject("DCA");
        // The template is male so that a copy that turns out female proves the race was replaced.
        prefab.addComponent<AvatarComponent>().racePreset = "HumanMale";
        prefab.setActive(false);
        return prefab;
    }
    static float headSize(AvatarComponent& avatar) { return avatar.getDna().at("headSize").get(); }
};

TEST_F(AvatarConstruction, FromAPrefabConfiguresTheCopyFromTheSettings) {
    auto& construct = world.createObject("Builder").addComponent<ConstructDCAFromAPrefab>();
    construct.DCAPrefab = avatarTemplate();
    construct.wardrobeItems = {recipe("FemaleShirt01"), recipe("FemaleLongHair01")};
    frame();
    frame();
    const auto avatars = builtAvatars();
    ASSERT_EQ(avatars.size(), 1u);
    AvatarComponent& avatar = *avatars[0];
    // The test sets only the prefab and the wardrobe, so the race, head size and hair colour
    // checked here are what the component supplies without further set-up. The template's
    // HumanMale does not survive.
    EXPECT_EQ(avatar.activeRaceName(), "HumanFemale");
    EXPECT_NEAR(headSize(avatar), 0.9f, 1e-6f);
    EXPECT_EQ(avatar.recipeInSlot("Chest"), "FemaleShirt01");
    EXPECT_EQ(avatar.recipeInSlot("Hair"), "FemaleLongHair01");
    EXPECT_EQ(avatar.getColor("Hair")->channelMask[0], Color(1, 0, 0, 1));
    EXPECT_TRUE(avatar.sceneObject().activeSelf());
    EXPECT_EQ(avatar.transform().position(), Vector3(0, 0.5f, 0));
}

TEST_F(AvatarConstruction, FromAPrefabWithARecipeTextIgnoresTheSettings) {
    AvatarComponent& source = addAvatar("HumanMale");
    source.setSlot(recipe("MaleShirt01"));
    frame();
    const std::string text = source.currentRecipeText();
    // The source has served its purpose once its text is taken; left alive, it would be counted by
    // builtAvatars() as a second avatar.
    source.sceneObject().destroy();

    auto& construct = world.createObject("Builder").addComponent<ConstructDCAFromAPrefab>();
    construct.DCAPrefab = avatarTemplate();
    construct.CharacterString = text;
    // This shirt contradicts the one in the text, so finding MaleShirt01 on the chest shows that
    // the text wins.
    construct.wardrobeItems = {recipe("FemaleShirt01")};
    frame();
    frame();
    const auto avatars = builtAvatars();
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_EQ(avatars[0]->activeRaceName(), "HumanMale");
    EXPECT_EQ(avatars[0]->recipeInSlot("Chest"), "MaleShirt01");
    // The settings would have given a head size of 0.9 and a red hair colour, as in the test
    // above; neither may appear when a text is present.
    EXPECT_FLOAT_EQ(headSize(*avatars[0]), 0.5f);
    EXPECT_EQ(avatars[0]->getColor("Hair"), nullptr);
}

TEST_F(AvatarConstruction, FromScratchBuildsTheSettingsAvatarAndSaysSo) {
    auto& construct = world.createObject("Builder").addComponent<ConstructDCAFromScratch>();
    construct.raceName = "HumanMale";
    construct.wardrobeItems = {recipe("MalePants01")};
    frame();
    frame();
    const auto avatars = builtAvatars();
    ASSERT_EQ(avatars.size(), 1u);
    AvatarComponent& avatar = *avatars[0];
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(avatar.predefinedDna.values.size(), 1u);
    EXPECT_EQ(avatar.predefinedDna.values[0].name, "headSize");
    EXPECT_NEAR(headSize(avatar), 0.9f, 1e-6f);
    EXPECT_EQ(avatar.recipeInSlot("Legs"), "MalePants01");
    EXPECT_EQ(avatar.transform().position(), Vector3(0, 0.5f, 0));
    int said = 0;
    // Each comparison adds 0 or 1, so the sum is the number of matching lines, and a message
    // logged twice fails as surely as one never logged.
    for (const LogLine& line : RecordedLog::lines()) said += line.text == "Is Created!";
    EXPECT_EQ(said, 1);
}

TEST_F(AvatarConstruction, FromScratchReadsDefinitionTexts) {
    AvatarDefinition record;
    record.RaceName = "HumanMale";
    record.Dna = std::vector<DnaDef>{DnaDef("headSize", 0.25f)};
    struct Case {
        const char* name;
        std::string text;
        const char* race;  // empty: no race was set
    };
    // The same record is written in three ways. Text is split at line feeds, so the version joined
    // with bars stays a single piece that is ignored: the avatar object exists, but it has no race
    // and is not built.
    const Case cases[] = {
        {"JSON", definitionToJson(record), "HumanMale"},
        {"compressed text with line feeds", record.ToCompressedString("\n"), "HumanMale"},
        {"compressed text with bars is one ignored piece", record.ToCompressedString("|"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a world of its own, so the search for "Avatar" cannot find the one from
        // the case before.
        World scene;
        auto& construct = scene.createObject("Builder").addComponent<ConstructDCAFromScratch>();
        construct.LoadFromAvatarDef = true;
        construct.AvatarDef = c.text;
        scene.step(0.02f);
        scene.step(0.02f);
        AvatarComponent* avatar = scene.findObject("Avatar")->getComponent<AvatarComponent>();
        EXPECT_EQ(avatar->activeRaceName(), c.race);
        EXPECT_TRUE(avatar->predefinedDna.values.empty());
        // The head size is read only where a race was set, since the other avatar is never built.
        if (*c.race) {
            EXPECT_FLOAT_EQ(headSize(*avatar), 0.25f);
        }
        // The first character of the race is zero only for an empty string, so this expects a
        // built avatar exactly when a race is expected.
        EXPECT_EQ(avatar->isBuilt(), *c.race != 0);
    }
}

TEST_F(AvatarConstruction, PlayOnAwakeStartsTheTimelineWhenTheAvatarIsCreated) {
    AvatarComponent& avatar = addAvatar();
    auto& player = avatar.sceneObject().addComponent<TimelinePlayer>();
    auto& starter = avatar.sceneObject().addComponent<KeloPlayOnAwake>();
    starter.playableDirector = player;
    EXPECT_FALSE(player.isPlaying());
    frame();
    EXPECT_TRUE(player.isPlaying());
    // The test never assigns this field, so the component must have found the avatar on its own
    // object.
    EXPECT_EQ(starter.avatar.get(), &avatar);
}

// A component that the remover takes away again after every rebuild.
class Decoration final : public Component {
    KELO_COMPONENT(Decoration)
};

TEST_F(AvatarConstruction, RemoveComponentsRunsAfterEveryRebuild) {
    AvatarComponent& avatar = addAvatar();
    SceneObject& object = avatar.sceneObject();
    object.addComponent<Decoration>();
    auto& renderer = object.addComponent<SkinnedMeshRenderer>();
    auto& remover = world.createObject("Remover").addComponent<KeloRemoveComponents>();
    // The unknown name in both lists checks that it is passed over without stopping the rest.
    // Transform is listed for disabling although the object must keep it.
    remover.removeComponentNames = {"Decoration", "NoSuchComponent"};
    remover.disableComponentNames = {"SkinnedMeshRenderer", "Transform", "NoSuchComponent"};
    // The remover does not subscribe itself here; without this line it would never hear of a
    // rebuild.
    avatar.characterUpdated.add(remover, &KeloRemoveComponents::OnCharacterUpdate);
    frame();  // built: the removal takes effect at the end of the frame
    EXPECT_EQ(object.getComponent("Decoration"), nullptr);
    EXPECT_FALSE(renderer.enabled());
    EXPECT_NE(object.getComponent("Transform"), nullptr);

    // Both effects are undone before the second build, so the checks below pass only if the
    // handler runs again and not just after the first build.
    object.addComponent<Decoration>();
    renderer.setEnabled(true);
    avatar.build(true);
    frame();
    EXPECT_EQ(object.getComponent("Decoration"), nullptr);
    EXPECT_FALSE(renderer.enabled());
}

TEST_F(AvatarConstruction, PreloaderReportsThatStreamingIsMissing) {
    SceneObject& slider = world.createObject("Slider");
    auto& control = slider.addComponent<Slider>();
    SceneObject& label = world.createObject("Label");
    label.transform().setParent(&slider.transform());
    auto& text = label.addComponent<Text>();
    auto& preloader = world.createObject("Preloader").addComponent<Preloader>();
    // The preloader is given only the slider, so the text it changes must be reached through the
    // slider's child.
    preloader.LoadingSlider = control;
    frame();
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Info, "Addressables is not defined."));
    EXPECT_EQ(text.text(), "Sample requires addressables to run.");
}

}  // namespace
}  // namespace kelo

#include <gtest/gtest.h>

#include "avatar/avatar_definition_io.h"
#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/record_format_error.h"
#include "avatar/save_and_load_sample.h"
#include "platform/avatar/customisation.h"
#include "platform/avatar/package_errors.h"
#include "platform/headless/recorded_log.h"
#include "tests/support/avatar_scene.h"

namespace kelo {
namespace {

class SaveAndLoad : public testing::AvatarScene {
protected:
    void SetUp() override {
        AvatarScene::SetUp();
        avatar = &addAvatar();
        SceneObject& ui = world.createObject("UI");
        generator = &ui.addComponent<RandomAvatarGenerator>();
        generator->setSeed(7);
        button = &ui.addComponent<Button>();
        button->setInteractable(false);
        sample = &ui.addComponent<SaveAndLoadSample>();
        sample->Avatar = *avatar;
        sample->Randomizer = *generator;
        sample->LoadButton = *button;
        frame();
    }
    // Everything a save keeps of the avatar, DNA to the record's precision.
    AvatarDefinition look() const { return getDefinition(*avatar, false); }
    // Gives the avatar another look so that a load has something to undo.
    void changeLook() {
        generator->setSeed(99);
        sample->GenerateANewKelo();
    }

    AvatarComponent* avatar = nullptr;
    RandomAvatarGenerator* generator = nullptr;
    Button* button = nullptr;
    SaveAndLoadSample* sample = nullptr;
};

TEST_F(SaveAndLoad, SavesEveryFormAndMeasuresIt) {
    sample->GenerateANewKelo();
    sample->SaveKelo();
    const AvatarDefinition saved = getDefinition(*avatar, true);
    EXPECT_EQ(sample->avatarString, definitionToJson(saved));
    EXPECT_EQ(sample->compressedString, saved.ToCompressedString("|"));
    EXPECT_FALSE(sample->saveString.empty());
    EXPECT_EQ(sample->saveStringSize, int32_t(2 * sample->saveString.size()));
    EXPECT_EQ(sample->avatarStringSize, int32_t(2 * sample->avatarString.size()));
    EXPECT_EQ(sample->compressedStringSize, int32_t(2 * sample->compressedString.size()));
    // The line-feed form has as many one-character separators as the "|" form.
    EXPECT_EQ(sample->asciiStringSize, int32_t(sample->compressedString.size()));
    EXPECT_EQ(sample->binarySize, int32_t(BinarySerializer().serialize(saved).size()));
    EXPECT_TRUE(button->interactable());
}

TEST_F(SaveAndLoad, EveryFormGivesBackTheSameAvatar) {
    struct Form {
        const char* name;
        bool compressed;
        bool definition;
    };
    for (const Form form : {Form{"recipe text", false, false}, Form{"JSON definition", false, true},
                            Form{"compressed text", true, false}, Form{"both switches: compressed", true, true}}) {
        SCOPED_TRACE(form.name);
        generator->setSeed(3);
        sample->GenerateANewKelo();
        const AvatarDefinition before = look();
        sample->SaveKelo();
        changeLook();
        ASSERT_NE(look(), before);
        sample->useCompressedString = form.compressed;
        sample->useAvatarDefinition = form.definition;
        sample->LoadKelo();
        EXPECT_EQ(look(), before);
        sample->LoadKelo();  // loading twice gives the same avatar
        EXPECT_EQ(look(), before);
    }
}

TEST_F(SaveAndLoad, BothSwitchesOnReadTheCompressedText) {
    sample->GenerateANewKelo();
    sample->SaveKelo();
    sample->avatarString = "not JSON";
    sample->useCompressedString = true;
    sample->useAvatarDefinition = true;
    EXPECT_NO_THROW(sample->LoadKelo());
    sample->useCompressedString = false;
    EXPECT_THROW(sample->LoadKelo(), RecordFormatError);
}

TEST_F(SaveAndLoad, LeavesOutDnaAtTheRaceDefaultAndRestoresItFromTheRace) {
    sample->GenerateANewKelo();
    avatar->getDna().at("headSize").set(avatar->activeRace()->baseDnaValue("headSize").value());
    sample->SaveKelo();
    // "height" is saved first, so headSize would follow a ";" ("foreheadSize" also contains it).
    EXPECT_EQ(sample->compressedString.find(";headSize="), std::string::npos) << sample->compressedString;
    EXPECT_NE(sample->compressedString.find("D:height="), std::string::npos);
    avatar->getDna().at("headSize").set(0.9f);
    sample->useCompressedString = true;
    sample->LoadKelo();
    EXPECT_FLOAT_EQ(avatar->getDna().at("headSize").get(), *avatar->activeRace()->baseDnaValue("headSize"));
}

TEST_F(SaveAndLoad, LoadingBeforeTheFirstSaveDoesNothing) {
    const int builds = avatar->buildCount();
    for (bool compressed : {false, true}) {
        sample->useCompressedString = compressed;
        sample->LoadKelo();
    }
    EXPECT_EQ(avatar->buildCount(), builds);
}

TEST_F(SaveAndLoad, ASaveWithoutTheLoadButtonKeepsItsTextsAndFails) {
    sample->LoadButton = nullptr;
    EXPECT_THROW(sample->SaveKelo(), MissingReferenceError);
    EXPECT_FALSE(sample->compressedString.empty());
    EXPECT_GT(sample->binarySize, 0);
}

TEST_F(SaveAndLoad, SavingAgainOverwritesEveryText) {
    sample->GenerateANewKelo();
    sample->SaveKelo();
    const std::string first = sample->compressedString;
    changeLook();
    sample->SaveKelo();
    EXPECT_NE(sample->compressedString, first);
    EXPECT_EQ(sample->compressedString, getDefinition(*avatar, true).ToCompressedString("|"));
}

TEST_F(SaveAndLoad, ADefinitionAppliesRaceColoursWardrobeAndQueuedDna) {
    AvatarDefinition record;
    record.RaceName = "HumanMale";
    record.Wardrobe = std::vector<NullableString>{"MaleShirt01", "NoSuchShirt"};
    SharedColorDef hair("Hair", 3);
    hair.SetChannels({ColorDef(0, 0xFF402010u, 0), ColorDef(2, 0xFF000000u, 0x80101010u), ColorDef(5, 0xFFFFFFFFu, 0)});
    record.Colors = std::vector<SharedColorDef>{hair};
    record.Dna = std::vector<DnaDef>{DnaDef("height", 0.75f)};
    loadDefinition(*avatar, record);
    avatar->build();

    EXPECT_EQ(avatar->activeRaceName(), "HumanMale");
    EXPECT_EQ(avatar->recipeInSlot("Chest"), "MaleShirt01");
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning, "Avatar definition: unknown wardrobe recipe NoSuchShirt"));
    const OverlayColor* color = avatar->getColor("Hair");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->channelCount(), 3);
    EXPECT_EQ(toColor32(color->channelMask[0]), (Color32{64, 32, 16, 255}));
    EXPECT_TRUE(color->isDefaultChannel(1));
    EXPECT_EQ(toColor32(color->channelAdditive[2]), (Color32{16, 16, 16, 128}));
    EXPECT_FLOAT_EQ(avatar->getDna().at("height").get(), 0.75f);
    EXPECT_FLOAT_EQ(avatar->getDna().at("headSize").get(), 0.5f);

    AvatarDefinition unknownRace;
    unknownRace.RaceName = "Dwarf";
    unknownRace.Wardrobe = std::vector<NullableString>{};
    EXPECT_THROW(loadDefinition(*avatar, unknownRace), ResourceNotFoundError);
    EXPECT_EQ(avatar->recipeInSlot("Chest"), "MaleShirt01");  // nothing changed
}

TEST_F(SaveAndLoad, DefinitionTextIsReadAsCompressedOnlyWithLineFeeds) {
    AvatarDefinition record;
    record.RaceName = "HumanMale";
    record.Dna = std::vector<DnaDef>{DnaDef("height", 0.25f)};
    loadDefinitionFromText(*avatar, record.ToCompressedString("\n"));
    avatar->build();
    EXPECT_EQ(avatar->activeRaceName(), "HumanMale");
    EXPECT_FLOAT_EQ(avatar->getDna().at("height").get(), 0.25f);

    // With "|" the whole text is one piece starting with "A": an empty definition.
    record.RaceName = "HumanFemale";
    loadDefinitionFromText(*avatar, record.ToCompressedString("|"));
    avatar->build();
    EXPECT_EQ(avatar->activeRaceName(), "HumanMale");
    EXPECT_FLOAT_EQ(avatar->getDna().at("height").get(), 0.5f);
}

}  // namespace
}  // namespace kelo

/*
 * Checks the buttons that fill the wardrobe and colour panels, and the widgets that apply one
 * choice to an avatar. Pressing a slot or colour button replaces the panel's children with a
 * label, a clearing button where the slot has one, and a button for each recipe or colour;
 * pressing one of those changes the avatar. Replaced children stay attached until the frame ends,
 * so tests either ask for the standing ones or run a frame before counting. A press that fails
 * must leave the earlier children in place.
 */
#include "customisation/wardrobe_panels.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "tests/customisation/customisation_scene.h"

namespace kelo {
namespace {

using testing::Texts;

class SlotHandlerTest : public testing::CustomisationScene {
protected:
    // Each call makes a new panel and points the panel member at it, so after a second call the
    // first panel can only be reached through references the test kept.
    SlotHandler& slotButton(AvatarComponent& avatar, const char* slot) {
        SlotHandler& handler = uiObject(std::string(slot) + "Button").addComponent<SlotHandler>();
        handler.WardrobeButtonPrefab = wardrobeButtonTemplate();
        handler.LabelPrefab = labelTemplate();
        panel = &uiObject("WardrobePanel");
        handler.Setup(avatar, slot, *panel);
        return handler;
    }
    // A recipe of the capsule race's chest slot, added to the index once.
    static void addCapsuleRecipe(const char* name, const char* displayValue) {
        // The asset index is shared by the whole process, so a recipe added by one test stays for
        // the later ones. Without this check, running a test again in the same process would add
        // the recipe twice.
        if (AssetIndex::instance().has<WardrobeRecipe>(name)) return;
        auto recipe = std::make_shared<WardrobeRecipe>();
        recipe->name = name;
        recipe->displayValue = displayValue;
        recipe->wardrobeSlot = "Chest";
        recipe->compatibleRaces = {"Capsule"};
        AssetIndex::instance().add<WardrobeRecipe>(recipe, name);
    }

    // Not owned: the object belongs to the scene. Null until slotButton has been called.
    SceneObject* panel = nullptr;
};

TEST_F(SlotHandlerTest, PanelOfEachBuiltInRaceShowsLabelRemoveAndItsRecipes) {
    struct PanelCase {
        const char* race;
        const char* slot;
        Texts shown;
    };
    // The expected texts also fix the positions other tests use: label at 0, "Remove" at 1 and
    // recipes from 2. WardrobeCollection has no "Remove", so its recipes start at 1.
    const PanelCase cases[] = {
        {"HumanFemale", "Hair", {"Hair", "Remove", "(L)Long hair", "(L)Short hair"}},
        {"HumanMale", "Chest", {"Chest", "Remove", "(L)Shirt", "(L)Hoodie"}},
        {"HumanFemale", "WardrobeCollection", {"WardrobeCollection", "(L)Casual outfit"}},  // no "Remove"
        {"HumanMale", "WardrobeCollection", {"WardrobeCollection", "(L)Work outfit"}},
        {"HumanMaleDCS", "Feet", {"Feet", "Remove", "(L)Boots"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.race) + " " + c.slot);
        AvatarComponent& avatar = builtAvatar(c.race);
        slotButton(avatar, c.slot).OnClick();
        EXPECT_EQ(texts(*panel), c.shown);
    }
}

TEST_F(SlotHandlerTest, RemoveEmptiesTheSlotInBlackAndRecipeButtonsCarryTheirRecipe) {
    AvatarComponent& avatar = builtAvatar();
    slotButton(avatar, "Hair").OnClick();
    // Taken in panel order, so 1 is the remover and 2 the first recipe.
    const auto buttons = standing(*panel);
    const WardrobeButton& remove = *buttons[1]->getComponent<WardrobeButton>();
    // A null recipe is what makes this button a remover, and the slot name then tells which slot
    // to empty.
    EXPECT_EQ(remove.recipe(), nullptr);
    EXPECT_EQ(remove.slotName(), "Hair");
    EXPECT_EQ(buttons[1]->getComponentInChildren<Text>()->color(), Color::black());
    const WardrobeButton& longHair = *buttons[2]->getComponent<WardrobeButton>();
    EXPECT_EQ(longHair.recipe()->name, "FemaleLongHair01");
    EXPECT_EQ(longHair.avatar(), &avatar);
    EXPECT_EQ(buttons[2]->getComponentInChildren<Text>()->color(), longHair.loadedColor);
}

// The cut counts characters, not bytes, and leaves out the "(L)" prefix. "A cape for every season"
// has 23 characters and ends after "sea". The Finnish name keeps 20 characters in 24 bytes; a cut
// at 20 bytes would end right after the "k". The recipes appear in the order they were added, so
// the coat comes before the cape.
TEST_F(SlotHandlerTest, ButtonsNameRecipesByDisplayValueOrObjectNameCutToTwentyCharacters) {
    addCapsuleRecipe("CapsuleCoat", "");
    addCapsuleRecipe("CapsuleCape", "A cape for every season");
    addCapsuleRecipe("CapsuleScarf", "\xC3\x84iti\xC3\xA4n villaiset k\xC3\xA4\xC3\xA4reet");  // Äitiän villaiset kääreet
    AvatarComponent& avatar = builtAvatar("Capsule");
    slotButton(avatar, "Chest").OnClick();
    EXPECT_EQ(texts(*panel), (Texts{"Chest", "Remove", "(L)Vest", "(L)CapsuleCoat", "(L)A cape for every sea",
                                    "(L)\xC3\x84iti\xC3\xA4n villaiset k\xC3\xA4\xC3\xA4"}));
}

TEST_F(SlotHandlerTest, PressingTwiceShowsOneSetOnceTheFrameEnds) {
    AvatarComponent& avatar = builtAvatar();
    SlotHandler& handler = slotButton(avatar, "Legs");
    handler.OnClick();
    handler.OnClick();
    // Three children from each press: label, "Remove" and one recipe. Those of the first press are
    // only marked for destruction, so childCount still includes them while standing leaves them
    // out.
    EXPECT_EQ(panel->transform().childCount(), 6);  // the first set stands until the frame ends
    EXPECT_EQ(standing(*panel).size(), 3u);
    frame();
    EXPECT_EQ(texts(*panel), (Texts{"Legs", "Remove", "(L)Jeans"}));
}

TEST_F(SlotHandlerTest, UnknownSlotOrBrokenTemplateLeavesThePanelAsItWas) {
    AvatarComponent& avatar = builtAvatar();
    SlotHandler& handler = slotButton(avatar, "Feet");
    handler.OnClick();

    handler.SlotName = "Tail";
    EXPECT_THROW(handler.OnClick(), ConfigurationError);
    // The valid slot is restored so that the next failure can only come from the template.
    handler.SlotName = "Feet";
    handler.WardrobeButtonPrefab = labelTemplate();  // no wardrobe button on it
    EXPECT_THROW(handler.OnClick(), MissingReferenceError);
    // Children given up by a failed press would vanish only now, so the panel is compared after
    // the frame.
    frame();
    EXPECT_EQ(texts(*panel), (Texts{"Feet", "Remove", "(L)Trainers"}));
}

TEST_F(SlotHandlerTest, RecipeButtonsWearAndRemoveEmpties) {
    AvatarComponent& avatar = builtAvatar();
    slotButton(avatar, "Hair").OnClick();
    const auto buttons = standing(*panel);
    // Index 3 is the second recipe, after the label, "Remove" and the long hair. Wearing or
    // removing a recipe rebuilds the avatar, so the build count rises by one with each press, from
    // 1 to 4 over the whole test.
    buttons[3]->getComponent<Button>()->press();
    EXPECT_EQ(avatar.recipeInSlot("Hair"), "FemaleShortHair01");
    EXPECT_EQ(avatar.buildCount(), 2);
    buttons[1]->getComponent<Button>()->press();
    EXPECT_EQ(avatar.recipeInSlot("Hair"), std::nullopt);
    EXPECT_EQ(avatar.buildCount(), 3);

    slotButton(avatar, "WardrobeCollection").OnClick();
    // The panel member now points at the collection's own panel, where index 1 is already a recipe
    // because there is no "Remove".
    standing(*panel)[1]->getComponent<Button>()->press();
    EXPECT_EQ(avatar.recipeInSlot("WardrobeCollection"), "FemaleCasualOutfit");
    EXPECT_EQ(avatar.buildCount(), 4);
}

class AvailableColorsTest : public testing::CustomisationScene {
protected:
    AvailableColorsHandler& colorButton(AvatarComponent& avatar, const char* colorName) {
        AvailableColorsHandler& handler = uiObject(std::string(colorName) + "Button").addComponent<AvailableColorsHandler>();
        handler.ColorButtonPrefab = colorButtonTemplate();
        handler.LabelPrefab = labelTemplate();
        panel = &uiObject("ColorPanel");
        // The table is looked up under the colour's own name, so colorName has to name both a
        // shared colour and a table in the index.
        handler.Setup(avatar, colorName, *panel, AssetIndex::instance().get<SharedColorTable>(colorName));
        return handler;
    }
    SceneObject* panel = nullptr;
};

TEST_F(AvailableColorsTest, PanelShowsLabelDefaultAndOneSwatchPerColourInTableOrder) {
    AvatarComponent& avatar = builtAvatar();
    AvailableColorsHandler& handler = colorButton(avatar, "Skin");
    handler.OnClick();
    const auto& colors = handler.Colors->colors;
    // Guards the loop below, which would pass without checking anything if the table were empty.
    ASSERT_GE(colors.size(), 2u);

    Texts expected{"Skin", "<default>"};
    expected.insert(expected.end(), colors.size(), "swatch");  // swatches keep the template's text
    EXPECT_EQ(texts(*panel), expected);

    const auto buttons = standing(*panel);
    const ColorButton& remover = *buttons[1]->getComponent<ColorButton>();
    EXPECT_TRUE(remover.isRemover);
    EXPECT_EQ(remover.colorName, "Skin");
    // The remover carries a colour value of a single channel; isRemover is what sets it apart from
    // a swatch.
    EXPECT_EQ(remover.colorValue.channelCount(), 1);
    EXPECT_EQ(buttons[1]->getComponent<Image>()->color(), Color::white());
    for (size_t i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE(colors[i].name);
        // Shifted by two for the label and the default button, so colour 0 is at index 2.
        const ColorButton& swatch = *buttons[i + 2]->getComponent<ColorButton>();
        EXPECT_FALSE(swatch.isRemover);
        EXPECT_EQ(swatch.colorValue.name, colors[i].name);
        EXPECT_EQ(buttons[i + 2]->getComponent<Image>()->color(), colors[i].color());
    }
}

TEST_F(AvailableColorsTest, SwatchSetsTheSharedColourAndDefaultClearsIt) {
    AvatarComponent& avatar = builtAvatar();
    AvailableColorsHandler& handler = colorButton(avatar, "Skin");
    handler.OnClick();
    const auto buttons = standing(*panel);
    const int textures = avatar.textureBuilds();

    // Index 3 minus the two leading entries is colour 1 of the table, which the check below
    // compares with.
    buttons[3]->getComponent<Button>()->press();
    ASSERT_NE(avatar.getColor("Skin"), nullptr);
    EXPECT_EQ(avatar.getColor("Skin")->color(), handler.Colors->colors[1].color());
    buttons[1]->getComponent<Button>()->press();
    EXPECT_EQ(avatar.getColor("Skin"), nullptr);
    // One texture build for setting the colour and one for clearing it, counted from the value
    // taken before the first press.
    EXPECT_EQ(avatar.textureBuilds(), textures + 2);
}

TEST_F(AvailableColorsTest, PressingAgainReplacesThePanelAndBrokenSetUpKeepsIt) {
    AvatarComponent& avatar = builtAvatar();
    AvailableColorsHandler& handler = colorButton(avatar, "Hair");
    handler.OnClick();
    handler.OnClick();
    frame();
    // One button for each colour, plus the label and the default button.
    const size_t shown = handler.Colors->colors.size() + 2;
    EXPECT_EQ(size_t(panel->transform().childCount()), shown);

    handler.ColorButtonPrefab = labelTemplate();  // no colour button, no image
    EXPECT_THROW(handler.OnClick(), MissingReferenceError);
    // A working template again, so that the second throw is due to the missing table alone.
    handler.ColorButtonPrefab = colorButtonTemplate();
    handler.Colors = nullptr;
    EXPECT_THROW(handler.OnClick(), MissingReferenceError);
    frame();
    EXPECT_EQ(size_t(panel->transform().childCount()), shown);
}

using ColorPickerTest = testing::CustomisationScene;

TEST_F(ColorPickerTest, ClickGivesTheSharedColourTheButtonImageColour) {
    AvatarComponent& avatar = builtAvatar();
    SceneObject& swatch = uiObject("Swatch");
    swatch.addComponent<Image>().setColor(Color(0.2f, 0.4f, 0.6f, 1));
    Button& button = swatch.addComponent<Button>();
    ColorPickerGUI& picker = swatch.addComponent<ColorPickerGUI>();
    picker.avatar = avatar;
    // Lets the picker start and connect to its button before the press.
    frame();
    EXPECT_EQ(picker.sharedColorName, "");

    button.press();
    const OverlayColor* color = avatar.getColor("");  // the empty default name goes through as it is
    ASSERT_NE(color, nullptr);
    // The image colour lands in the first channel mask, while the third one stays zero.
    EXPECT_EQ(color->channelMask[0], Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(color->channelMask[2], Color(0, 0, 0, 0));
    EXPECT_EQ(counter->updates, 1);
}

using OptionsTest = testing::CustomisationScene;

TEST_F(OptionsTest, ToggleWearsAndTakesOffItsRecipe) {
    AvatarComponent& avatar = builtAvatar();
    // Changed on the live DNA, so the last check shows whether the value survives the two
    // rebuilds.
    avatar.getDna().at("belly").set(0.9f);
    SceneObject& object = uiObject("ShirtToggle");
    Toggle& toggle = object.addComponent<Toggle>();
    OptionsGUI& options = object.addComponent<OptionsGUI>();
    options.avatar = avatar;
    frame();

    toggle.setIsOn(true);  // no recipe configured: ignored
    EXPECT_EQ(avatar.buildCount(), 1);
    // Switching off without a recipe must not rebuild either: the final count of 3 leaves room
    // only for the first build and the two toggles that follow.
    toggle.setIsOn(false);

    // Assigned after the component has started, so the recipe has to be read at the moment of the
    // toggle.
    options.wardrobeRecipe = AssetIndex::instance().get<WardrobeRecipe>("FemaleShirt01");
    toggle.setIsOn(true);
    EXPECT_EQ(avatar.recipeInSlot("Chest"), "FemaleShirt01");
    toggle.setIsOn(false);
    EXPECT_EQ(avatar.recipeInSlot("Chest"), std::nullopt);
    EXPECT_EQ(avatar.buildCount(), 3);
    EXPECT_EQ(dna(avatar, "belly"), 0.9f);  // rebuilt keeping its DNA
}

}  // namespace
}  // namespace kelo

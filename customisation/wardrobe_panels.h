#pragma once
// Wardrobe and colour controls of the customisation screens.
//
//   SlotHandler             a wardrobe-slot button: fills the wardrobe panel with a label, a
//                           "Remove" button and one button per recipe that fits the slot
//   AvailableColorsHandler  a shared-colour button: fills the colour panel with a label, a
//                           "<default>" button and one swatch per colour of a colour table
//   ColorPickerGUI          a swatch that gives one shared colour its own image colour
//   OptionsGUI              a toggle that wears or takes off one wardrobe recipe
//
// Panels are rebuilt from templates at every press. The old contents are destroyed at the end
// of the frame, so until then they stand beside the new ones.

#include <memory>
#include <string>
#include <string_view>

#include "platform/avatar/assets.h"
#include "platform/avatar/avatar_component.h"
#include "platform/component.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace kelo {

class SlotHandler final : public Component {
    KELO_COMPONENT(SlotHandler)
public:
    static constexpr std::string_view kRemoveText = "Remove";

    Ref<AvatarComponent> Avatar;
    Ref<SceneObject> WardrobePanel;         // receives the label and the buttons
    Ref<SceneObject> WardrobeButtonPrefab;  // a button carrying a WardrobeButton (scene)
    Ref<SceneObject> LabelPrefab;           // a label with a text in itself or a child (scene)
    std::string SlotName;

    void Setup(Ref<AvatarComponent> avatar, std::string slotName, Ref<SceneObject> wardrobePanel);
    // Fills the wardrobe panel: the slot's label, "Remove" (not for "WardrobeCollection") and
    // one button per recipe of the avatar's race for the slot, in the race's order, named by
    // display value or else by object name. Throws ConfigurationError, leaving the panel as it
    // was, when the race has no such slot or a template is missing.
    void OnClick();

    // The steps of OnClick.
    void Cleanup();
    void AddLabel(std::string_view theText);
    void AddButton(std::string_view theText, std::string_view slotName, std::shared_ptr<const TextRecipe> utr);
};

class AvailableColorsHandler final : public Component {
    KELO_COMPONENT(AvailableColorsHandler)
public:
    static constexpr std::string_view kDefaultText = "<default>";

    Ref<AvatarComponent> Avatar;
    std::shared_ptr<const SharedColorTable> Colors;  // the colours offered
    Ref<SceneObject> ColorPanel;                     // receives the label and the buttons
    Ref<SceneObject> ColorButtonPrefab;  // a button with an image and a ColorButton (scene)
    std::string ColorName;               // the shared colour, for example "Skin" or "Hair"
    Ref<SceneObject> LabelPrefab;        // a label with a text in itself or a child (scene)

    void Setup(Ref<AvatarComponent> avatar, std::string colorName, Ref<SceneObject> colorPanel,
               std::shared_ptr<const SharedColorTable> colorTable);
    // Fills the colour panel: the colour's label, "<default>" (clears the colour) and one
    // swatch per colour of the table, in table order. Throws ConfigurationError, leaving the
    // panel as it was, when a template or the table is missing.
    void OnClick();

    // The steps of OnClick.
    void Cleanup();
    void AddLabel(std::string_view theText);
    void AddRemoverButton();
    void AddButton(const OverlayColor& ocd);
};

class ColorPickerGUI final : public Component {
    KELO_COMPONENT(ColorPickerGUI)
public:
    Ref<AvatarComponent> avatar;  // scene
    std::string sharedColorName;  // default empty
    Ref<Button> button;           // the button on this object, found before the first frame

    // Click handler: the shared colour takes the button image's colour as its albedo, and the
    // avatar's textures are rebuilt.
    void SetColor();

protected:
    void onStart() override;
};

class OptionsGUI final : public Component {
    KELO_COMPONENT(OptionsGUI)
public:
    Ref<AvatarComponent> avatar;                          // scene
    std::shared_ptr<const WardrobeRecipe> wardrobeRecipe;  // scene; may be none
    Ref<Toggle> toggle;  // the toggle on this object, found before the first frame

    // Toggle handler: on wears the recipe, off empties its wardrobe slot; then the avatar is
    // rebuilt keeping its DNA. Does nothing without a recipe.
    void SetWardrobe(bool active);

protected:
    void onStart() override;
};

}  // namespace kelo

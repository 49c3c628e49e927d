/*
 * Fills the wardrobe and colour panels and applies picked colours and toggled recipes to an
 * avatar. Setup gives a handler its avatar, name and target panel; a later OnClick checks the
 * templates, empties the panel and refills it with a label and buttons. Each button receives the
 * avatar and what it stands for, so the handler plays no part in the button's own click. The
 * picker and the toggle subscribe in onStart and change the avatar directly, then ask it to update
 * or build.
 */
#include "customisation/wardrobe_panels.h"

#include "platform/avatar/customisation.h"
#include "platform/world.h"

namespace kelo {
namespace {

// Destroys every child of the panel (at the end of the frame).
void destroyChildren(SceneObject& panel) {
    // Because destruction is deferred, the child list does not change under the loop, and the old
    // children still exist while the same click adds the new ones.
    for (Transform* child : panel.transform().children()) destroyObject(child->sceneObject());
}

// Throws unless the template carries a T in itself (or, with inChildren, in a child).
template <class T>
void requireComponent(const SceneObject& prefab, bool inChildren, std::string_view what) {
    const bool found = inChildren ? prefab.getComponentInChildren<T>(true) != nullptr : prefab.getComponent<T>() != nullptr;
    if (!found) throw MissingReferenceError("The template '" + prefab.name() + "' has no " + std::string(what) + ".");
}

// A copy of the label template under the panel, showing the text.
void addLabel(SceneObject& panel, const Ref<SceneObject>& labelPrefab, std::string_view text) {
    SceneObject& label = panel.world().instantiate(*labelPrefab);
    label.transform().setParent(&panel.transform());
    // OnClick has made the same search on the template beforehand, so this failure concerns direct
    // calls of AddLabel.
    Text* shown = label.getComponentInChildren<Text>(true);
    if (!shown) throw MissingReferenceError("The label template '" + labelPrefab->name() + "' has no text.");
    shown->setText(text);
}

}  // namespace

// --- SlotHandler ------------------------------------------------------------------------------

void SlotHandler::Setup(Ref<AvatarComponent> avatar, std::string slotName, Ref<SceneObject> wardrobePanel) {
    Avatar = avatar;
    SlotName = std::move(slotName);
    WardrobePanel = wardrobePanel;
}

void SlotHandler::OnClick() {
    // Kept in a local because slot points into it until the last button has been made.
    const RecipesBySlot available = Avatar->availableRecipes();
    const auto slot = available.find(SlotName);
    // A missing slot is an error, but a slot with an empty recipe list is not: the panel then
    // shows the label and, where allowed, the remove button.
    if (slot == available.end())
        throw ConfigurationError("The race '" + Avatar->activeRaceName() + "' has no wardrobe slot '" + SlotName + "'.");
    // The templates are checked before the panel changes, so a bad set-up leaves it whole.
    requireComponent<Text>(*LabelPrefab, true, "text");
    requireComponent<WardrobeButton>(*WardrobeButtonPrefab, false, "wardrobe button");
    if (!WardrobePanel) throw MissingReferenceError("The slot button '" + sceneObject().name() + "' has no wardrobe panel.");

    Cleanup();
    AddLabel(SlotName);
    // The remove button carries a slot but no recipe. The wardrobe collection slot gets no such
    // button.
    if (SlotName != WardrobeCollection::kWardrobeSlot) AddButton(kRemoveText, SlotName, nullptr);
    for (const auto& recipe : slot->second)
        AddButton(recipe->displayValue.empty() ? recipe->name : recipe->displayValue, SlotName, recipe);
}

void SlotHandler::Cleanup() { destroyChildren(*WardrobePanel); }

void SlotHandler::AddLabel(std::string_view theText) { addLabel(*WardrobePanel, LabelPrefab, theText); }

void SlotHandler::AddButton(std::string_view theText, std::string_view slotName, std::shared_ptr<const TextRecipe> utr) {
    // The panel is resolved before the copy is made, so a missing panel leaves no stray button in
    // the scene.
    SceneObject& panel = *WardrobePanel;
    SceneObject& copy = world().instantiate(*WardrobeButtonPrefab);
    WardrobeButton* button = copy.getComponent<WardrobeButton>();
    if (!button) {
        // The copy is already in the scene at this point, so it has to be destroyed before the
        // throw.
        destroyObject(copy);
        throw MissingReferenceError("The wardrobe button template '" + WardrobeButtonPrefab->name() +
                                    "' has no wardrobe button.");
    }
    button->setup(Avatar, std::move(utr), std::string(slotName), std::string(theText));
    button->setColors();
    // Parented last, so the panel receives the button fully set up.
    copy.transform().setParent(&panel.transform());
}

// --- AvailableColorsHandler -------------------------------------------------------------------

void AvailableColorsHandler::Setup(Ref<AvatarComponent> avatar, std::string colorName, Ref<SceneObject> colorPanel,
                                   std::shared_ptr<const SharedColorTable> colorTable) {
    Avatar = avatar;
    ColorName = std::move(colorName);
    ColorPanel = colorPanel;
    // The handler shares ownership of the table, which must stay alive until a click reads it.
    Colors = std::move(colorTable);
}

void AvailableColorsHandler::OnClick() {
    if (!Colors) throw MissingReferenceError("The colour button '" + ColorName + "' has no colour table.");
    requireComponent<Text>(*LabelPrefab, true, "text");
    requireComponent<ColorButton>(*ColorButtonPrefab, false, "colour button");
    requireComponent<Image>(*ColorButtonPrefab, false, "image");
    // Only the remover button has its text written, but it comes from the same template as the
    // colour buttons, so the template must have one.
    requireComponent<Text>(*ColorButtonPrefab, true, "text");
    if (!ColorPanel) throw MissingReferenceError("The colour button '" + sceneObject().name() + "' has no colour panel.");

    Cleanup();
    AddLabel(ColorName);
    AddRemoverButton();
    // Buttons follow the table's order. An empty table leaves just the label and the remover
    // button.
    for (const OverlayColor& color : Colors->colors) AddButton(color);
}

void AvailableColorsHandler::Cleanup() { destroyChildren(*ColorPanel); }

void AvailableColorsHandler::AddLabel(std::string_view theText) { addLabel(*ColorPanel, LabelPrefab, theText); }

void AvailableColorsHandler::AddRemoverButton() {
    SceneObject& panel = *ColorPanel;
    SceneObject& copy = world().instantiate(*ColorButtonPrefab);
    ColorButton* button = copy.getComponent<ColorButton>();
    Image* image = copy.getComponent<Image>();
    Text* text = copy.getComponentInChildren<Text>(true);
    if (!button || !image || !text) {
        destroyObject(copy);
        throw MissingReferenceError("The colour button template '" + ColorButtonPrefab->name() +
                                    "' needs a colour button, an image and a text.");
    }
    // The remover gets the avatar and colour name but no colour value; its white image and default
    // text set it apart from the entries of the table.
    button->setupRemover(Avatar, ColorName);
    image->setColor(Color::white());
    text->setText(kDefaultText);
    copy.transform().setParent(&panel.transform());
}

void AvailableColorsHandler::AddButton(const OverlayColor& ocd) {
    SceneObject& panel = *ColorPanel;
    SceneObject& copy = world().instantiate(*ColorButtonPrefab);
    ColorButton* button = copy.getComponent<ColorButton>();
    Image* image = copy.getComponent<Image>();
    if (!button || !image) {
        destroyObject(copy);
        throw MissingReferenceError("The colour button template '" + ColorButtonPrefab->name() +
                                    "' needs a colour button and an image.");
    }
    // Set explicitly, so the button acts as a colour button whatever the template's own flag says.
    button->isRemover = false;
    button->avatar = Avatar;
    button->colorName = ColorName;
    // The button keeps the whole table entry, while the image shows just its main colour.
    button->colorValue = ocd;
    image->setColor(ocd.color());
    copy.transform().setParent(&panel.transform());
}

// --- ColorPickerGUI ---------------------------------------------------------------------------

void ColorPickerGUI::onStart() {
    button = sceneObject().getComponent<Button>();
    button->onClick.add(*this, &ColorPickerGUI::SetColor);
}

void ColorPickerGUI::SetColor() {
    // The colour is read from the button's image at the click, so a tint changed after onStart is
    // the one applied.
    Image* image = button->image();
    if (!image) throw MissingReferenceError("The colour picker '" + sceneObject().name() + "' has no image.");
    AvatarComponent& target = *avatar;
    target.setColor(sharedColorName, image->color(), Color(0, 0, 0, 0), 0, false);
    // Comes after setColor, so that the update works with the new colour.
    target.updateColors(true);
}

// --- OptionsGUI -------------------------------------------------------------------------------

void OptionsGUI::onStart() {
    toggle = sceneObject().getComponent<Toggle>();
    // Only subscribes: the toggle's initial state is not applied to the avatar here.
    toggle->onValueChanged.add(*this, &OptionsGUI::SetWardrobe);
}

void OptionsGUI::SetWardrobe(bool active) {
    // Returning here also skips the build, so a toggle without a recipe costs no rebuild.
    if (!wardrobeRecipe) return;
    AvatarComponent& target = *avatar;
    // Switching off clears by slot name, so it also removes a different recipe that has since been
    // put in that slot.
    if (active)
        target.setSlot(wardrobeRecipe);
    else
        target.clearSlot(wardrobeRecipe->wardrobeSlot);
    target.build(true, false);
}

}  // namespace kelo

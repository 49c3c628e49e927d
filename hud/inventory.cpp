/*
 * Answers pointer events, keys and trigger volumes for the HUD, mostly by playing named animator
 * states. The inventory button and panel keep an isOpen flag that has to change together with
 * their animation. The weapon selector carries the selected index from one key press to the next.
 * Both feeds fill in their content first, then share one helper that copies a template into the
 * container.
 */
#include "hud/inventory.h"

#include "hud/lookups.h"
#include "hud/toggle.h"
#include "platform/world.h"

namespace kelo {
namespace {

constexpr int kRightButton = 1;
constexpr int kKeyOne = 49;  // main-row keys 1 to 4 are 49 to 52
constexpr int kWeaponKeys = 4;
constexpr int kKeyF = 102;
constexpr int kKeyK = 107;

// Copies the entry template at the origin with no rotation, then moves the copy under the
// feed's container, keeping its world pose.
void addFeedEntry(World& world, const Ref<SceneObject>& entryTemplate, const Ref<Transform>& container) {
    Transform& parent = *container;
    SceneObject& entry = world.instantiate(*entryTemplate, Vector3::zero(), Quaternion::identity());
    entry.transform().setParent(&parent, true);
}

}  // namespace

// --- InventoryButtonHandler -------------------------------------------------------------------

void InventoryButtonHandler::onPointerEnter(const PointerEvent&) {
    hud::toggleState(*objectAnimator, isOpen, "IB Expand", "IB Minimize");
}

void InventoryButtonHandler::onPointerExit(const PointerEvent&) { TriggerExit(); }

// Ignores the flag's old value and resets it, so the next enter toggles from the minimised state.
void InventoryButtonHandler::TriggerExit() {
    objectAnimator->play("IB Minimize");
    isOpen = false;
}

// --- InventoryButtonRightClick ----------------------------------------------------------------

void InventoryButtonRightClick::toggleOnRightButton(const PointerEvent& e) {
    if (e.button == kRightButton) hud::toggleState(*panelAnimator, isOpen, "Expand", "Minimize");
}

void InventoryButtonRightClick::onPointerClick(const PointerEvent& e) { toggleOnRightButton(e); }
void InventoryButtonRightClick::onPointerUp(const PointerEvent& e) { toggleOnRightButton(e); }
void InventoryButtonRightClick::onPointerExit(const PointerEvent&) { TriggerExit(); }

void InventoryButtonRightClick::TriggerExit() {
    panelAnimator->play("Minimize");
    isOpen = false;
}

// --- CraftTopButton ---------------------------------------------------------------------------

void CraftTopButton::HoverButton() {
    if (!buttonAnimator->isInState(0, "TP Open")) buttonAnimator->play("TP Hover");
}

void CraftTopButton::NormalizeButton() {
    if (!buttonAnimator->isInState(0, "TP Open")) buttonAnimator->play("TP Normalize");
}

// --- WeaponSelectionAnim ----------------------------------------------------------------------

void WeaponSelectionAnim::onStart() {
    // Only the next button is shown here. currentButtonIndex stays as the scene set it, so it has
    // to name the same button, or the first key press fades out a different one.
    nextButton = entryAt(weaponButtons, nextButtonIndex, "weaponButtons");
    nextButtonAnimator = hud::animatorOn(*nextButton);
    nextButtonAnimator->play("WS Fade-in");
}

void WeaponSelectionAnim::onUpdate() {
    const Input& input = world().input();
    int selected = -1;
    // Stops at the first key found, so the lowest wins if several go down in one frame. Key 3 has
    // code 51, giving index 2.
    for (int i = 0; i < kWeaponKeys && selected < 0; ++i)
        if (input.keyDown(kKeyOne + i)) selected = i;
    if (selected < 0) return;

    // The old button is looked up before currentButtonIndex is overwritten: going from 0 to 2
    // fades out button 0, then fades in button 2. Choosing the selected weapon again plays both
    // states on one button, so the fade-in has to come last.
    currentButton = entryAt(weaponButtons, currentButtonIndex, "weaponButtons");
    nextButtonIndex = selected;
    nextButton = entryAt(weaponButtons, selected, "weaponButtons");
    currentButtonAnimator = hud::animatorOn(*currentButton);
    currentButtonAnimator->play("WS Fade-out");
    nextButtonAnimator = hud::animatorOn(*nextButton);
    nextButtonAnimator->play("WS Fade-in");
    currentButtonIndex = selected;
    weaponPanelAnimator->play("WS Fade-in");
}

// --- KillNotification -------------------------------------------------------------------------

void KillNotification::onUpdate() {
    if (!world().input().keyDown(kKeyK)) return;
    // Texts are written before the copy is made, so a template that holds them passes them to the
    // new entry.
    SetNotification();
    SendNotification();
}

void KillNotification::SetNotification() {
    if (isTop) return;
    enemyNickText->setText(enemyNickname);
    usedWeaponText->setText(usedWeapon);
}

void KillNotification::SendNotification() { addFeedEntry(world(), notificationObject, objectParent); }

// --- TakeItem ---------------------------------------------------------------------------------

void TakeItem::onUpdate() {
    if (!world().input().keyDown(kKeyF)) return;
    SetItem();
    SendItem();
}

void TakeItem::SetItem() {
    iconObject->setSprite(icon);
    textObject->setText(itemText);
}

void TakeItem::SendItem() { addFeedEntry(world(), itemObject, objectParent); }

// --- TriggerUI --------------------------------------------------------------------------------

void TriggerUI::volumeEntered(SceneObject& other) {
    if (!onTriggerExit) reveal(other);
}

void TriggerUI::volumeLeft(SceneObject& other) {
    if (onTriggerExit) reveal(other);
}

// Nothing in this class hides the object again, so the opposite event does not undo a reveal.
void TriggerUI::reveal(const SceneObject& other) {
    if (onlyShowWithTag && other.tag() != objectTag) return;
    setActiveObj->setActive(true);
}

}  // namespace kelo

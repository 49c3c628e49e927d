#pragma once
// Inventory, crafting, weapon selection and the kill and pick-up feeds of the HUD.

#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/ui.h"

namespace kelo {

// An inventory slot button that expands while the pointer is over it.
class InventoryButtonHandler final : public Component {
    KELO_COMPONENT(InventoryButtonHandler)
public:
    Ref<Animator> objectAnimator;  // scene
    bool isOpen = false;

    // Minimises the button.
    void TriggerExit();

protected:
    // Entering toggles: an expanded button minimises.
    void onPointerEnter(const PointerEvent& e) override;
    void onPointerExit(const PointerEvent& e) override;
};

// An inventory panel that the right mouse button toggles between expanded and minimised.
class InventoryButtonRightClick final : public Component {
    KELO_COMPONENT(InventoryButtonRightClick)
public:
    Ref<Animator> panelAnimator;  // scene
    bool isOpen = false;

    // Minimises the panel.
    void TriggerExit();

protected:
    // Click and up each toggle once, for the right button only.
    void onPointerClick(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerExit(const PointerEvent& e) override;

private:
    void toggleOnRightButton(const PointerEvent& e);
};

// Hover feedback for a crafting-bar tab; a tab in its open state keeps its look.
class CraftTopButton final : public Component {
    KELO_COMPONENT(CraftTopButton)
public:
    Ref<Animator> buttonAnimator;  // scene

    void HoverButton();
    void NormalizeButton();
};

// The weapon selector: the main-row keys 1 to 4 select one of four weapon buttons.
class WeaponSelectionAnim final : public Component {
    KELO_COMPONENT(WeaponSelectionAnim)
public:
    Ref<Animator> weaponPanelAnimator;          // scene
    std::vector<Ref<SceneObject>> weaponButtons;  // scene; each has an animator
    Ref<SceneObject> currentButton, nextButton;
    int currentButtonIndex = 0;  // scene; set by every selection
    int nextButtonIndex = 0;
    Ref<Animator> currentButtonAnimator, nextButtonAnimator;

protected:
    void onStart() override;
    void onUpdate() override;
};

// The kill feed: each notification adds an entry naming the enemy and the weapon.
class KillNotification final : public Component {
    KELO_COMPONENT(KillNotification)
public:
    Ref<Transform> objectParent;        // scene: the feed's container
    Ref<SceneObject> notificationObject;  // scene: template of one entry
    std::string enemyNickname;
    std::string usedWeapon;
    Ref<Text> enemyNickText;   // scene
    Ref<Text> usedWeaponText;  // scene
    bool isTop = false;        // scene: leave the texts as they are

    void SetNotification();
    void SendNotification();

protected:
    void onUpdate() override;
};

// The pick-up feed: each pickup adds an entry with the item's icon and text.
class TakeItem final : public Component {
    KELO_COMPONENT(TakeItem)
public:
    Ref<Transform> objectParent;  // scene
    Ref<SceneObject> itemObject;  // scene: template of one entry
    SpriteRef icon;
    Ref<Image> iconObject;  // scene
    std::string itemText;
    Ref<Text> textObject;  // scene

    void SetItem();
    void SendItem();

protected:
    void onUpdate() override;
};

namespace hud {
// Passes trigger-volume events on under other names, for a component whose field is called
// onTriggerExit.
class TriggerVolumeHandler : public Component {
protected:
    virtual void volumeEntered(SceneObject& other) = 0;
    virtual void volumeLeft(SceneObject& other) = 0;

private:
    void onTriggerEnter(SceneObject& other) final { volumeEntered(other); }
    void onTriggerExit(SceneObject& other) final { volumeLeft(other); }
};
}  // namespace hud

// Reveals a UI object when something enters, or leaves, this object's trigger volume.
class TriggerUI final : public hud::TriggerVolumeHandler {
    KELO_COMPONENT(TriggerUI)
public:
    bool onTriggerExit = false;    // react to leaving instead of entering
    bool onlyShowWithTag = false;  // react only to objects tagged objectTag
    std::string objectTag;
    Ref<SceneObject> setActiveObj;  // scene: the object to reveal

protected:
    void volumeEntered(SceneObject& other) override;
    void volumeLeft(SceneObject& other) override;

private:
    void reveal(const SceneObject& other);
};

}  // namespace kelo

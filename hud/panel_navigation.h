#pragma once
// Panel navigation of the HUD: page cross-fades, tabbed panels, the side menu, the pie menu and
// a key-toggled demo panel. The visible work is done by canvas-group fades (PanelAnim) and by
// the animator states the scene's controllers hold.

#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/ui.h"

namespace kelo {

// Switches between the pages of a page set: the old page fades out and is hidden, then the new
// page fades in while growing from 90 % to full size. Every page carries a canvas group.
class PanelAnim final : public Component {
    KELO_COMPONENT(PanelAnim)
public:
    std::vector<Ref<SceneObject>> panels;  // the pages, by page index (scene)
    int currentPanelIndex = 0;             // the page shown (scene; updated by page changes)
    Ref<SceneObject> currentPanel;         // the page shown (scene; updated by page changes)
    Ref<CanvasGroup> canvasGroup;          // the group being faded during a change
    bool fadeOut = false;
    bool fadeIn = false;
    float fadeFactor = 8;    // alpha change per second
    float growRate = 0.5f;   // scale change per second on each axis

    // Requests page `newPage`; the page already shown is ignored.
    void newPanel(int newPage);
    // The page-change sequence, resumed once per frame.
    Routine ChangePage(int newPage);

protected:
    void onUpdate() override;
};

// Switches between panels and their tab buttons through animator states.
class PanelHandler final : public Component {
    KELO_COMPONENT(PanelHandler)
public:
    std::vector<Ref<SceneObject>> panels;   // scene; each has an animator
    std::vector<Ref<SceneObject>> buttons;  // scene; tab i belongs to panel i, each has an animator
    std::string panelFadeIn = "Panel Open";
    std::string panelFadeOut = "Panel Close";
    std::string buttonFadeIn = "TP Open";
    std::string buttonFadeOut = "TP Close";
    Ref<SceneObject> currentPanel, nextPanel, currentButton, nextButton;
    int currentPanelIndex = 0;    // the open panel (scene)
    int currentButtonlIndex = 0;  // the active tab; always starts at 0
    Ref<Animator> currentPanelAnimator, nextPanelAnimator, currentButtonAnimator, nextButtonAnimator;

    // Switches to panel and tab `newPanel`; the open panel's index is ignored.
    void PanelAnim(int newPanel);

protected:
    void onStart() override;
};

// Opens and closes a side menu through the states "Side Menu Opening" and "Side Menu Closing".
class SideMenu final : public Component {
    KELO_COMPONENT(SideMenu)
public:
    Ref<Animator> sideMenuAnimator;  // scene
    std::string menuOpening = "Side Menu Opening";
    std::string menuClosing = "Side Menu Closing";
    bool isOpen = false;  // scene: whether the menu starts open; then tracks the state

    void OpenClose();

protected:
    void onStart() override;
};

// Shows a pie menu while a touch-input key is held.
class PieMenuAnim final : public Component {
    KELO_COMPONENT(PieMenuAnim)
public:
    Ref<Animator> panelAnimator;  // scene
    std::string fadeInAnim;       // scene: the show state
    std::string fadeOutAnim;      // scene: the hide state
    std::string shortcutKey;      // scene: the touch-input key name
    bool isOn = false;

    void AnimatePanel();

protected:
    void onUpdate() override;
};

// Toggles a panel each time a touch-input key goes down.
class DemoAnimManager final : public Component {
    KELO_COMPONENT(DemoAnimManager)
public:
    Ref<Animator> panelAnimator;  // scene
    std::string fadeInAnim;       // scene
    std::string fadeOutAnim;      // scene
    std::string shortcutKey;      // scene
    bool isOn = false;            // the panel counts as hidden at start

    void AnimatePanel();

protected:
    void onUpdate() override;
};

}  // namespace kelo

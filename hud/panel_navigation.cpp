#include "hud/panel_navigation.h"

#include "hud/lookups.h"
#include "hud/toggle.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo {

using hud::animatorOn;
using hud::canvasGroupOn;

using hud::toggleState;

// --- PanelAnim --------------------------------------------------------------------------------

void PanelAnim::onUpdate() {
    const float dt = world().deltaTime();
    if (fadeOut) canvasGroup->setAlpha(canvasGroup->alpha() - fadeFactor * dt);
    if (fadeIn) {
        canvasGroup->setAlpha(canvasGroup->alpha() + fadeFactor * dt);
        Transform& t = currentPanel->transform();
        t.setLocalScale(t.localScale() + Vector3::one() * (growRate * dt));
    }
}

void PanelAnim::newPanel(int newPage) {
    if (newPage != currentPanelIndex) startRoutine(ChangePage(newPage));
}

Routine PanelAnim::ChangePage(int newPage) {
    canvasGroup = canvasGroupOn(*currentPanel);
    canvasGroup->setAlpha(1);
    fadeOut = true;
    fadeIn = false;

    while (canvasGroup->alpha() > 0) co_await nextFrame();

    currentPanel->setActive(false);
    fadeOut = false;
    fadeIn = true;
    currentPanelIndex = newPage;
    currentPanel = entryAt(panels, newPage, "panels");
    currentPanel->setActive(true);
    canvasGroup = canvasGroupOn(*currentPanel);
    canvasGroup->setAlpha(0);
    currentPanel->transform().setLocalScale(Vector3::one() * 0.9f);

    while (canvasGroup->alpha() < 1 || currentPanel->transform().localScale().x < 1) co_await nextFrame();

    canvasGroup->setAlpha(1);
    currentPanel->transform().setLocalScale(Vector3::one());
    fadeIn = false;
    co_await nextFrame();
}

// --- PanelHandler -----------------------------------------------------------------------------

void PanelHandler::onStart() {
    currentButton = entryAt(buttons, currentButtonlIndex, "buttons");
    currentButtonAnimator = animatorOn(*currentButton);
    currentButtonAnimator->play(buttonFadeIn);
}

void PanelHandler::PanelAnim(int newPanel) {
    if (newPanel == currentPanelIndex) return;

    currentPanel = entryAt(panels, currentPanelIndex, "panels");
    currentPanelIndex = newPanel;
    nextPanel = entryAt(panels, newPanel, "panels");
    currentPanelAnimator = animatorOn(*currentPanel);
    nextPanelAnimator = animatorOn(*nextPanel);
    currentPanelAnimator->play(panelFadeOut);
    nextPanelAnimator->play(panelFadeIn);

    currentButton = entryAt(buttons, currentButtonlIndex, "buttons");
    currentButtonlIndex = newPanel;
    nextButton = entryAt(buttons, newPanel, "buttons");
    currentButtonAnimator = animatorOn(*currentButton);
    nextButtonAnimator = animatorOn(*nextButton);
    currentButtonAnimator->play(buttonFadeOut);
    nextButtonAnimator->play(buttonFadeIn);
}

// --- SideMenu ---------------------------------------------------------------------------------

void SideMenu::onStart() {
    if (isOpen)
        sideMenuAnimator->play(menuOpening);
    else
        Log::info("Side Menu Closed");
}

void SideMenu::OpenClose() { toggleState(*sideMenuAnimator, isOpen, menuOpening, menuClosing); }

// --- PieMenuAnim ------------------------------------------------------------------------------

void PieMenuAnim::onUpdate() {
    if (world().input().key(shortcutKey))
        panelAnimator->play(fadeInAnim);
    else
        panelAnimator->play(fadeOutAnim);
    isOn = false;
}

void PieMenuAnim::AnimatePanel() { toggleState(*panelAnimator, isOn, fadeInAnim, fadeOutAnim); }

// --- DemoAnimManager --------------------------------------------------------------------------

void DemoAnimManager::onUpdate() {
    if (world().input().keyDown(shortcutKey)) AnimatePanel();
}

void DemoAnimManager::AnimatePanel() { toggleState(*panelAnimator, isOn, fadeInAnim, fadeOutAnim); }

}  // namespace kelo

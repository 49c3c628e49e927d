/*
 * Switches HUD panels, either by fading them directly or by playing animator states. In PanelAnim
 * the work is split: the ChangePage routine sets the fade flags and waits, while onUpdate moves
 * alpha and scale by frame time until the routine sees its limits reached, so the two must be
 * changed together. The other components play named states and keep an index or a flag beside them
 * to know what to play next.
 */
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
    // At fadeFactor 8 a full fade takes 1 / 8 = 0.125 s.
    if (fadeOut) canvasGroup->setAlpha(canvasGroup->alpha() - fadeFactor * dt);
    if (fadeIn) {
        canvasGroup->setAlpha(canvasGroup->alpha() + fadeFactor * dt);
        Transform& t = currentPanel->transform();
        // Growing from 0.9 to 1 at growRate 0.5 takes 0.2 s, so with the default values the scale,
        // not the alpha, decides when the page change ends.
        t.setLocalScale(t.localScale() + Vector3::one() * (growRate * dt));
    }
}

void PanelAnim::newPanel(int newPage) {
    if (newPage != currentPanelIndex) startRoutine(ChangePage(newPage));
}

Routine PanelAnim::ChangePage(int newPage) {
    // The new page is checked before anything changes, so a bad index leaves the shown page
    // shown and the handler idle.
    canvasGroupOn(*entryAt(panels, newPage, "panels"));
    canvasGroup = canvasGroupOn(*currentPanel);
    canvasGroup->setAlpha(1);
    fadeOut = true;
    // With both flags set the two alpha steps in onUpdate would cancel out, and the wait below
    // might not end.
    fadeIn = false;

    while (canvasGroup->alpha() > 0) co_await nextFrame();

    // Checked again: the list may have changed while the old page faded out. The old page
    // then comes back as it was.
    SceneObject* next = nullptr;
    CanvasGroup* nextGroup = nullptr;
    try {
        next = &*entryAt(panels, newPage, "panels");
        nextGroup = &canvasGroupOn(*next);
    } catch (const ConfigurationError&) {
        // The flag has to be cleared as well as the alpha restored, or onUpdate would fade the old
        // page out again.
        fadeOut = false;
        canvasGroup->setAlpha(1);
        throw;
    }
    currentPanel->setActive(false);
    fadeOut = false;
    fadeIn = true;
    currentPanelIndex = newPage;
    currentPanel = next;
    currentPanel->setActive(true);
    canvasGroup = nextGroup;
    // Alpha and scale are set in the same resume as the activation, with no frame wait between, so
    // the page does not flash up at full size first.
    canvasGroup->setAlpha(0);
    currentPanel->transform().setLocalScale(Vector3::one() * 0.9f);

    while (canvasGroup->alpha() < 1 || currentPanel->transform().localScale().x < 1) co_await nextFrame();

    // Frame steps rarely land exactly on 1: steps of 0.015 take the scale from 0.9 to 1.005. Both
    // values are therefore set to their exact end.
    canvasGroup->setAlpha(1);
    currentPanel->transform().setLocalScale(Vector3::one());
    fadeIn = false;
    co_await nextFrame();
}

// --- PanelHandler -----------------------------------------------------------------------------

void PanelHandler::onStart() {
    currentButton = entryAt(buttons, currentButtonlIndex, "buttons");
    currentButtonAnimator = animatorOn(*currentButton);
    // Only the tab is animated at start; no state is played on the open panel.
    currentButtonAnimator->play(buttonFadeIn);
}

void PanelHandler::PanelAnim(int newPanel) {
    if (newPanel == currentPanelIndex) return;

    // Every panel, button and animator is found before anything is stored, so a bad index or a
    // missing animator leaves the handler as it was.
    SceneObject& fromPanel = *entryAt(panels, currentPanelIndex, "panels");
    SceneObject& toPanel = *entryAt(panels, newPanel, "panels");
    Animator& fromPanelAnimator = animatorOn(fromPanel);
    Animator& toPanelAnimator = animatorOn(toPanel);
    SceneObject& fromButton = *entryAt(buttons, currentButtonlIndex, "buttons");
    SceneObject& toButton = *entryAt(buttons, newPanel, "buttons");
    Animator& fromButtonAnimator = animatorOn(fromButton);
    Animator& toButtonAnimator = animatorOn(toButton);

    // After a switch the "current" references hold what was left and the "next" ones what is now
    // open, while both indices already hold the new number. Going from 0 to 2 leaves currentPanel
    // at panel 0, nextPanel at panel 2 and currentPanelIndex at 2.
    currentPanel = fromPanel;
    currentPanelIndex = newPanel;
    nextPanel = toPanel;
    currentPanelAnimator = fromPanelAnimator;
    nextPanelAnimator = toPanelAnimator;
    currentPanelAnimator->play(panelFadeOut);
    nextPanelAnimator->play(panelFadeIn);

    currentButton = fromButton;
    currentButtonlIndex = newPanel;
    nextButton = toButton;
    currentButtonAnimator = fromButtonAnimator;
    nextButtonAnimator = toButtonAnimator;
    currentButtonAnimator->play(buttonFadeOut);
    nextButtonAnimator->play(buttonFadeIn);
}

// --- SideMenu ---------------------------------------------------------------------------------

void SideMenu::onStart() {
    // A menu that starts closed gets no play call, so its animator stays in its own default state.
    if (isOpen)
        sideMenuAnimator->play(menuOpening);
    else
        Log::info("Side Menu Closed");
}

void SideMenu::OpenClose() { toggleState(*sideMenuAnimator, isOpen, menuOpening, menuClosing); }

// --- PieMenuAnim ------------------------------------------------------------------------------

void PieMenuAnim::onUpdate() {
    // Tests whether the key is held and plays a state on every update, so the key overrides
    // whatever AnimatePanel last played.
    if (world().input().key(shortcutKey))
        panelAnimator->play(fadeInAnim);
    else
        panelAnimator->play(fadeOutAnim);
    isOn = false;
}

void PieMenuAnim::AnimatePanel() { toggleState(*panelAnimator, isOn, fadeInAnim, fadeOutAnim); }

// --- DemoAnimManager --------------------------------------------------------------------------

void DemoAnimManager::onUpdate() {
    // Reacts to the press, not the hold, so isOn keeps its value between presses.
    if (world().input().keyDown(shortcutKey)) AnimatePanel();
}

void DemoAnimManager::AnimatePanel() { toggleState(*panelAnimator, isOn, fadeInAnim, fadeOutAnim); }

}  // namespace kelo

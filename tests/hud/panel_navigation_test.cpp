/*
 * Runs the menu-switching components in a simulated world, stepping it frame by frame and checking
 * alpha, scale, flags and played animation states in between. A page change is a routine: newPanel
 * starts it, and the following steps move it through fade-out, switch and fade-in. The
 * animator-based components are observed through played(), which returns the states requested
 * since the last reading and empties that record, so an earlier read decides what a later one
 * sees. Start-up settings are assigned before the first step, because that step runs the
 * components' start.
 */
#include "hud/panel_navigation.h"

#include "platform/headless/recorded_log.h"
#include "platform/headless/scripted_input.h"
#include "tests/hud/hud_fixture.h"

namespace kelo::test {
namespace {

// Three pages; frames of 1/32 s so that every fade step is exact: the fade-out loses 0.25 alpha
// a frame, the fade-in gains 0.25 alpha and 1/64 of scale a frame.
class PanelAnimTest : public HudTest {
protected:
    static constexpr float kFrame = 1.0f / 32;

    // Page 0 starts as the active one, with currentPanel pointing to it, and the two others are
    // inactive. The closing frame lets the new objects start before a test makes its first
    // request.
    void SetUp() override {
        HudTest::SetUp();
        auto& set = world.createObject<RectTransform>("Pages");
        pager = &set.addComponent<PanelAnim>();
        for (int i = 0; i < 3; ++i) {
            auto& page = world.createObject<RectTransform>("Page " + std::to_string(i));
            groups.push_back(&page.addComponent<CanvasGroup>());
            page.setActive(i == 0);
            pager->panels.push_back(page);
        }
        pager->currentPanel = pager->panels[0];
        world.step(kFrame);
    }
    // Looks the page up in the pager's own list, so an index is valid only while its entry is
    // there; the test that shortens the list afterwards asks for page 0 alone.
    SceneObject& page(int i) { return *pager->panels[size_t(i)]; }

    PanelAnim* pager = nullptr;
    // Kept in page order beside the list, so an alpha can be read by page number even when
    // pager->panels changes.
    std::vector<CanvasGroup*> groups;
};

// Follows one whole change from page 0 to page 1. Frames 1 to 3 leave alpha at 0.75, 0.5 and 0.25,
// frame 4 switches, frames 5 to 11 grow the new page, and frame 12 lets the routine finish.
TEST_F(PanelAnimTest, PageChangeFadesOutSwitchesAndGrowsIn) {
    pager->newPanel(1);
    // The routine runs at once up to its first wait.
    EXPECT_TRUE(pager->fadeOut);
    EXPECT_EQ(groups[0]->alpha(), 1.0f);

    for (int frame = 1; frame <= 3; ++frame) {
        world.step(kFrame);
        EXPECT_EQ(groups[0]->alpha(), 1.0f - 0.25f * float(frame));
        EXPECT_TRUE(page(0).activeSelf());
    }
    world.step(kFrame);  // alpha reaches 0: the switch follows in the same frame
    EXPECT_FALSE(page(0).activeSelf());
    EXPECT_TRUE(page(1).activeSelf());
    EXPECT_EQ(pager->currentPanelIndex, 1);
    EXPECT_EQ(pager->currentPanel, pager->panels[1]);
    EXPECT_TRUE(pager->fadeIn);
    EXPECT_FALSE(pager->fadeOut);
    // The new page starts transparent and at nine tenths of its size; its first gain comes in the
    // next frame, not in the frame of the switch.
    EXPECT_EQ(groups[1]->alpha(), 0.0f);
    EXPECT_EQ(page(1).transform().localScale(), Vector3::one() * 0.9f);

    // Alpha is full after 4 frames, but the scale needs 7 frames of 1/64 to pass 1 from 0.9.
    for (int frame = 1; frame <= 6; ++frame) {
        world.step(kFrame);
        EXPECT_TRUE(pager->fadeIn) << frame;
    }
    // Six gains of 0.25 would make 1.5, so alpha is held at 1, while the scale stands at 0.9 +
    // 6/64 = 0.99375 and keeps fadeIn set.
    EXPECT_EQ(groups[1]->alpha(), 1.0f);
    EXPECT_LT(page(1).transform().localScale().x, 1.0f);
    world.step(kFrame);
    EXPECT_FALSE(pager->fadeIn);
    // The seventh step gives 0.9 + 7/64 = 1.009375, so the exact comparison with one shows that
    // the overshoot is cut back.
    EXPECT_EQ(page(1).transform().localScale(), Vector3::one());
    EXPECT_TRUE(pager->hasRoutines());  // one more frame of waiting
    world.step(kFrame);
    EXPECT_FALSE(pager->hasRoutines());
}

// The index equals currentPanelIndex, so the request ends without starting a routine or setting a
// flag.
TEST_F(PanelAnimTest, RequestForTheShownPageDoesNothing) {
    pager->newPanel(0);
    EXPECT_FALSE(pager->hasRoutines());
    EXPECT_FALSE(pager->fadeOut);
}

// currentPanelIndex changes at the switch, not at the request, so during the fade-out a request is
// still compared with the old page. The second one starts over from full alpha at once, with no
// frame in between: 0.5 jumps back to 1.
TEST_F(PanelAnimTest, SecondRequestDuringFadeOutRestartsTheFade) {
    pager->newPanel(1);
    world.step(kFrame);
    world.step(kFrame);
    EXPECT_EQ(groups[0]->alpha(), 0.5f);
    pager->newPanel(2);  // still on page 0, so not refused
    EXPECT_EQ(groups[0]->alpha(), 1.0f);
}

// The fade advances by scaled time. One frame brings alpha to 0.75, and with a time scale of 0 the
// ten frames after it take nothing away, so the change waits half done.
TEST_F(PanelAnimTest, PausedGameHoldsThePageChange) {
    pager->newPanel(1);
    world.step(kFrame);
    world.setTimeScale(0);
    for (int i = 0; i < 10; ++i) world.step(kFrame);
    EXPECT_EQ(groups[0]->alpha(), 0.75f);
    EXPECT_TRUE(pager->fadeOut);
}

// The fade-in ends when the scale has passed 1, not when alpha is full. Without growth that never
// happens: 40 frames are far more than the 4 of fade-out and the 4 of alpha gain, yet fadeIn stays
// set.
TEST_F(PanelAnimTest, WithoutGrowthThePageStaysFadingInAtNinetyPercent) {
    pager->growRate = 0;
    pager->newPanel(1);
    for (int i = 0; i < 40; ++i) world.step(kFrame);
    EXPECT_TRUE(pager->fadeIn);
    EXPECT_EQ(groups[1]->alpha(), 1.0f);
    EXPECT_EQ(page(1).transform().localScale().x, 0.9f);
}

TEST_F(PanelAnimTest, PageWithoutCanvasGroupEndsTheChangeWithAnError) {
    auto& bare = world.createObject<RectTransform>("Bare page");
    // Replaces the shown page but not currentPanelIndex, which stays 0, so the request for page 1
    // is accepted and gets as far as needing the CanvasGroup.
    pager->currentPanel = bare;
    pager->newPanel(1);
    // No step is needed: the first part of the routine runs inside newPanel, and its failure is
    // logged there rather than thrown to the caller.
    EXPECT_TRUE(loggedError());
    EXPECT_FALSE(pager->hasRoutines());
}

TEST_F(PanelAnimTest, PageOutsideTheListIsRefusedAndTheShownPageStays) {
    for (int bad : {5, -1}) {
        SCOPED_TRACE(bad);
        // Cleared for each index, so that the error expected below must come from this request and
        // not from the one before.
        RecordedLog::clear();
        pager->newPanel(bad);
        // Eight frames are twice the length of a fade-out, so the values checked are those the
        // pager settles on, not a moment before a switch.
        for (int i = 0; i < 8; ++i) world.step(kFrame);
        EXPECT_TRUE(loggedError());
        EXPECT_FALSE(pager->hasRoutines());
        EXPECT_TRUE(page(0).activeSelf());
        EXPECT_EQ(groups[0]->alpha(), 1.0f);
        EXPECT_FALSE(pager->fadeOut);
        EXPECT_FALSE(pager->fadeIn);
        EXPECT_EQ(page(0).transform().localScale(), Vector3::one());
        EXPECT_EQ(pager->currentPanelIndex, 0);
    }
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Index -1 is outside panels (3 entries)."));

    pager->newPanel(2);  // a valid request still works
    // A full change takes 12 frames, 4 to fade out, 7 to grow and 1 to finish, so 16 are enough.
    for (int i = 0; i < 16; ++i) world.step(kFrame);
    EXPECT_EQ(pager->currentPanelIndex, 2);
    EXPECT_TRUE(page(2).activeSelf());
    EXPECT_FALSE(page(0).activeSelf());
}

// The index was valid when the request was accepted, so it has to be checked again at the switch,
// against the list as it is then; the message therefore names 2 entries, not 3. By that time page
// 0 has faded out, and its alpha is put back to 1 so that the screen is not left with an invisible
// page.
TEST_F(PanelAnimTest, PageRemovedDuringTheFadeOutBringsTheOldPageBack) {
    pager->newPanel(2);
    world.step(kFrame);
    pager->panels.pop_back();
    // One frame has passed already, so the switch would fall on the third of these four.
    for (int i = 0; i < 4; ++i) world.step(kFrame);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Index 2 is outside panels (2 entries)."));
    EXPECT_TRUE(page(0).activeSelf());
    EXPECT_EQ(groups[0]->alpha(), 1.0f);
    EXPECT_FALSE(pager->fadeOut);
    EXPECT_FALSE(pager->hasRoutines());
}

// --- PanelHandler ---------------------------------------------------------------------------

class PanelHandlerTest : public HudTest {
protected:
    // Panels and tabs are separate animated objects paired by index. The vectors of animators keep
    // the same order as the handler's lists, so a test can ask what panel or tab i has played.
    void SetUp() override {
        HudTest::SetUp();
        handler = &world.createObject("Tabs").addComponent<PanelHandler>();
        for (int i = 0; i < 3; ++i) {
            panelAnimators.push_back(&animated("Panel " + std::to_string(i), {"Panel Close", "Panel Open"}));
            buttonAnimators.push_back(&animated("Tab " + std::to_string(i), {"TP Close", "TP Open"}));
            handler->panels.push_back(panelAnimators.back()->sceneObject());
            handler->buttons.push_back(buttonAnimators.back()->sceneObject());
        }
    }
    PanelHandler* handler = nullptr;
    std::vector<Animator*> panelAnimators, buttonAnimators;
};

// The handler keeps separate indices for panel and tab. Start plays tab 0 and no panel at all, so
// a configured panel 2 leaves the two apart until the first switch sets both to 1.
TEST_F(PanelHandlerTest, StartOpensTheFirstTabWhateverPanelIsConfigured) {
    handler->currentPanelIndex = 2;
    world.step(0.1f);
    EXPECT_EQ(played(*buttonAnimators[0]), Names{"TP Open"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(played(*panelAnimators[size_t(i)]).empty());

    handler->PanelAnim(1);  // closes panel 2 but tab 0
    EXPECT_EQ(played(*panelAnimators[2]), Names{"Panel Close"});
    EXPECT_EQ(played(*panelAnimators[1]), Names{"Panel Open"});
    EXPECT_EQ(played(*buttonAnimators[0]), Names{"TP Close"});
    EXPECT_EQ(played(*buttonAnimators[1]), Names{"TP Open"});
    EXPECT_EQ(handler->currentPanelIndex, 1);
    EXPECT_EQ(handler->currentButtonlIndex, 1);
}

TEST_F(PanelHandlerTest, SwitchToTheOpenPanelDoesNothing) {
    world.step(0.1f);
    // Empties the record of the TP Open played at start, so that the checks below see what the
    // switch itself plays.
    played(*buttonAnimators[0]);
    handler->PanelAnim(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(played(*panelAnimators[size_t(i)]).empty());
        EXPECT_TRUE(played(*buttonAnimators[size_t(i)]).empty());
    }
}

// A refused switch must have no partial effect: the target is checked before an animation is
// played, and the exception leaves the indices, currentButton and nextPanel as they were.
// Otherwise one panel could close without another opening.
TEST_F(PanelHandlerTest, BadSwitchLeavesTheHandlerAsItWas) {
    world.step(0.1f);
    played(*buttonAnimators[0]);
    struct Case {
        const char* name;
        int index;
        bool plainPanel;  // panel 1 without an animator
    };
    const Case cases[] = {{"past the end", 3, false}, {"negative", -2, false}, {"panel without animator", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third case swaps panel 1 for an object without an animator; the original goes back
        // at the end of the turn, so the list is whole again for the switch after the loop.
        const Ref<SceneObject> keptPanel = handler->panels[1];
        if (c.plainPanel) handler->panels[1] = world.createObject("Plain panel");
        // Here the error reaches the caller as an exception, whereas the pager's newPanel logs it
        // and returns.
        EXPECT_THROW(handler->PanelAnim(c.index), ConfigurationError);
        EXPECT_EQ(handler->currentPanelIndex, 0);
        EXPECT_EQ(handler->currentButtonlIndex, 0);
        EXPECT_EQ(handler->currentButton, handler->buttons[0]);
        EXPECT_FALSE(handler->nextPanel);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(played(*panelAnimators[size_t(i)]).empty());
            EXPECT_TRUE(played(*buttonAnimators[size_t(i)]).empty());
        }
        handler->panels[1] = keptPanel;
    }

    handler->PanelAnim(2);  // later switches still work
    EXPECT_EQ(played(*panelAnimators[0]), Names{"Panel Close"});
    EXPECT_EQ(played(*panelAnimators[2]), Names{"Panel Open"});
    EXPECT_EQ(played(*buttonAnimators[0]), Names{"TP Close"});
    EXPECT_EQ(played(*buttonAnimators[2]), Names{"TP Open"});
    EXPECT_EQ(handler->currentPanelIndex, 2);
}

// --- SideMenu, PieMenuAnim, DemoAnimManager -------------------------------------------------

TEST_F(HudTest, SideMenuClosedAtStartOnlyLogs) {
    auto& animator = animated("Side", {"Side Menu Closing", "Side Menu Opening"});
    auto& menu = animator.sceneObject().addComponent<SideMenu>();
    menu.sideMenuAnimator = animator;
    world.step(0.1f);
    EXPECT_TRUE(played(animator).empty());
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Info, "Side Menu Closed"));

    // OpenClose flips isOpen and plays the matching state at once, so two calls without a frame
    // between them give both names in order and end closed.
    menu.OpenClose();
    menu.OpenClose();
    EXPECT_EQ(played(animator), (Names{"Side Menu Opening", "Side Menu Closing"}));
    EXPECT_FALSE(menu.isOpen);
}

TEST_F(HudTest, SideMenuOpenAtStartPlaysOpening) {
    auto& animator = animated("Side", {"Side Menu Closing", "Side Menu Opening"});
    auto& menu = animator.sceneObject().addComponent<SideMenu>();
    menu.sideMenuAnimator = animator;
    // Set before the first frame, because start reads isOpen to choose between playing the opening
    // state and only logging.
    menu.isOpen = true;
    world.step(0.1f);
    EXPECT_EQ(played(animator), Names{"Side Menu Opening"});
    EXPECT_FALSE(RecordedLog::contains(LogLevel::Info, "Side Menu Closed"));
}

// The key's state decides in each frame, with no toggle: holding shows, and the first frame after
// release hides. Two frames of 0.1 s with the key down give the state time of 0.2.
TEST_F(HudTest, PieMenuShowsWhileTheKeyIsHeld) {
    auto& animator = animated("Pie", {"Pie Hide", "Pie Show"});
    auto& pie = animator.sceneObject().addComponent<PieMenuAnim>();
    pie.panelAnimator = animator;
    pie.fadeInAnim = "Pie Show";
    pie.fadeOutAnim = "Pie Hide";
    pie.shortcutKey = "Pie";
    world.step(0.1f);
    ScriptedInput(world).setKey("Pie", true);
    world.step(0.1f);
    world.step(0.1f);
    EXPECT_EQ(animator.currentState(0), "Pie Show");
    // Requested every frame, the state continues rather than restarting.
    EXPECT_FLOAT_EQ(animator.stateTime(0), 0.2f);
    ScriptedInput(world).setKey("Pie", false);
    world.step(0.1f);
    EXPECT_EQ(animator.currentState(0), "Pie Hide");
}

// AnimatePanel flips isOn and plays at once, but the next frame, with the key up, sets isOn back
// to false and asks for the hide state. The following call therefore finds false again and shows,
// where a plain toggle would hide.
TEST_F(HudTest, PieMenuAnimatePanelAlwaysShowsBecauseTheFrameClearsTheFlag) {
    auto& animator = animated("Pie", {"Pie Hide", "Pie Show"});
    auto& pie = animator.sceneObject().addComponent<PieMenuAnim>();
    pie.panelAnimator = animator;
    pie.fadeInAnim = "Pie Show";
    pie.fadeOutAnim = "Pie Hide";
    pie.shortcutKey = "Pie";
    world.step(0.1f);
    for (int i = 0; i < 2; ++i) {
        // Drops the hide requests of the frames before, leaving just what AnimatePanel asks for.
        played(animator);
        pie.AnimatePanel();
        EXPECT_EQ(played(animator), Names{"Pie Show"});
        world.step(0.1f);
        EXPECT_FALSE(pie.isOn);
        EXPECT_EQ(animator.currentState(0), "Pie Hide");
    }
}

// The key acts on the press and shares its open state with AnimatePanel. The hold gives Shown, the
// tap gives Hidden, and the direct call therefore gives Shown again.
TEST_F(HudTest, DemoPanelTogglesOnEachKeyPress) {
    auto& animator = animated("Demo", {"Hidden", "Shown"});
    auto& demo = animator.sceneObject().addComponent<DemoAnimManager>();
    demo.panelAnimator = animator;
    demo.fadeInAnim = "Shown";
    demo.fadeOutAnim = "Hidden";
    demo.shortcutKey = "Toggle";
    world.step(0.1f);
    ScriptedInput(world).setKey("Toggle", true);  // held for several frames: one press
    world.step(0.1f);
    world.step(0.1f);
    ScriptedInput(world).setKey("Toggle", false);
    world.step(0.1f);
    ScriptedInput(world).tapKey("Toggle");
    world.step(0.1f);
    EXPECT_EQ(played(animator), (Names{"Shown", "Hidden"}));
    demo.AnimatePanel();
    EXPECT_EQ(played(animator), Names{"Shown"});
}

}  // namespace
}  // namespace kelo::test

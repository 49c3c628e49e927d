/*
 * Drives the inventory HUD components in a small world and checks what they leave behind:
 * requested animator states, open flags, copied feed entries and revealed objects. Input comes by
 * three paths: pointer events through the event system, scripted key taps that take effect in the
 * next world step, and direct calls that need no frame. Reading the recorded plays also clears
 * them, so an expectation covers what was requested since the last read. The weapon and feed
 * fixtures take no step in SetUp, which lets a test change the configuration before the components
 * start.
 */
#include "hud/inventory.h"

#include "platform/headless/recorded_log.h"
#include "platform/headless/scripted_input.h"
#include "platform/physics.h"
#include "tests/hud/hud_fixture.h"

namespace kelo::test {
namespace {

constexpr int kLeft = 0, kRight = 1, kMiddle = 2;

PointerEvent withButton(int button) {
    PointerEvent e;
    e.button = button;
    return e;
}

// Enter flips isOpen, exit closes whatever the flag says. Traced: closed, enter plays Expand; a
// second enter plays Minimize; leaving then plays Minimize again although the button is already
// closed.
TEST_F(HudTest, InventoryButtonEnterTogglesAndExitAlwaysMinimises) {
    auto& animator = animated("Slot", {"IB Minimize", "IB Expand"});
    auto& button = animator.sceneObject().addComponent<InventoryButtonHandler>();
    button.objectAnimator = animator;
    auto& elsewhere = world.createObject<RectTransform>("Elsewhere");
    world.step(0.1f);

    events->pointerEnter(animator.sceneObject());
    world.step(0.1f);
    EXPECT_EQ(played(animator), Names{"IB Expand"});
    EXPECT_TRUE(button.isOpen);

    Callbacks::pointerEnter(button, {});  // entering an expanded button minimises it
    EXPECT_EQ(played(animator), Names{"IB Minimize"});
    EXPECT_FALSE(button.isOpen);

    events->pointerEnter(elsewhere);  // leaving: exit minimises again
    world.step(0.1f);
    EXPECT_EQ(played(animator), Names{"IB Minimize"});
    button.isOpen = true;
    button.TriggerExit();
    EXPECT_FALSE(button.isOpen);
    EXPECT_EQ(played(animator), Names{"IB Minimize"});
}

TEST_F(HudTest, RightClickPanelTogglesOnceForUpAndOnceForClick) {
    auto& animator = animated("Bag", {"Minimize", "Expand"});
    auto& panel = animator.sceneObject().addComponent<InventoryButtonRightClick>();
    panel.panelAnimator = animator;
    world.step(0.1f);

    events->click(animator.sceneObject(), kRight);  // up, then click: two toggles
    world.step(0.1f);
    EXPECT_EQ(played(animator), (Names{"Expand", "Minimize"}));
    EXPECT_FALSE(panel.isOpen);

    // A lone release is a single toggle and leaves the panel open. The plays are checked after the
    // loop as well as the flag, because an even number of wrong toggles would leave isOpen true.
    Callbacks::pointerUp(panel, withButton(kRight));
    EXPECT_TRUE(panel.isOpen);
    for (int button : {kLeft, kMiddle}) {
        Callbacks::pointerClick(panel, withButton(button));
        Callbacks::pointerUp(panel, withButton(button));
    }
    EXPECT_EQ(played(animator), Names{"Expand"});
    EXPECT_TRUE(panel.isOpen);

    Callbacks::pointerExit(panel, {});
    EXPECT_EQ(played(animator), Names{"Minimize"});
    EXPECT_FALSE(panel.isOpen);
}

// Both calls depend on the animator's current state. No world step is taken, so the state set by
// play() has to be visible to the tab at once.
TEST_F(HudTest, CraftTabInItsOpenStateKeepsItsLook) {
    auto& animator = animated("Craft tab", {"TP Close", "TP Open", "TP Hover", "TP Normalize"});
    auto& tab = animator.sceneObject().addComponent<CraftTopButton>();
    tab.buttonAnimator = animator;
    tab.HoverButton();
    tab.NormalizeButton();
    EXPECT_EQ(played(animator), (Names{"TP Hover", "TP Normalize"}));

    animator.play("TP Open");
    // The play above was recorded too; this read discards it so that the empty check covers the
    // tab's own requests.
    played(animator);
    tab.HoverButton();
    tab.NormalizeButton();
    EXPECT_TRUE(played(animator).empty());
}

// --- WeaponSelectionAnim ----------------------------------------------------------------------

class WeaponTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        panel = &animated("Weapon panel", {"WS Fade-out", "WS Fade-in"});
        selector = &panel->sceneObject().addComponent<WeaponSelectionAnim>();
        selector->weaponPanelAnimator = *panel;
        for (int i = 0; i < 4; ++i) {
            buttons.push_back(&animated("Weapon " + std::to_string(i), {"WS Fade-out", "WS Fade-in"}));
            selector->weaponButtons.push_back(buttons.back()->sceneObject());
        }
    }
    // Taps every key before a single step, so several codes count as pressed in the same frame.
    // Codes 49 to 52 are the digits 1 to 4 and select index code minus 49, for example 52 gives
    // index 3.
    void press(std::initializer_list<int> keyCodes) {
        for (int code : keyCodes) ScriptedInput(world).tapKey(code);
        world.step(0.1f);
    }
    // Drops the fade-in that start plays on button 0; call it after the first step, or that play
    // lands in the test's expectations.
    void forgetPlays() {
        played(*panel);
        for (Animator* b : buttons) played(*b);
    }
    Animator* panel = nullptr;
    WeaponSelectionAnim* selector = nullptr;
    std::vector<Animator*> buttons;
};

// The configured index decides what fades out, not the button shown at start: with index 2, button
// 0 fades in first, then key 4 fades out button 2 and fades in button 3.
TEST_F(WeaponTest, FirstSelectionFadesOutTheConfiguredButton) {
    selector->currentButtonIndex = 2;
    world.step(0.1f);
    EXPECT_EQ(played(*buttons[0]), Names{"WS Fade-in"});  // button 0 at start, whatever is configured
    press({52});
    EXPECT_EQ(played(*buttons[2]), Names{"WS Fade-out"});
    EXPECT_EQ(played(*buttons[3]), Names{"WS Fade-in"});
    EXPECT_EQ(played(*panel), Names{"WS Fade-in"});
    EXPECT_EQ(selector->currentButtonIndex, 3);
    EXPECT_EQ(selector->nextButtonIndex, 3);
}

// Choosing the current weapon has no shortcut: old and new index are both 0, so the same animator
// gets the fade-out and then the fade-in.
TEST_F(WeaponTest, KeyOfTheSelectedWeaponFadesItOutAndInAgain) {
    world.step(0.1f);
    forgetPlays();
    press({49});
    EXPECT_EQ(played(*buttons[0]), (Names{"WS Fade-out", "WS Fade-in"}));
    EXPECT_EQ(played(*panel), Names{"WS Fade-in"});
}

TEST_F(WeaponTest, OnlyTheFirstKeyInOrderCountsInOneFrame) {
    world.step(0.1f);
    forgetPlays();
    // Tapping 3 before 1 shows that the order of the taps does not decide; here the lower key
    // wins.
    press({51, 49});  // keys 3 and 1 together: weapon 1
    EXPECT_EQ(selector->currentButtonIndex, 0);
    EXPECT_TRUE(played(*buttons[2]).empty());
    press({50});
    EXPECT_EQ(selector->currentButtonIndex, 1);
}

TEST_F(WeaponTest, NoKeyNoSelection) {
    world.step(0.1f);
    forgetPlays();
    world.step(0.1f);
    EXPECT_TRUE(played(*panel).empty());
}

// Covers both ends of a change: a target outside the list (key 4, index 3 of 2 entries) and a
// current index outside it (9, with the valid target 1). Either way currentButtonIndex keeps its
// value.
TEST_F(WeaponTest, SelectionOutsideTheButtonsIsAbandonedKeepingTheIndex) {
    selector->weaponButtons.resize(2);
    world.step(0.1f);
    forgetPlays();
    press({52});
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Index 3 is outside weaponButtons (2 entries)."));
    EXPECT_EQ(selector->currentButtonIndex, 0);
    EXPECT_TRUE(played(*panel).empty());

    selector->currentButtonIndex = 9;  // a configured index outside the list
    // Without this the error from the first half would satisfy loggedError() on its own.
    RecordedLog::clear();
    press({50});
    EXPECT_TRUE(loggedError());
    EXPECT_EQ(selector->currentButtonIndex, 9);
}

// --- feeds ------------------------------------------------------------------------------------

// A feed container and an entry template whose texts the feed writes before copying it:
//   Feed            (container)
//   Entry template  (inactive)
//   ├── Nick        Text
//   └── Weapon      Text      (or Icon Image + Label Text for pickups)
class FeedTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        container = &world.createObject<RectTransform>("Feed");
        // Off the origin, so that keeping the world pose and keeping the local pose give different
        // numbers.
        container->transform().setPosition({5, 0, 0});
        entry = &world.createObject<RectTransform>("Entry template");
        entry->setActive(false);
        first = &child("First");
        second = &child("Second");
    }
    Text& child(const std::string& name) {
        auto& o = world.createObject<RectTransform>(name);
        o.transform().setParent(&entry->transform());
        return o.addComponent<Text>();
    }
    // Reads the copied entry, not the template. The entry must have a child of that name with a
    // Text, since neither lookup is checked.
    std::vector<std::string> entryTexts(int index, const std::string& childName) {
        Transform& e = container->transform().child(index);
        return {e.find(childName)->sceneObject().getComponent<Text>()->text()};
    }
    SceneObject* container = nullptr;
    SceneObject* entry = nullptr;
    Text* first = nullptr;
    Text* second = nullptr;
};

TEST_F(FeedTest, KillEntriesCarryTheTextsOfTheirKill) {
    auto& feed = world.createObject("Kills").addComponent<KillNotification>();
    feed.objectParent = container->transform();
    feed.notificationObject = *entry;
    feed.enemyNickText = *first;
    feed.usedWeaponText = *second;
    world.step(0.1f);

    feed.enemyNickname = "Raven";
    feed.usedWeapon = "Bow";
    ScriptedInput(world).tapKey(107);
    world.step(0.1f);
    // The feed writes these into the same template texts as before, so entry 0 still reading Raven
    // and Bow proves that it holds its own copies.
    feed.enemyNickname = "Wolf";
    feed.usedWeapon = "";
    ScriptedInput(world).tapKey(107);
    world.step(0.1f);

    ASSERT_EQ(container->transform().childCount(), 2);
    EXPECT_EQ(entryTexts(0, "First"), Names{"Raven"});
    EXPECT_EQ(entryTexts(0, "Second"), Names{"Bow"});
    EXPECT_EQ(entryTexts(1, "First"), Names{"Wolf"});
    EXPECT_EQ(entryTexts(1, "Second"), Names{""});
    // Copied at the origin, then parented keeping that world pose.
    EXPECT_EQ(container->transform().child(0).position(), Vector3::zero());
    // World 0 under a parent at x = 5 gives local 0 - 5 = -5.
    EXPECT_EQ(container->transform().child(0).localPosition(), Vector3(-5, 0, 0));
}

TEST_F(FeedTest, TopFeedRepeatsTheTemplatesTexts) {
    auto& feed = world.createObject("Kills").addComponent<KillNotification>();
    feed.objectParent = container->transform();
    feed.notificationObject = *entry;
    feed.enemyNickText = *first;
    feed.usedWeaponText = *second;
    // With isTop set the nickname is not written into the template, so Raven below has no effect
    // and both copies repeat Top player.
    feed.isTop = true;
    first->setText("Top player");
    feed.enemyNickname = "Raven";
    feed.SetNotification();
    feed.SendNotification();
    feed.SendNotification();
    EXPECT_EQ(entryTexts(0, "First"), Names{"Top player"});
    EXPECT_EQ(entryTexts(1, "First"), Names{"Top player"});
}

TEST_F(FeedTest, MissingContainerAddsNoEntry) {
    auto& feed = world.createObject("Kills").addComponent<KillNotification>();
    feed.notificationObject = *entry;
    // Skips the texts, which are not assigned here, and leaves the container as the missing piece.
    feed.isTop = true;
    // A copy made without a parent would become a new root, so an equal count shows that none was
    // left behind.
    const size_t roots = world.roots().size();
    world.step(0.1f);
    ScriptedInput(world).tapKey(107);
    world.step(0.1f);
    EXPECT_TRUE(loggedError());
    EXPECT_EQ(world.roots().size(), roots);
}

TEST_F(FeedTest, PickupEntriesCarryIconAndText) {
    auto& icon = world.createObject<RectTransform>("Icon").addComponent<Image>();
    icon.transform().setParent(&entry->transform());
    auto& feed = world.createObject("Pickups").addComponent<TakeItem>();
    feed.objectParent = container->transform();
    feed.itemObject = *entry;
    feed.iconObject = icon;
    feed.textObject = *first;
    auto apple = std::make_shared<Sprite>(Sprite{"apple"});
    feed.icon = apple;
    feed.itemText = "Apple x2";
    world.step(0.1f);
    ScriptedInput(world).tapKey(102);
    world.step(0.1f);
    ASSERT_EQ(container->transform().childCount(), 1);
    Transform& e = container->transform().child(0);
    EXPECT_EQ(e.find("Icon")->sceneObject().getComponent<Image>()->sprite(), apple);
    EXPECT_EQ(entryTexts(0, "First"), Names{"Apple x2"});
}

// --- TriggerUI --------------------------------------------------------------------------------

struct TriggerCase {
    const char* name;
    bool onExit, withTag;
    const char* otherTag;
    bool enterReveals, exitReveals;
};

TEST_F(HudTest, TriggerRevealsOnItsOwnEdgeAndTag) {
    // The last case pairs player with the required Player on the exit edge: the tag comparison
    // respects case. In the first two the filter is off, so Untagged passes.
    const TriggerCase cases[] = {
        {"enter", false, false, "Untagged", true, false},
        {"exit", true, false, "Untagged", false, true},
        {"tag matches", false, true, "Player", true, false},
        {"tag differs", false, true, "Enemy", false, false},
        {"tag case differs", true, true, "player", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World scene;
        // A trigger box at the origin; the visitor's sphere walks in from 10 units away and out again.
        auto& volumeObject = scene.createObject("Volume");
        volumeObject.addComponent<BoxCollider>().isTrigger = true;
        auto& volume = volumeObject.addComponent<TriggerUI>();
        auto& hint = scene.createObject<RectTransform>("Hint");
        hint.setActive(false);
        volume.onTriggerExit = c.onExit;
        volume.onlyShowWithTag = c.withTag;
        volume.objectTag = "Player";
        volume.setActiveObj = hint;
        auto& other = scene.createObject("Visitor");
        other.setTag(c.otherTag);
        other.transform().setPosition({10, 0, 0});
        other.addComponent<SphereCollider>();
        scene.step(0.02f);
        EXPECT_FALSE(hint.activeSelf());

        other.transform().setPosition({0.8f, 0, 0});  // the sphere reaches into the box
        scene.step(0.02f);
        EXPECT_EQ(hint.activeSelf(), c.enterReveals);
        // Hidden by hand so that a repeated reveal, while staying or on leaving, can be seen.
        hint.setActive(false);
        scene.step(0.02f);  // staying inside is no new entry
        EXPECT_FALSE(hint.activeSelf());
        other.transform().setPosition({1.2f, 0, 0});
        scene.step(0.02f);
        EXPECT_EQ(hint.activeSelf(), c.exitReveals);
        Callbacks::triggerExit(volume, other);  // revealing twice leaves it shown
        EXPECT_EQ(hint.activeSelf(), c.exitReveals);
    }
}

}  // namespace
}  // namespace kelo::test

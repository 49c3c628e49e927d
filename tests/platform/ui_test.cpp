/*
 * Drives UI controls and the event system and compares the calls that arrive with an expected
 * list. A UiProbe component acts as listener and pointer target, and writes each call as text into
 * a vector owned by the test. Controls are operated directly through setValue() and press(), while
 * pointer input goes through the fixture's EventSystem and is checked after a world step. The
 * order of the strings matters as much as their content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/recorded_log.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace kelo {
namespace {

// Records the pointer events and control calls it receives.
class UiProbe final : public Component {
    KELO_COMPONENT(UiProbe)
public:
    // Where calls are noted; while null, the probe stays silent. probeOn() sets it to the
    // fixture's list.
    std::vector<std::string>* calls = nullptr;

    void onSlider(float v) { record("slider " + std::to_string(v)); }
    void onPage(int page) { record("page " + std::to_string(page)); }
    void onClicked() { record("clicked"); }
    // Takes its own registration off the event that is calling it, which changes the list of
    // handlers in the middle of a raise.
    void removeSelf() {
        record("remove");
        if (button) button->onClick.remove(*this, &UiProbe::removeSelf);
    }
    // Registers eight more fixed-page calls on the button each time it is called.
    void addMore() {
        record("add");
        if (button)
            for (int i = 0; i < 8; ++i) button->onClick.add(*this, &UiProbe::onPage, 7);
    }
    // Needed by removeSelf() and addMore() alone; while it is unset they just record the call.
    Ref<Button> button;

protected:
    void onPointerEnter(const PointerEvent& e) override { record("enter " + std::to_string(e.button)); }
    void onPointerExit(const PointerEvent&) override { record("exit"); }
    void onPointerClick(const PointerEvent& e) override { record("click " + std::to_string(e.button)); }
    void onPointerUp(const PointerEvent& e) override { record("up " + std::to_string(e.button)); }
    void onPointerDrag(const PointerEvent& e) override { record("drag " + std::to_string(e.delta.x)); }

private:
    void record(std::string what) {
        if (calls) calls->push_back(std::move(what));
    }
};

class UiTest : public ::testing::Test {
protected:
    // The log is shared beyond the fixture, so it is emptied before each test. The event system is
    // created here because pointer input and EventSystem::current() need a live one.
    void SetUp() override {
        RecordedLog::clear();
        events = &world.createObject("EventSystem").addComponent<EventSystem>();
    }
    UiProbe& probeOn(SceneObject& o) {
        auto& p = o.addComponent<UiProbe>();
        p.calls = &calls;
        return p;
    }

    World world;
    EventSystem* events = nullptr;
    std::vector<std::string> calls;
};

TEST_F(UiTest, TextKeepsRichTextTagsVerbatim) {
    auto& text = world.createObject<RectTransform>("Time").addComponent<Text>();
    // A hex escape takes in as many hex digits as follow it, so the "<" also ends the last escape.
    text.setText("\xE2\x9C\xA6<b>01</b>07");
    EXPECT_EQ(text.text(), "\xE2\x9C\xA6<b>01</b>07");
}

TEST_F(UiTest, ValuesAreClampedAndRaiseOnlyOnChange) {
    auto& o = world.createObject<RectTransform>("Controls");
    auto& probe = probeOn(o);
    auto& slider = o.addComponent<Slider>();
    slider.onValueChanged.add(probe, &UiProbe::onSlider);
    // The first call raises, and the second does not because the value stays the same. Setting 3
    // raises with the clamped 1, not with the value given.
    slider.setValue(0.25f);
    slider.setValue(0.25f);
    slider.setValue(3);
    EXPECT_EQ(slider.value(), 1.0f);
    // Changes the value from 1 to 0.5 without adding a line to the expected calls.
    slider.setValueWithoutNotify(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"slider 0.250000", "slider 1.000000"}));

    auto& image = o.addComponent<Image>();
    image.setFillAmount(1.5f);
    EXPECT_EQ(image.fillAmount(), 1.0f);
    auto& group = o.addComponent<CanvasGroup>();
    group.setAlpha(-0.2f);
    EXPECT_EQ(group.alpha(), 0.0f);
}

TEST_F(UiTest, HandlersAddedTwiceRunTwiceAndRemoveTakesOneRegistration) {
    auto& o = world.createObject<RectTransform>("Button");
    auto& probe = probeOn(o);
    auto& button = o.addComponent<Button>();
    button.onClick.add(probe, &UiProbe::onClicked);
    button.onClick.add(probe, &UiProbe::onClicked);
    button.onClick.add(probe, &UiProbe::onPage, 2);  // bound in the scene with a fixed page
    // The owner matches but the method does not, so all three registrations must survive.
    button.onClick.remove(probe, &UiProbe::onSlider);  // never added: nothing happens
    button.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"clicked", "clicked", "page 2"}));

    calls.clear();
    button.onClick.remove(probe, &UiProbe::onClicked);
    button.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"clicked", "page 2"}));

    calls.clear();
    // A button that is not interactable ignores press() even though its handlers are still
    // registered.
    button.setInteractable(false);
    button.press();
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiTest, HandlerMayRemoveItselfWhileRaised) {
    auto& o = world.createObject<RectTransform>("Button");
    auto& probe = probeOn(o);
    auto& button = o.addComponent<Button>();
    probe.button = button;
    button.onClick.add(probe, &UiProbe::removeSelf);
    button.onClick.add(probe, &UiProbe::onClicked);
    // removeSelf runs first and takes itself out, yet the handler after it must neither be skipped
    // nor run twice. The second press finds onClicked alone.
    button.press();
    button.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"remove", "clicked", "clicked"}));
}

// A raise covers the handlers present when it began. The count goes from 2 to 10 in the first
// press and to 18 in the second; removing addMore leaves 17, so the last press gives "page 1" and
// sixteen times "page 7".
TEST_F(UiTest, HandlersAddedWhileRaisedRunFromTheNextRaiseOn) {
    auto& o = world.createObject<RectTransform>("Button");
    auto& probe = probeOn(o);
    auto& button = o.addComponent<Button>();
    probe.button = button;
    button.onClick.add(probe, &UiProbe::addMore);
    button.onClick.add(probe, &UiProbe::onPage, 1);
    const std::vector<std::string> sevens(8, "page 7");
    button.press();
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "page 1"}));

    calls.clear();
    button.press();  // the eight added last time run, the eight added now wait
    std::vector<std::string> expected{"add", "page 1"};
    expected.insert(expected.end(), sevens.begin(), sevens.end());
    EXPECT_EQ(calls, expected);

    calls.clear();
    button.onClick.remove(probe, &UiProbe::addMore);
    button.press();
    expected = {"page 1"};
    for (int i = 0; i < 2; ++i) expected.insert(expected.end(), sevens.begin(), sevens.end());
    EXPECT_EQ(calls, expected);
}

TEST_F(UiTest, DestroyedOwnersAreSkipped) {
    auto& o = world.createObject<RectTransform>("Button");
    auto& button = o.addComponent<Button>();
    auto& other = world.createObject("Listener");
    button.onClick.add(probeOn(other), &UiProbe::onClicked);
    other.destroy();
    world.step(0.1f);
    button.press();
    EXPECT_TRUE(calls.empty());
    // A registration whose owner is gone no longer counts, though nobody removed it.
    EXPECT_EQ(button.onClick.count(), 0);
}

// The copied registration must point at the probe on the copy, with its fixed argument 7 kept. A
// call that still went to the template's probe would land in the fixture's list.
TEST_F(UiTest, CopiedButtonCallsItsOwnCopiedListener) {
    auto& templ = world.createObject<RectTransform>("Row");
    templ.setActive(false);
    auto& probe = probeOn(templ);
    templ.addComponent<Button>().onClick.add(probe, &UiProbe::onPage, 7);
    SceneObject& copy = world.instantiate(templ);
    copy.setActive(true);
    std::vector<std::string> copyCalls;
    // Gives the copy's probe a list of its own, so that the two probes can be told apart.
    copy.getComponent<UiProbe>()->calls = &copyCalls;
    copy.getComponent<Button>()->press();
    EXPECT_EQ(copyCalls, (std::vector<std::string>{"page 7"}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiTest, PointerEventsReachTheObjectWithTheirButton) {
    auto& a = world.createObject<RectTransform>("A");
    auto& b = world.createObject<RectTransform>("B");
    probeOn(a);
    // Silences b, so the expected list holds what a receives. Otherwise entering b would add a
    // line.
    probeOn(b).calls = nullptr;
    world.step(0.1f);

    events->pointerEnter(a);
    events->press(1);
    events->drag({3, 0});
    events->release(1);
    world.step(0.1f);
    EXPECT_TRUE(events->isPointerOverUI());
    // Pointer 4 has not entered anything; each id is asked about separately.
    EXPECT_FALSE(events->isPointerOverUI(4));
    EXPECT_EQ(events->selectedObject(), &a);

    events->press(0);
    // Moving to b gives a its "exit". The release that follows still goes to a, where the press
    // began.
    events->pointerEnter(b);
    events->release(0);  // released elsewhere: up, but no click
    events->pointerLeave();
    world.step(0.1f);
    EXPECT_FALSE(events->isPointerOverUI());
    // Entering reports button 0 although no button is down yet. Pressing leaves no line, as the
    // probe does not handle it, and on a completed click "up" comes before "click".
    EXPECT_EQ(calls, (std::vector<std::string>{"enter 0", "drag 3.000000", "up 1", "click 1", "exit", "up 0"}));
}

TEST_F(UiTest, FingersAreTrackedApart) {
    auto& a = world.createObject<RectTransform>("A");
    world.step(0.1f);
    events->pointerEnter(a, 3);
    world.step(0.1f);
    EXPECT_TRUE(events->isPointerOverUI(3));
    // The finger with id 3 is over the object, but that says nothing about pointer -1.
    EXPECT_FALSE(events->isPointerOverUI(-1));
    EXPECT_EQ(&EventSystem::current(), events);
}

TEST_F(UiTest, InactiveObjectsGetNoPointerEvents) {
    auto& a = world.createObject<RectTransform>("A");
    probeOn(a);
    world.step(0.1f);
    // Switched off before the click is made, so the whole gesture meets an inactive object.
    a.setActive(false);
    events->click(a);
    world.step(0.1f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiTest, AnotherLiveEventSystemTakesOver) {
    auto& second = world.createObject("Second").addComponent<EventSystem>();
    // Disabling the first system is enough to hand over; it does not have to be destroyed.
    events->setEnabled(false);
    EXPECT_EQ(&EventSystem::current(), &second);
}

TEST_F(UiTest, MissingEventSystemIsAConfigurationError) {
    events->sceneObject().destroy();
    // The step lets the destruction take effect, after which current() has no system to return and
    // throws.
    world.step(0.1f);
    EXPECT_THROW(EventSystem::current(), ConfigurationError);
}

TEST_F(UiTest, ToggleFlipsOnLeftClickOnly) {
    auto& o = world.createObject<RectTransform>("Toggle");
    auto& toggle = o.addComponent<Toggle>();
    world.step(0.1f);
    // Button 1 must leave the toggle as it was; the same click with button 0 then turns it on.
    events->click(o, 1);
    world.step(0.1f);
    EXPECT_FALSE(toggle.isOn());
    events->click(o, 0);
    world.step(0.1f);
    EXPECT_TRUE(toggle.isOn());
}

TEST_F(UiTest, AddOnceKeepsOneRegistrationAndValueEventsCanCallPlainOperations) {
    auto& o = world.createObject<RectTransform>("Slider");
    auto& probe = probeOn(o);
    auto& slider = o.addComponent<Slider>();
    // The second addOnce finds the same owner and method and adds nothing, whereas two add() calls
    // would make the slider line appear twice.
    slider.onValueChanged.addOnce(probe, &UiProbe::onSlider);
    slider.onValueChanged.addOnce(probe, &UiProbe::onSlider);
    // Handlers without a parameter can listen to an event that carries a value, and they run in
    // the order of registration along with the rest.
    slider.onValueChanged.add(probe, &UiProbe::onClicked);  // the value is not passed on
    EXPECT_TRUE(slider.onValueChanged.contains(probe, &UiProbe::onSlider));
    EXPECT_FALSE(slider.onValueChanged.contains(probe, &UiProbe::onPage));
    slider.setValue(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"slider " + std::to_string(0.5f), "clicked"}));
}

}  // namespace
}  // namespace kelo

// The kill and pickup feeds when what they write to goes away: the entry template, its texts,
// the container with its entries, and the feed itself, destroyed between and during the frames in
// which entries are added. A missing piece is a logged configuration error for that press only;
// under the address sanitizer nothing may touch freed memory.

#include <gtest/gtest.h>

#include "hud/inventory.h"
#include "hud_fixture.h"
#include "platform/headless/recorded_log.h"
#include "platform/headless/scripted_input.h"

namespace kelo {
namespace {

using test::HudTest;

constexpr int kKill = 107;   // K
constexpr int kPickup = 102; // F

//   Feed            (container)
//   Entry template  (inactive)
//   ├── Nick        Text
//   └── Icon        Image
class FeedLifetime : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        container = &world.createObject<RectTransform>("Feed");
        entry = &world.createObject<RectTransform>("Entry template");
        entry->setActive(false);
        auto& nick = world.createObject<RectTransform>("Nick");
        nick.transform().setParent(&entry->transform());
        text = &nick.addComponent<Text>();
        auto& iconObject = world.createObject<RectTransform>("Icon");
        iconObject.transform().setParent(&entry->transform());
        icon = &iconObject.addComponent<Image>();

        kills = &world.createObject("Kills").addComponent<KillNotification>();
        kills->objectParent = container->transform();
        kills->notificationObject = *entry;
        kills->enemyNickText = *text;
        kills->usedWeaponText = *text;
        pickups = &world.createObject("Pickups").addComponent<TakeItem>();
        pickups->objectParent = container->transform();
        pickups->itemObject = *entry;
        pickups->iconObject = *icon;
        pickups->textObject = *text;
        world.step(0.1f);
    }
    void press(int key) {
        RecordedLog::clear();
        ScriptedInput(world).tapKey(key);
        world.step(0.1f);
    }
    int entries() const { return container->transform().childCount(); }

    SceneObject* container = nullptr;
    SceneObject* entry = nullptr;
    Text* text = nullptr;
    Image* icon = nullptr;
    KillNotification* kills = nullptr;
    TakeItem* pickups = nullptr;
};

TEST_F(FeedLifetime, AGoneTemplateOrTextIsAnErrorForThatPressOnly) {
    press(kKill);
    press(kPickup);
    ASSERT_EQ(entries(), 2);

    text->sceneObject().destroy();
    world.step(0.1f);
    press(kKill);
    EXPECT_TRUE(loggedError());
    press(kPickup);
    EXPECT_TRUE(loggedError());
    EXPECT_EQ(entries(), 2) << "no entry is added without its text";

    entry->destroy();
    world.step(0.1f);
    kills->isTop = true;  // the text is not written, so only the template is missing
    press(kKill);
    EXPECT_TRUE(loggedError());
    EXPECT_EQ(entries(), 2);
    for (int i = 0; i < entries(); ++i) {
        Transform* nick = container->transform().child(i).find("Nick");
        ASSERT_NE(nick, nullptr) << "entries keep their own copies of the template's pieces";
        EXPECT_NE(nick->sceneObject().getComponent<Text>(), nullptr);
    }
}

TEST_F(FeedLifetime, AGoneContainerTakesItsEntriesAndANewOneFillsAgain) {
    press(kKill);
    press(kKill);
    Ref<SceneObject> firstEntry(container->transform().child(0).sceneObject());
    container->destroy();
    world.step(0.1f);
    EXPECT_FALSE(firstEntry.alive()) << "entries go with their container";
    press(kKill);
    EXPECT_TRUE(loggedError());

    SceneObject& next = world.createObject<RectTransform>("Feed 2");
    kills->objectParent = next.transform();
    press(kKill);
    EXPECT_FALSE(loggedError());
    EXPECT_EQ(next.transform().childCount(), 1);
}

TEST_F(FeedLifetime, EverythingDestroyedInTheFrameOfAPressLeavesACompleteEntry) {
    ScriptedInput(world).tapKey(kKill);
    kills->sceneObject().destroy();
    entry->destroy();
    world.step(0.1f);  // the feed still runs this frame; both go at its end
    ASSERT_EQ(entries(), 1);
    Transform& added = container->transform().child(0);
    Transform* nick = added.find("Nick");
    ASSERT_NE(nick, nullptr);
    EXPECT_TRUE(nick->sceneObject().getComponent<Text>() != nullptr) << "the copy owns its own text";
    press(kKill);
    EXPECT_EQ(entries(), 1);
}

}  // namespace
}  // namespace kelo

// Programming mistakes reach the assert handler in debug and sanitizer builds instead of
// dereferencing null.

#include <gtest/gtest.h>

#include "platform/assert.h"
#include "platform/scene.h"
#include "platform/world.h"
#include "tests/support/throwing_asserts.h"

namespace kelo {
namespace {

class Loose final : public Component {
    KELO_COMPONENT(Loose)
};

void expectTrips(auto use, const char* message) {
    testing::ThrowingAsserts asserts;
    try {
        use();
        ADD_FAILURE() << "no check tripped";
    } catch (const testing::AssertTripped& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(Asserts, AComponentUsedBeforeItIsAttachedTripsItsCheck) {
    if (!kAssertsOn) GTEST_SKIP() << "checks are off in this build";
    Loose loose;
    const char* message = "a component is used before it is attached to a scene object";
    expectTrips([&] { (void)loose.sceneObject(); }, message);
    expectTrips([&] { (void)loose.transform(); }, message);
    expectTrips([&] { (void)loose.world(); }, message);
}

TEST(Asserts, AnAttachedComponentPassesAndTheHandlerComesBack) {
    World world;
    SceneObject& object = world.createObject("attached");
    Loose& attached = object.addComponent<Loose>();
    {
        testing::ThrowingAsserts asserts;
        EXPECT_EQ(&attached.sceneObject(), &object);
        EXPECT_EQ(&attached.world(), &world);
    }
    // The throwing handler is gone again: a null handler restores the default, and setting one
    // returns the one before it.
    AssertHandler mine = [](const AssertFailure&) {};
    const AssertHandler before = setAssertHandler(mine);
    EXPECT_EQ(setAssertHandler(nullptr), mine);
    EXPECT_EQ(setAssertHandler(before), before);
}

TEST(AssertsDeathTest, TheDefaultHandlerNamesTheMistakeAndEndsTheProcess) {
    if (!kAssertsOn) GTEST_SKIP() << "checks are off in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Loose loose;
    EXPECT_DEATH((void)loose.sceneObject(), "a component is used before it is attached to a scene object");
}

}  // namespace
}  // namespace kelo

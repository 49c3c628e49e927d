/*
 * Exercises application services that work through static state: links, quitting, scene loading,
 * named resources and Android permissions. The fixture resets that state and installs a link
 * launcher that just collects URLs, so no real handler runs. A scene request changes nothing at
 * first; the switch comes in a later world.step, so the tests look at the world before and after
 * stepping. The permission test doesn't use the fixture and resets its own emulated state at both
 * ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/headless/emulated_android.h"
#include "platform/headless/links.h"
#include "platform/headless/recorded_log.h"
#include "platform/world.h"

namespace kelo {
namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
        Application::reset();
        LinkLauncher::replace([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // The position in this list is the build index, so Menu is 0 and Level is 1. Each function
        // fills the world it is given.
        Application::setBuildScenes({{"Menu", [](World& w) { w.createObject("Menu root"); }},
                                     {"Level", [](World& w) { w.createObject("Level root"); }}});
    }
    void TearDown() override {
        Application::reset();
        // The installed lambda holds a pointer to this fixture. It has to be dropped here, or a
        // later openUrl would write to a list that no longer exists.
        LinkLauncher::replace({});
    }
    World world;
    std::vector<std::string> opened;
};

TEST_F(ApplicationTest, UrlGoesToTheHandlerAsOneArgument) {
    // A shell would split this at the spaces and start a second command at the semicolon. One
    // unchanged entry shows that the string travels whole.
    Application::openUrl("https://example.com/a b;rm -rf ~");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a b;rm -rf ~"}));
}

TEST_F(ApplicationTest, UrlThatWouldReadAsAnOptionIsRefused) {
    Application::openUrl("--help");
    Application::openUrl("");
    EXPECT_TRUE(opened.empty());
    // One line is logged for each refusal: the leading dash and the empty string.
    EXPECT_EQ(RecordedLog::lines().size(), 2u);
}

TEST_F(ApplicationTest, QuitIsRequested) {
    EXPECT_FALSE(Application::quitRequested());
    Application::quit();
    EXPECT_TRUE(Application::quitRequested());
}

TEST_F(ApplicationTest, SceneSwitchHappensAtTheEndOfTheFrameAndTheLastRequestWins) {
    world.createObject("Old");
    Application::loadScene(world, 0);
    Application::loadScene(world, 1);
    EXPECT_NE(world.findObject("Old"), nullptr);
    world.step(0.1f);
    EXPECT_EQ(world.findObject("Old"), nullptr);
    EXPECT_EQ(world.findObject("Menu root"), nullptr);
    EXPECT_NE(world.findObject("Level root"), nullptr);
    // Both requests are remembered in call order, though only index 1 was built and counts as
    // loaded.
    EXPECT_EQ(Application::sceneRequests(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Application::loadedScene(), 1);
}

TEST_F(ApplicationTest, IndexOutsideTheBuildIsLogged) {
    Application::loadScene(world, 2);
    world.step(0.1f);
    // Two scenes make 0 and 1 the valid indices. The rejected request leaves -1, which here means
    // that no scene has been loaded.
    EXPECT_EQ(Application::loadedScene(), -1);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error,
                              "Scene with build index 2 couldn't be loaded because it is not in the build's scene list."));
}

TEST_F(ApplicationTest, BackgroundLoadWaitsUntilActivationIsAllowed) {
    auto& kept = world.createObject("Loading screen");
    // A scene switch removes the world's objects, so this one must be marked beforehand to survive
    // it.
    kept.keepAcrossLoads();
    auto load = Application::loadSceneInBackground(world, "Level");
    ASSERT_NE(load, nullptr);
    world.step(0.1f);
    EXPECT_FALSE(load->isDone());
    // Progress rests at 0.9 while activation is held back, so code that waits for 1.0 before
    // allowing it would wait forever.
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    // The load completes in a step after this call, which is why the world is stepped once more
    // before the checks.
    load->allowActivation();
    world.step(0.1f);
    EXPECT_TRUE(load->isDone());
    EXPECT_NE(world.findObject("Level root"), nullptr);
    EXPECT_NE(world.findObject("Loading screen"), nullptr);
}

TEST_F(ApplicationTest, SceneNameIsOnlyLookedUpInTheBuildList) {
    // The match is exact: wrong case, a relative path, a path with an extension and an absolute
    // path all fail, and each gives a null load.
    for (const char* name : {"level", "../Level", "Scenes/Level.unity", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        RecordedLog::clear();
        EXPECT_EQ(Application::loadSceneInBackground(world, name), nullptr);
        EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Scene '" + std::string(name) +
                                                       "' couldn't be loaded because it is not in the build's scene list."));
    }
}

TEST_F(ApplicationTest, ResourcesByName) {
    auto& templ = world.createObject("Loading template");
    Application::addResource("LoadingScreen", templ);
    // The address is compared because the registered object itself comes back, not a copy.
    EXPECT_EQ(Application::loadResource("LoadingScreen"), &templ);
    EXPECT_EQ(Application::loadResource("Missing"), nullptr);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning, "The resource 'Missing' could not be found."));
}

TEST(AndroidPermissions, RecordsChecksAndRequests) {
    EmulatedPermissions::reset();
    EmulatedPermissions::grant(kReadExternalStorage);
    EXPECT_TRUE(AndroidPermissions::hasUserAuthorizedPermission(kReadExternalStorage));
    EXPECT_FALSE(AndroidPermissions::hasUserAuthorizedPermission(kWriteExternalStorage));
    AndroidPermissions::requestUserPermission(kWriteExternalStorage);
    // Both queries count as checks, whether granted or not, while asking for a permission goes
    // into the separate request list.
    EXPECT_EQ(EmulatedPermissions::checks().size(), 2u);
    EXPECT_EQ(EmulatedPermissions::requests(), (std::vector<std::string>{std::string(kWriteExternalStorage)}));
    EmulatedPermissions::reset();
}

}  // namespace
}  // namespace kelo

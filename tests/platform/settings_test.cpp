#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/settings.h"

namespace kelo {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("KELO_TEST_TMP");
        dir = std::filesystem::path(tmp ? tmp : std::filesystem::temp_directory_path().string()) /
              ("settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        Log::clear();
    }
    void TearDown() override {
        Settings::close();
        std::filesystem::remove_all(dir);
    }
    void writeRaw(const std::string& text) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "player.settings.json") << text;
    }
    std::filesystem::path dir;
};

TEST_F(SettingsTest, ValuesSurviveARestart) {
    Settings::open(dir, "player");
    EXPECT_EQ(Settings::getInt("Wallpaper"), 0);
    EXPECT_FALSE(Settings::hasKey("Wallpaper"));
    Settings::setInt("Wallpaper", 3);
    Settings::close();
    EXPECT_EQ(Settings::getInt("Wallpaper"), 0);

    Settings::open(dir, "player");
    EXPECT_EQ(Settings::getInt("Wallpaper"), 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "player.settings.json.tmp"));
}

TEST_F(SettingsTest, EachUserHasTheirOwnFile) {
    Settings::open(dir, "ann");
    Settings::setInt("Wallpaper", 1);
    Settings::open(dir, "bob");
    EXPECT_EQ(Settings::getInt("Wallpaper", -1), -1);
}

TEST_F(SettingsTest, MissingFileReadsAsAbsentWithAWarning) {
    Settings::open(dir, "player");
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);
}

TEST_F(SettingsTest, DamagedFileReadsAsAbsentAndIsReplacedOnWrite) {
    for (const char* damaged : {"{\"Wallpaper\": 2", "[1, 2]", "{\"Wallpaper\": \"two\"}", "{\"Wallpaper\": 9999999999}"}) {
        SCOPED_TRACE(damaged);
        writeRaw(damaged);
        Log::clear();
        Settings::open(dir, "player");
        EXPECT_FALSE(Settings::hasKey("Wallpaper"));
        ASSERT_EQ(Log::lines().size(), 1u);
        EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);
    }
    Settings::setInt("Wallpaper", 2);
    Settings::open(dir, "player");
    EXPECT_EQ(Settings::getInt("Wallpaper"), 2);
}

TEST_F(SettingsTest, UserNameMustBeAPlainName) {
    for (const char* bad : {"", "..", "../other", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Settings::open(dir, bad), ConfigurationError);
    }
}

}  // namespace
}  // namespace kelo

/*
 * Checks that stored settings survive closing and reopening, stay separate per user, and fall back
 * to absent values with a warning when the file is missing or damaged. Settings and RecordedLog
 * are static, so the fixture clears the log before each test and closes the settings after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/settings.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
    }
    // Runs before the fixture's members are destroyed, so the settings are closed while dir still
    // exists.
    void TearDown() override { Settings::close(); }
    void writeRaw(const std::string& text) {
        std::ofstream(dir / "player.settings.json") << text;
    }
    ScratchDir dir{"settings"};
};

TEST_F(SettingsTest, ValuesSurviveARestart) {
    Settings::open(dir.path(), "player");
    EXPECT_EQ(Settings::getInt("Wallpaper"), 0);
    EXPECT_FALSE(Settings::hasKey("Wallpaper"));
    Settings::setInt("Wallpaper", 3);
    Settings::close();
    // Closing drops the values from memory, so the 3 read after the next open must come from the
    // file.
    EXPECT_EQ(Settings::getInt("Wallpaper"), 0);

    Settings::open(dir.path(), "player");
    EXPECT_EQ(Settings::getInt("Wallpaper"), 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "player.settings.json.tmp"));
}

TEST_F(SettingsTest, EachUserHasTheirOwnFile) {
    Settings::open(dir.path(), "ann");
    Settings::setInt("Wallpaper", 1);
    // Opening another user switches files without a close in between. The fallback of -1 tells an
    // absent key from a stored 0 or ann's 1.
    Settings::open(dir.path(), "bob");
    EXPECT_EQ(Settings::getInt("Wallpaper", -1), -1);
}

TEST_F(SettingsTest, MissingFileReadsAsAbsentWithAWarning) {
    Settings::open(dir.path(), "player");
    EXPECT_EQ(RecordedLog::lines().size(), 1u);
    EXPECT_EQ(RecordedLog::lines()[0].level, LogLevel::Warning);
}

TEST_F(SettingsTest, DamagedFileReadsAsAbsentAndIsReplacedOnWrite) {
    // In order: an unclosed object, an array at the top level, a string where an integer belongs,
    // and a number above the 32-bit limit of 2147483647.
    for (const char* damaged : {"{\"Wallpaper\": 2", "[1, 2]", "{\"Wallpaper\": \"two\"}", "{\"Wallpaper\": 9999999999}"}) {
        SCOPED_TRACE(damaged);
        writeRaw(damaged);
        // Without this, warnings from earlier rounds would add up and break the count of one.
        RecordedLog::clear();
        Settings::open(dir.path(), "player");
        EXPECT_FALSE(Settings::hasKey("Wallpaper"));
        ASSERT_EQ(RecordedLog::lines().size(), 1u);
        EXPECT_EQ(RecordedLog::lines()[0].level, LogLevel::Warning);
    }
    // The settings are still open on the last damaged file, and this write replaces it with a
    // readable one.
    Settings::setInt("Wallpaper", 2);
    Settings::open(dir.path(), "player");
    EXPECT_EQ(Settings::getInt("Wallpaper"), 2);
}

TEST_F(SettingsTest, UserNameMustBeAPlainName) {
    for (const char* bad : {"", "..", "../other", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Settings::open(dir.path(), bad), ConfigurationError);
    }
}

}  // namespace
}  // namespace kelo

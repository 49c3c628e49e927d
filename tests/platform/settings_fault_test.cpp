// Stored settings under faults: a write killed at any moment, a write that cannot complete, and
// files damaged in every way a crash or a disk can leave them. None of them may lose the values
// written before, and none may crash the game.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 400;  // enough keys that one write takes a while

class SettingsFaultTest : public ::testing::Test {
protected:
    void SetUp() override { RecordedLog::clear(); }
    void TearDown() override { Settings::close(); }

    fs::path file() const { return dir / "player.settings.json"; }
    const fs::path& folder() const { return dir.path(); }

    // Stores Key0 … Key<kKeys-1> = value and Wallpaper = wallpaper: the keys as a file left by an
    // earlier run (one synced write per key would take seconds), the wallpaper through Settings,
    // which writes the whole file again.
    void storeAll(int value, int wallpaper) {
        {
            std::ofstream out(file(), std::ios::binary | std::ios::trunc);
            out << "{";
            for (int k = 0; k < kKeys; ++k) out << (k ? "," : "") << "\"Key" << k << "\":" << value;
            out << "}";
        }
        restart();
        Settings::setInt("Wallpaper", wallpaper);
    }

    // Reopens the file as a new run of the game would.
    void restart() {
        Settings::close();
        RecordedLog::clear();
        Settings::open(folder(), "player");
    }

    bool warned() const {
        for (const LogLine& line : RecordedLog::lines()) {
            if (line.level == LogLevel::Warning) return true;
        }
        return false;
    }

    // A process of the game that opens the settings and runs `work`; it exits with status 1 when
    // it logged an error.
    pid_t spawn(const std::function<void()>& work) {
        pid_t child = fork();
        if (child == 0) {
            Settings::open(folder(), "player");
            RecordedLog::clear();
            work();
            for (const LogLine& line : RecordedLog::lines())
                if (line.level == LogLevel::Error) _exit(1);
            _exit(0);
        }
        return child;
    }

    ScratchDir dir{"settings-fault"};
};

TEST_F(SettingsFaultTest, AWriteKilledAtAnyMomentLeavesTheLastCompleteFile) {
    Settings::open(folder(), "player");
    storeAll(7, 0);
    std::mt19937 rng(12345);
    for (int round = 1; round <= 40; ++round) {
        SCOPED_TRACE(round);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The game, writing the wallpaper over and over until the process dies.
            for (int wallpaper = 1;; ++wallpaper) Settings::setInt("Wallpaper", wallpaper);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        restart();
        EXPECT_FALSE(warned()) << "the file reads whole";
        EXPECT_GE(Settings::getInt("Wallpaper", -1), 0);
        for (int k = 0; k < kKeys; k += 37) EXPECT_EQ(Settings::getInt("Key" + std::to_string(k), -1), 7);
    }
}

TEST_F(SettingsFaultTest, AWriteThatCannotCompleteKeepsThePreviousFile) {
    Settings::open(folder(), "player");
    Settings::setInt("Wallpaper", 2);
    // Something in the way of the lock: the write cannot even start.
    fs::remove(dir / "player.settings.json.lock");
    fs::create_directory(dir / "player.settings.json.lock");
    RecordedLog::clear();
    Settings::setInt("Wallpaper", 5);
    EXPECT_EQ(Settings::getInt("Wallpaper"), 5) << "the value stays in memory";
    ASSERT_EQ(RecordedLog::lines().size(), 1u);
    EXPECT_EQ(RecordedLog::lines()[0].level, LogLevel::Error);
    fs::remove(dir / "player.settings.json.lock");

    // A directory that cannot be written at all.
    fs::permissions(folder(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (access(folder().c_str(), W_OK) != 0) {  // a root test run can write anyway
        Settings::setInt("Wallpaper", 6);
        fs::permissions(folder(), fs::perms::owner_write, fs::perm_options::add);
        for (const auto& entry : fs::directory_iterator(folder()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("player.settings.json.tmp")) << "no temporary file is left";
    }
    fs::permissions(folder(), fs::perms::owner_write, fs::perm_options::add);

    restart();
    EXPECT_EQ(Settings::getInt("Wallpaper"), 2);
}

TEST_F(SettingsFaultTest, LeftoverTemporaryFilesFromACrashAreIgnoredAndRemoved) {
    Settings::open(folder(), "player");
    Settings::setInt("Wallpaper", 3);
    for (const char* leftover : {"player.settings.json.tmp", "player.settings.json.tmp-Ab12Cd"})
        std::ofstream(dir / leftover) << "{\"Wallpaper\": 9";  // cut off by the crash

    restart();
    EXPECT_EQ(Settings::getInt("Wallpaper"), 3);
    EXPECT_FALSE(warned());
    Settings::setInt("Wallpaper", 4);
    restart();
    EXPECT_EQ(Settings::getInt("Wallpaper"), 4);
    EXPECT_FALSE(fs::exists(dir / "player.settings.json.tmp"));
    EXPECT_FALSE(fs::exists(dir / "player.settings.json.tmp-Ab12Cd"));
}

TEST_F(SettingsFaultTest, EveryCutOrDamagedFileReadsAsAbsentWithAWarning) {
    Settings::open(folder(), "player");
    storeAll(1, 2);
    std::ifstream in(file(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    auto readsAsAbsent = [&](const std::string& bytes, const std::string& what) {
        SCOPED_TRACE(what);
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
        restart();
        EXPECT_TRUE(warned());
        EXPECT_FALSE(Settings::hasKey("Wallpaper"));
        EXPECT_FALSE(Settings::hasKey("Key0"));
    };
    // Every cut that leaves the object unclosed (the writer ends the file with "}\n").
    for (size_t length = 0; length + 2 < whole.size(); length += 97) {
        readsAsAbsent(whole.substr(0, length), "cut after " + std::to_string(length) + " bytes");
    }
    readsAsAbsent(std::string(64, '\0'), "zeroed blocks");
    readsAsAbsent("\xFF\xFE{\0\"\0", "UTF-16 text");
    readsAsAbsent("{\"Wallpaper\": 1e999}", "a number beyond any float");
    readsAsAbsent("{\"Wallpaper\": 2.5}", "a fraction");
    readsAsAbsent("{\"Wallpaper\": null}", "null");
    readsAsAbsent("{\"Wallpaper\": 18446744073709551615}", "the largest unsigned 64-bit value");
    readsAsAbsent("{\"Wallpaper\": 2147483648}", "one beyond the integer range");
    readsAsAbsent("{\"Wallpaper\": -2147483649}", "one below the integer range");
    readsAsAbsent(std::string(100000, '[') , "deep nesting");

    fs::remove(file());
    fs::create_directory(file());
    restart();
    EXPECT_TRUE(warned()) << "a directory in place of the file";
    EXPECT_FALSE(Settings::hasKey("Wallpaper"));
}

// Two processes storing keys of their own in one file while this one keeps reading it: no write
// fails, every read sees a whole file, and in the end the file holds the keys of both.
TEST_F(SettingsFaultTest, TwoWritersAtOnceKeepEveryKeyAndReadersSeeWholeFiles) {
    Settings::open(folder(), "player");
    Settings::setInt("Wallpaper", 1);
    constexpr int kEach = 50;
    auto writer = [](const std::string& prefix) {
        return [prefix] {
            for (int k = 0; k < kEach; ++k) Settings::setInt(prefix + std::to_string(k), k);
        };
    };
    std::vector<pid_t> running = {spawn(writer("A")), spawn(writer("B"))};
    int tornReads = 0;
    while (!running.empty()) {
        restart();
        if (warned() || Settings::getInt("Wallpaper") != 1) ++tornReads;
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            if (waitpid(*it, &status, WNOHANG) == *it) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer logged a failed write";
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
    EXPECT_EQ(tornReads, 0);
    restart();
    for (int k = 0; k < kEach; ++k) {
        EXPECT_EQ(Settings::getInt("A" + std::to_string(k), -1), k);
        EXPECT_EQ(Settings::getInt("B" + std::to_string(k), -1), k);
    }
}

// Two writers of one file killed together at random moments: the file always reads whole, with
// every value stored before they started.
TEST_F(SettingsFaultTest, TwoWritersKilledAtRandomLeaveAWholeFile) {
    Settings::open(folder(), "player");
    storeAll(7, 0);
    std::mt19937 rng(2024);
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        auto forever = [](const char* key) {
            return [key] {
                for (int value = 1;; ++value) Settings::setInt(key, value);
            };
        };
        const pid_t writers[] = {spawn(forever("Wallpaper")), spawn(forever("Ringtone"))};
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng)));
        for (pid_t w : writers) kill(w, SIGKILL);
        for (pid_t w : writers) waitpid(w, nullptr, 0);

        restart();
        EXPECT_FALSE(warned()) << "the file reads whole";
        for (int k = 0; k < kKeys; k += 37) EXPECT_EQ(Settings::getInt("Key" + std::to_string(k), -1), 7);
    }
}

// A symlink where an older build put its temporary file, pointing elsewhere, redirects nothing.
TEST_F(SettingsFaultTest, ASymlinkBesideTheFileRedirectsNoWrite) {
    ScratchDir elsewhere("settings-victim");
    std::ofstream(elsewhere / "victim.txt") << "keep";
    fs::create_symlink(elsewhere / "victim.txt", dir / "player.settings.json.tmp");
    Settings::open(folder(), "player");
    Settings::setInt("Wallpaper", 3);
    std::ifstream in(elsewhere / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep");
    restart();
    EXPECT_EQ(Settings::getInt("Wallpaper"), 3);
}

}  // namespace
}  // namespace kelo

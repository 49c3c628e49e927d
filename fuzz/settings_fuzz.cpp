// The stored settings file. Any file content opens without an error: it reads as settings or,
// damaged, as none with a warning. Settings that were read are written back whole on the next
// change, and that file reads again without a warning and with the same value.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of this process, removed when it exits.
const fs::path& folder() {
    static const struct Scratch {
        fs::path path = fs::temp_directory_path() / ("kelo-settings-fuzz-" + std::to_string(::getpid()));
        ~Scratch() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } scratch;
    return scratch.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelo;
    fs::create_directories(folder());
    const fs::path file = folder() / "player.settings.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    RecordedLog::clear();
    Settings::open(folder(), "player");
    const bool damaged = RecordedLog::contains(LogLevel::Warning, "The stored settings at " + file.string() + " are damaged; starting with none.");
    if (!damaged) {
        // Writing any key rewrites the whole file from memory; reading it again must agree.
        const int before = Settings::getInt("Wallpaper", -12345);
        Settings::setInt("Wallpaper", before);
        RecordedLog::clear();
        Settings::open(folder(), "player");
        fuzz::require(RecordedLog::lines().empty(), "settings written back do not read back");
        fuzz::require(Settings::getInt("Wallpaper", -12345) == before, "a value changed on the way through the file");
    }
    Settings::close();
    return 0;
}

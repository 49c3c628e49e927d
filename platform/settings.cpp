#include "platform/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/log.h"
#include "platform/object.h"

namespace kelo {
namespace {

using Values = std::map<std::string, int, std::less<>>;

struct Store {
    std::filesystem::path file;
    Values values;
};

Store& store() {
    static Store s;
    return s;
}

bool plainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// A descriptor closed when it goes out of scope (writes close theirs themselves, checking).
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

enum class FileState { Missing, Damaged, Read };

// The integers of the file. Something that opens but cannot be read (a folder in the file's
// place, a disk error) is as damaged as bad text, and so is a number beyond the integer range.
FileState readValues(const std::filesystem::path& file, Values& values) {
    values.clear();
    Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (in.fd < 0) return errno == ENOENT ? FileState::Missing : FileState::Damaged;
    std::string text;
    char chunk[16 * 1024];
    for (;;) {
        ssize_t got = ::read(in.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileState::Damaged;
        if (got == 0) break;
        text.append(chunk, size_t(got));
    }
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return FileState::Damaged;
    for (const auto& [key, value] : json.items()) {
        const bool fits = value.is_number_unsigned()  ? value.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                          : value.is_number_integer() ? value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                            value.get<int64_t>() <= std::numeric_limits<int>::max()
                                                      : false;
        if (!fits) {
            values.clear();
            return FileState::Damaged;
        }
        values[key] = int(value.get<int64_t>());
    }
    return FileState::Read;
}

// Writes everything, retrying after interruptions and short writes.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

std::string systemError() { return std::strerror(errno); }

// The file's folder, synced so that a rename in it survives a crash.
bool syncFolder(const std::filesystem::path& folder) {
    Descriptor dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return dir.fd >= 0 && ::fsync(dir.fd) == 0;
}

// Temporary files of writes that a crash ended. Called under the lock: no live write has one then.
void removeLeftovers(const std::filesystem::path& file) {
    std::error_code ec;
    const std::string prefix = file.filename().string() + ".tmp";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    }
}

// The whole file written under a name of its own beside it, synced, renamed over it, and the
// folder synced. An error on any step is logged and leaves the file as it was.
bool replaceFile(const std::filesystem::path& file, const Values& values) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values) json[key] = value;
    const std::string text = json.dump(2) + '\n';

    // mkstemp opens with O_EXCL: a symlink planted at the temporary name cannot redirect the write.
    std::string pattern = file.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Log::error("Could not write the stored settings beside " + file.string() + ": " + systemError() + ".");
        return false;
    }
    const std::filesystem::path temporary(name.data());
    std::string failure;
    if (!writeAll(fd, text) || ::fsync(fd) != 0) failure = systemError();
    if (::close(fd) != 0 && failure.empty()) failure = systemError();
    if (failure.empty() && ::rename(temporary.c_str(), file.c_str()) != 0) failure = systemError();
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        Log::error("Could not write the stored settings to " + file.string() + ": " + failure + ".");
        return false;
    }
    if (!syncFolder(file.parent_path())) {
        Log::error("Could not sync the folder of the stored settings at " + file.string() + ": " + systemError() + ".");
        return false;
    }
    return true;
}

// Changes one key in the file, as one step among every process that writes it: under an exclusive
// lock the file is read again, the change applied to what it holds (so no other writer's keys are
// lost) and the result written back. The settings in memory become the file's. A failure is logged
// and the change stays in memory only.
void writeChange(Store& s, std::string_view key, std::optional<int> value) {
    auto apply = [&](Values& values) {
        if (value) {
            values.insert_or_assign(std::string(key), *value);
        } else if (auto it = values.find(key); it != values.end()) {
            values.erase(it);
        }
    };
    apply(s.values);
    if (s.file.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(s.file.parent_path(), ec);
    std::filesystem::path lockName = s.file;
    lockName += ".lock";
    Descriptor lock{::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600)};
    if (lock.fd < 0) {
        Log::error("Could not lock the stored settings at " + s.file.string() + ": " + systemError() + ".");
        return;
    }
    while (::flock(lock.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            Log::error("Could not lock the stored settings at " + s.file.string() + ": " + systemError() + ".");
            return;
        }
    }
    Values current;
    // A damaged or vanished file is replaced by what this process holds.
    if (readValues(s.file, current) != FileState::Read) current = s.values;
    apply(current);
    removeLeftovers(s.file);
    if (replaceFile(s.file, current)) s.values = std::move(current);
}

}  // namespace

void Settings::open(const std::filesystem::path& directory, std::string_view user) {
    if (!plainFileName(user)) throw ConfigurationError("The settings user name '" + std::string(user) + "' is not a plain name.");
    Store& s = store();
    s.file = directory / (std::string(user) + ".settings.json");
    switch (readValues(s.file, s.values)) {
        case FileState::Missing: Log::warning("No stored settings at " + s.file.string() + "; starting with none."); break;
        case FileState::Damaged:
            Log::warning("The stored settings at " + s.file.string() + " are damaged; starting with none.");
            break;
        case FileState::Read: break;
    }
}

void Settings::close() {
    store().file.clear();
    store().values.clear();
}

const std::filesystem::path& Settings::file() { return store().file; }

bool Settings::hasKey(std::string_view key) { return store().values.find(key) != store().values.end(); }

int Settings::getInt(std::string_view key, int fallback) {
    auto it = store().values.find(key);
    return it == store().values.end() ? fallback : it->second;
}

void Settings::setInt(std::string_view key, int value) { writeChange(store(), key, value); }

void Settings::deleteKey(std::string_view key) {
    if (!hasKey(key)) return;
    writeChange(store(), key, std::nullopt);
}

}  // namespace kelo

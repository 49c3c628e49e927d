#include "platform/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/log.h"
#include "platform/object.h"

namespace kelo {
namespace {

struct Store {
    std::filesystem::path file;
    std::map<std::string, int, std::less<>> values;
};

Store& store() {
    static Store s;
    return s;
}

bool plainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The file's integers, or nothing (with a warning) when it is missing or damaged.
std::map<std::string, int, std::less<>> readFile(const std::filesystem::path& file) {
    std::map<std::string, int, std::less<>> values;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::warning("No stored settings at " + file.string() + "; starting with none.");
        return values;
    }
    // Something that opens but cannot be read (a folder in the file's place, a disk error) is
    // as damaged as bad text.
    std::string text;
    bool readable = true;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        readable = !in.bad();
    } catch (const std::ios_base::failure&) {
        readable = false;
    }
    nlohmann::json json = nlohmann::json(nlohmann::json::value_t::discarded);
    if (readable) json = nlohmann::json::parse(text, nullptr, false);
    bool damaged = json.is_discarded() || !json.is_object();
    if (!damaged) {
        for (const auto& [key, value] : json.items()) {
            if (!value.is_number_integer() || value.get<int64_t>() < std::numeric_limits<int>::min() ||
                value.get<int64_t>() > std::numeric_limits<int>::max()) {
                damaged = true;
                break;
            }
            values[key] = int(value.get<int64_t>());
        }
    }
    if (damaged) {
        Log::warning("The stored settings at " + file.string() + " are damaged; starting with none.");
        values.clear();
    }
    return values;
}

void writeFile(const Store& s) {
    if (s.file.empty()) return;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : s.values) json[key] = value;
    std::filesystem::path temp = s.file;
    temp += ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(s.file.parent_path(), ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << json.dump(2) << '\n';
        out.flush();
        if (!out) {
            Log::error("Could not write the stored settings to " + temp.string() + ".");
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    // On disk before the rename, so the file is either the old one or the whole new one.
    if (int fd = ::open(temp.c_str(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::rename(temp, s.file, ec);
    if (ec) {
        Log::error("Could not replace the stored settings at " + s.file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
    }
}

}  // namespace

void Settings::open(const std::filesystem::path& directory, std::string_view user) {
    if (!plainFileName(user)) throw ConfigurationError("The settings user name '" + std::string(user) + "' is not a plain name.");
    Store& s = store();
    s.file = directory / (std::string(user) + ".settings.json");
    s.values = readFile(s.file);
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

void Settings::setInt(std::string_view key, int value) {
    Store& s = store();
    auto it = s.values.find(key);
    if (it == s.values.end())
        s.values.emplace(std::string(key), value);
    else
        it->second = value;
    writeFile(s);
}

void Settings::deleteKey(std::string_view key) {
    Store& s = store();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    writeFile(s);
}

}  // namespace kelo

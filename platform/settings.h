#pragma once
// Stored settings: integers by key, kept across runs, one file per user.
//
// The settings of the open user live in memory and are written to the user's file on every
// change, atomically (a temporary file of a unique name beside it, synced, then a rename, then the
// folder synced), so a crash never leaves a half-written file. Several processes may read and
// write one file at once: a change is made under a lock on "<file>.lock", to the file as it then
// is, so no process loses another's keys, and readers only ever see whole files. A missing or
// damaged file (bad text, a value beyond the integer range) reads as no settings, with a warning.
// Until a user is opened the settings are kept in memory only. Process-wide; they survive scene
// loads.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelo {

class Settings {
public:
    // Opens the settings of `user` from `directory`/`user`.settings.json, replacing those in
    // memory. The user name must be a plain file name (no separators, not "." or ".."); other
    // names throw ConfigurationError.
    static void open(const std::filesystem::path& directory, std::string_view user);
    // Forgets the open user and every setting in memory (the file stays).
    static void close();
    // The file of the open user; empty while none is open.
    static const std::filesystem::path& file();

    static bool hasKey(std::string_view key);
    // The stored integer, or `fallback` (default 0) when the key is absent.
    static int getInt(std::string_view key, int fallback = 0);
    // Stores the integer and writes the file; the settings in memory then also hold what other
    // processes wrote meanwhile. A failed write is logged as an error and the value stays in memory.
    static void setInt(std::string_view key, int value);
    static void deleteKey(std::string_view key);
};

}  // namespace kelo

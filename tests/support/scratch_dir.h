#pragma once
// A fresh, empty folder of the running test's own, under $KELO_TEST_TMP (or the system's
// temporary folder), removed with everything in it when the ScratchDir goes. The name is unique,
// so tests that run in parallel processes never share one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelo {

class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "kelo") {
        namespace fs = std::filesystem;
        const char* root = std::getenv("KELO_TEST_TMP");
        fs::path base = root ? fs::path(root) : fs::temp_directory_path();
        fs::create_directories(base);
        std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a scratch folder under " << base;
        path_ = pattern;
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A test may have taken its own write permission away.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace kelo

#pragma once
// Writing a folder of output files so that nothing is ever half-written in it: the files go to
// a new temporary folder beside the target, which becomes the target once every file is
// complete. Into a folder that already exists, each finished file is moved over its old
// version; files of other names are left alone.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelo::cli {

class OutputFolder {
public:
    // Checks the target and makes the temporary folder. Throws UsageError when the target is
    // something other than a folder or the temporary folder cannot be made beside it.
    explicit OutputFolder(const std::filesystem::path& target);
    // Removes the temporary folder and what it holds unless commit() ran.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Writes one file (a plain name, no folders) into the temporary folder. Throws UsageError
    // when it cannot be written.
    void write(std::string_view name, std::string_view bytes);
    // Puts the files in place. Throws UsageError when they cannot be moved.
    void commit();

    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path target_;     // where the files end up (a symlink's target resolved)
    std::filesystem::path temporary_;  // empty once committed
    bool targetExists_ = false;
};

}  // namespace kelo::cli

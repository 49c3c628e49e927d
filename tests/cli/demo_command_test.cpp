// kelo demo, run in-process through the command line: its report, its output folder and its
// refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/in_process_run.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

using DemoRun = CommandRun;

// Checks the demo command from both sides: what it prints and what it leaves on disk. runDemo puts
// "demo" in front of the arguments and runs the line in this process, while readFile and entries
// look at the files afterwards. Each test with an output folder places it inside a scratch folder,
// so a listing of the scratch folder shows whether anything else was left there.
DemoRun runDemo(std::vector<std::string> args) {
    args.insert(args.begin(), "demo");
    return runKelo(std::move(args));
}

// Binary mode keeps the bytes as they are, which the PNG check needs. A file that cannot be opened
// reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Sorted because directory_iterator gives its entries in no set order. Only the names directly in
// the folder are listed, not those in folders below it.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KeloDemo, PrintsTheReport) {
    const DemoRun run = runDemo({"--frames", "90", "--seed", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* part : {"seed 3", "Avatar", "race", "Body shape", "height", "Save and load", "binary",
                             "loaded avatar equals the saved one", "Frames    90 at 60 per second"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(run.out.find(part), std::string::npos) << run.out;
    }
    EXPECT_EQ(run.out.find("DIFFERS"), std::string::npos) << run.out;
}

TEST(KeloDemo, WritesPicturesAndTheReplayPageIntoANewFolder) {
    const ScratchDir dir("demo-out");
    // The folder itself is not there yet but its parent is, so the command has to make exactly one
    // level.
    const fs::path out = dir / "demo-output";
    const DemoRun run = runDemo({"--frames", "60", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"index.html", "report.txt", "skeleton_front.png", "skeleton_front.svg",
                             "skeleton_side.png", "skeleton_side.svg", "camera_path.png", "camera_path.svg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(out / name));
    }
    // These eight bytes are the signature that opens every PNG file.
    EXPECT_EQ(readFile(out / "skeleton_front.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(readFile(out / "skeleton_side.svg").find("<svg"), std::string::npos);
    // The saved report is the printed one without the closing line, so adding that line back must
    // give standard output exactly.
    EXPECT_EQ(readFile(out / "report.txt") + "\nPictures and the replay page: " + (out / "index.html").string() + "\n",
              run.out);
    // Nothing is left beside the folder.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"demo-output"});
    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // A private temporary folder has mode 0700, in which the group read bit (040) is off. Finding
    // the bit set shows that the finished folder did not keep that mode.
    EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "the folder keeps the private mode of a temporary folder";
}

TEST(KeloDemo, RewritesItsFilesInAFolderThatExistsAndLeavesOthers) {
    const ScratchDir dir("demo-out");
    const fs::path out = dir / "demo-output";
    fs::create_directory(out);
    std::ofstream(out / "index.html") << "old page";
    // The command does not write a file of this name, so it must outlive the run unchanged.
    // Swapping the whole folder for a new one would lose it.
    std::ofstream(out / "notes.txt") << "mine";
    ASSERT_EQ(runDemo({"--frames", "30", "--out", out.string()}).status, 0);
    EXPECT_NE(readFile(out / "index.html"), "old page");
    EXPECT_EQ(readFile(out / "notes.txt"), "mine");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"demo-output"});
}

// Covers both numbers out of range and output paths that cannot become a folder. The scratch
// folder starts with one plain file, which serves as a bad output, as a bad parent and as the
// thing that must stay untouched.
TEST(KeloDemo, RefusesBadInputWithOneLineAndWritesNothing) {
    const ScratchDir dir("demo-bad");
    std::ofstream(dir / "a-file") << "not a folder";
    const struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"no frames", {"--frames", "0"}},
        {"negative frames", {"--frames", "-5"}},
        {"frames that are no number", {"--frames", "many"}},
        {"frames beyond the limit", {"--frames", "100000000"}},
        {"frames as a fraction", {"--frames", "2.5"}},
        {"no frames per second", {"--fps", "0"}},
        {"NaN frames per second", {"--fps", "nan"}},
        {"a negative seed", {"--seed", "-1"}},
        {"an output that is a file", {"--frames", "5", "--out", (dir / "a-file").string()}},
        {"an output whose parent is missing", {"--frames", "5", "--out", (dir / "missing" / "out").string()}},
        {"an output under a file", {"--frames", "5", "--out", (dir / "a-file" / "out").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DemoRun run = runDemo(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Has to come before the newline check: on empty text both find and size() - 1 give npos,
        // and that check would pass with no message at all.
        ASSERT_FALSE(run.err.empty());
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // "starts with" test.
        EXPECT_EQ(run.err.rfind("kelo: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    // One listing after all the cases: it shows that no missing parent was made and no temporary
    // folder stayed behind.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"a-file"});
    EXPECT_EQ(readFile(dir / "a-file"), "not a folder");
}

TEST(KeloDemo, AnOutputThatCannotBeWrittenLeavesNoTemporaryFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const ScratchDir dir("demo-readonly");
    // Read and execute let the folder be listed and entered, but without write permission nothing
    // can be created in it.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const DemoRun run = runDemo({"--frames", "5", "--out", (dir / "out").string()});
    // Write permission comes back before the checks, so a failed check cannot leave a folder whose
    // content nobody can delete.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(entries(dir.path()).empty());
}

}  // namespace
}  // namespace kelo

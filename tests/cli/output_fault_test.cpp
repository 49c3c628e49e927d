// `kelo` when its output cannot be written: a file write that fails part-way (the file-size limit
// reached), a folder in the output file's place, and a standard output that refuses the bytes. Each run fails with exit status 2 and one line on standard error; an existing output
// file keeps its old bytes and no temporary file is left beside it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

class KeloOutputFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // A record of some 5 kB: far more than one block of the file-size limit below.
        std::string json = R"({"RaceName":"HumanFemale","Wardrobe":[)";
        for (int i = 0; i < 400; ++i) json += (i ? ",\"Shirt" : "\"Shirt") + std::to_string(i) + "\"";
        write(dir / "big.json", json + "]}");
        write(dir / "keep.txt", "precious");
    }
    static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs a shell line that calls kelo ("KELO" stands for the binary); returns its exit status and
    // keeps standard error.
    int run(std::string line) {
        line.replace(line.find("KELO"), 4, std::string("'") + KELO_BINARY + "'");
        int raw = std::system(("cd '" + dir.path().string() + "' && (" + line + ") 2> stderr").c_str());
        err = read(dir / "stderr");
        fs::remove(dir / "stderr");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // The folder holds exactly big.json and keep.txt.
    void expectNothingLeftBehind() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"big.json", "keep.txt"}));
    }

    ScratchDir dir{"kelo-output"};
    std::string err;
};

TEST_F(KeloOutputFaults, AFileWriteThatFailsPartWayKeepsTheOldFile) {
    // One kilobyte of file size allowed, and the signal that would end the process ignored, so the
    // write itself fails.
    EXPECT_EQ(run("trap '' XFSZ; ulimit -f 1; KELO avatar convert --from json --to text -i big.json -o keep.txt"), 2);
    EXPECT_EQ(err.rfind("kelo: cannot write output file \"keep.txt\"", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(read(dir / "keep.txt"), "precious");
    expectNothingLeftBehind();
}

TEST_F(KeloOutputFaults, AFolderInPlaceOfTheOutputFileIsLeftAsItWas) {
    fs::create_directory(dir / "out");
    write(dir / "out" / "inside.txt", "kept");
    EXPECT_EQ(run("KELO avatar convert --from json --to text -i big.json -o out"), 2);
    EXPECT_EQ(err.rfind("kelo: cannot write output file \"out\"", 0), 0u) << err;
    EXPECT_EQ(read(dir / "out" / "inside.txt"), "kept");
    fs::remove_all(dir / "out");
    expectNothingLeftBehind();
}

TEST_F(KeloOutputFaults, StandardOutputThatCannotBeWrittenIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* command : {"avatar convert --from json --to text -i big.json", "avatar show -i big.json"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(run(std::string("KELO ") + command + " > /dev/full"), 2);
        EXPECT_EQ(err, "kelo: cannot write to standard output\n");
    }
}

}  // namespace
}  // namespace kelo

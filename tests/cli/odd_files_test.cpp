// `kelo` given files that are not plain files: folders and unreadable files as input, input beyond
// --max-input, and devices, FIFOs and symlinks as output. Every refusal is one line on standard
// error with its exit status; an output that is not a regular file is written, never replaced.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/record_files.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Runs the real binary through the shell against files that are not plain files, as input and as
// output. The fixture makes a scratch folder holding one small record, run executes a shell line
// there and keeps standard error, and names shows what the folder holds afterwards. Most tests
// convert that record and compare the result with its known text form, then check that the odd
// file is still of its own kind. The signal test instead forks and uses the file-replacing class
// directly, because it must stop between a write and its commit.
constexpr const char* kRecord = R"({"RaceName":"HumanFemale","Wardrobe":["FemaleShirt01"]})";
// The text form of kRecord, to the byte and with no newline at the end. The two constants have to
// change together.
constexpr const char* kRecordText = "AA*|R:HumanFemale|W:FemaleShirt01,|";

// A file that is missing or cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a fresh folder that already holds record.json, which is why that name appears in
// the listings the tests expect.
class KeloOddFiles : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(dir / "record.json", std::ios::binary) << kRecord; }

    // Runs a shell line in the scratch folder ("KELO" stands for the binary); returns the exit
    // status and keeps standard error.
    int run(std::string line) {
        // Only the first KELO is replaced, so a line can call the binary once; a line without it
        // makes replace throw. The quotes keep a path with spaces in one word.
        line.replace(line.find("KELO"), 4, std::string("'") + KELO_BINARY + "'");
        // The brackets make the redirection cover the whole line, pipes and background jobs
        // included. The error file goes beside the scratch folder, not into it, so that it cannot
        // show up in names or be taken for a leftover.
        int raw = std::system(("cd '" + dir.path().string() + "' && (" + line + ") 2> ../stderr-" +
                               dir.path().filename().string())
                                  .c_str());
        const fs::path errFile = dir.path().parent_path() / ("stderr-" + dir.path().filename().string());
        err = readFile(errFile);
        fs::remove(errFile);
        // A shell that did not exit normally gives -1, which no test expects.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // Sorted, since the iterator's order is not fixed and the tests compare whole lists.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir.path())) out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    ScratchDir dir{"kelo-odd"};
    std::string err;
};

TEST_F(KeloOddFiles, InputThatIsNoReadableFileIsOneLineOfError) {
    fs::create_directory(dir / "folder");
    struct Case {
        const char* line;
        int status;
        const char* message;
    };
    // Input that cannot be read gives status 2, input over the limit status 1. The record is 55
    // bytes long, so a limit of 20 refuses it both from a file and from a pipe, where no size is
    // known beforehand. The limit is accepted before or after the command words, and 64KiB counts
    // as 65536 bytes.
    std::vector<Case> cases = {
        {"KELO avatar convert --from json --to text -i folder", 2, "kelo: input file \"folder\" is a folder, not a file\n"},
        {"KELO avatar show < folder", 2, "kelo: standard input is a folder, not a file\n"},
        {"KELO avatar convert --from json --to text --max-input 20 -i record.json", 1,
         "kelo: input file \"record.json\" holds more than 20 bytes, the most a command reads"},
        {"cat record.json | KELO --max-input 20 avatar convert --from json --to text", 1,
         "kelo: standard input holds more than 20 bytes"},
        // A device without end is read only as far as the limit.
        {"KELO avatar show --max-input 64KiB -i /dev/zero", 1, "kelo: input file \"/dev/zero\" holds more than 65536 bytes"},
    };
    // On Linux this file opens without trouble, but reading it from the start fails, because
    // nothing is mapped at address 0. That reaches the error of a failed read, not of a failed
    // open.
    if (fs::exists("/proc/self/mem"))
        cases.push_back({"KELO avatar show -i /proc/self/mem", 2, "kelo: cannot read input file \"/proc/self/mem\": "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.status);
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(KeloOddFiles, InputUpToTheLimitIsRead) {
    // The limit equals the record's length, 55, so this pins the boundary: a file of exactly the
    // limit is still read.
    const std::string limit = std::to_string(std::string(kRecord).size());
    EXPECT_EQ(run("KELO avatar convert --from json --to text --max-input " + limit + " -i record.json -o out.txt"), 0) << err;
    EXPECT_EQ(readFile(dir / "out.txt"), kRecordText);
}

TEST_F(KeloOddFiles, AFifoIsWrittenNotReplaced) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader, so cat has to start in the background first.
    // The final wait lets cat finish before "got" is read. If the FIFO were swapped for a regular
    // file, cat would go on waiting for a writer and the line would not end.
    EXPECT_EQ(run("cat fifo > got & KELO avatar convert --from json --to text -i record.json -o fifo; wait"), 0) << err;
    EXPECT_EQ(readFile(dir / "got"), kRecordText);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "got", "record.json"}));
}

TEST_F(KeloOddFiles, ACharacterDeviceIsWrittenNotReplaced) {
    // A null device of our own: the system's must never be at stake in a test.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device here";
    EXPECT_EQ(run("KELO avatar convert --from json --to text -i record.json -o null"), 0) << err;
    // Still a device, so the output was not renamed over it; the listing below shows no temporary
    // file either.
    EXPECT_TRUE(fs::is_character_file(dir / "null"));
    EXPECT_EQ(names(), (std::vector<std::string>{"null", "record.json"}));
}

TEST_F(KeloOddFiles, ASocketIsRefusedAndLeftInPlace) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = (dir / "socket").string();
    // sun_path is a fixed array that must also hold the closing zero, so a name of exactly its
    // size is already too long.
    if (name.size() >= sizeof address.sun_path) GTEST_SKIP() << "the scratch path is too long for a socket";
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // bind is what creates the socket file. Nobody has to listen on it, since the command must
    // refuse it by its kind.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(run("KELO avatar convert --from json --to text -i record.json -o socket"), 2);
    EXPECT_EQ(err, "kelo: cannot write output file \"socket\": it is a socket\n");
    EXPECT_TRUE(fs::is_socket(dir / "socket"));
    ::close(listener);
}

TEST_F(KeloOddFiles, ASymlinkIsWrittenThroughToItsTarget) {
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real" / "old.txt") << "old";
    // A relative target is resolved from the folder of the link, not from the working directory.
    fs::create_symlink("real/old.txt", dir / "link");
    fs::create_symlink("link", dir / "link-to-link");
    fs::create_symlink("real/new.txt", dir / "dangling");
    for (const char* output : {"link", "link-to-link"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(run(std::string("KELO avatar convert --from json --to text -i record.json -o ") + output), 0) << err;
        EXPECT_TRUE(fs::is_symlink(dir / output));
        EXPECT_EQ(readFile(dir / "real" / "old.txt"), kRecordText);
        // Puts the old bytes back, so the second link cannot pass on what the first one wrote.
        std::ofstream(dir / "real" / "old.txt") << "old";
    }
    // A symlink to a file not there yet makes the file.
    EXPECT_EQ(run("KELO avatar convert --from json --to text -i record.json -o dangling"), 0) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(readFile(dir / "real" / "new.txt"), kRecordText);
    EXPECT_EQ(names(), (std::vector<std::string>{"dangling", "link", "link-to-link", "real", "record.json"}));
    std::vector<std::string> real;
    // The target's folder is listed as well, because a temporary file for a write through a link
    // could be left there and not beside the link.
    for (const auto& entry : fs::directory_iterator(dir / "real")) real.push_back(entry.path().filename().string());
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, (std::vector<std::string>{"new.txt", "old.txt"}));
}

// A run ended by a signal while its output is half-written leaves no temporary file behind, and
// the file it was to replace keeps its old bytes. A signal the run ignores does not end it.
TEST_F(KeloOddFiles, SignalsDuringAWriteRemoveTheTemporaryFile) {
    std::ofstream(dir / "out.txt") << "old";
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The signal has to end a process, so a child takes it and the parent looks at what is
        // left on disk.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            cli::ReplacingFile file((dir / "out.txt").string(), "out.txt");
            // No commit follows, so these bytes must not reach out.txt.
            file.write("half of the bytes");
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // If the signal were swallowed, the child would go on to its _exit(0) and count as a
        // normal exit, which fails here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(names(), (std::vector<std::string>{"out.txt", "record.json"}));
        EXPECT_EQ(readFile(dir / "out.txt"), "old");
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);
        // SIGHUP is already ignored when the ReplacingFile is made, the state in which nohup
        // starts a program. The signal raised after the write must then change nothing.
        cli::ReplacingFile file((dir / "out.txt").string(), "out.txt");
        file.write("new");
        ::raise(SIGHUP);
        // Reached only if the child outlived the signal. It puts the new bytes in place of "old",
        // which the parent reads back below.
        file.commit();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(dir / "out.txt"), "new");
}

}  // namespace
}  // namespace kelo

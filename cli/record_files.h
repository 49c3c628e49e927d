#pragma once
// Reading a command's input and writing its output: standard streams by default, or files. Every
// subcommand reads and writes through here, so each one gets the same limits and the same care:
// - input is read up to the run's --max-input bytes and refused beyond it, before it is read
//   whole; a folder, or a file that opens but cannot be read, is refused with one line;
// - a regular output file is never half-written: the bytes go to a temporary file beside it,
//   which replaces the file only once complete and synced. Through a symlink that happens beside
//   the symlink's target; a device or FIFO is written directly, never replaced. SIGINT, SIGTERM
//   or SIGHUP during the write remove the temporary file before the run ends.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"

namespace kelo::cli {

// All bytes of the file, or of the run's standard input when no path is given. Throws UsageError
// when the file cannot be opened or read (a folder included), and InvalidInputError when it holds
// more than io.maxInput bytes.
std::string readInput(const std::optional<std::string>& path, const Io& io);

// Writes the bytes to the file (as above) or, without a path, to io.out. Throws UsageError when
// the file cannot be written; an existing file is then left as it was.
void writeOutput(const std::optional<std::string>& path, std::string_view bytes, const Io& io);

// A regular file written under a temporary name beside it, which takes the file's name only when
// committed. Until then SIGINT, SIGTERM and SIGHUP remove the temporary file before they end the
// run (signals the run ignores stay ignored); a ReplacingFile that goes uncommitted removes it too.
// Errors throw UsageError naming `shown`, the name the user gave. One is written at a time.
class ReplacingFile {
public:
    ReplacingFile(std::string target, std::string shown);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(std::string_view bytes);
    // Syncs the bytes, renames the temporary file over the target and syncs the folder.
    void commit();

private:
    [[noreturn]] void fail(const std::string& reason);

    std::string target_;
    std::string shown_;
    std::string temporary_;
    int fd_ = -1;
    struct SignalCleanup;
    std::unique_ptr<SignalCleanup> cleanup_;
};

// Input read piece by piece, as a batch of records is: the same sources and checks as readInput,
// without a limit on the whole (the reader limits what it holds).
class InputStream {
public:
    InputStream(const std::optional<std::string>& path, const Io& io);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Reads up to `size` bytes; 0 at the end. Throws UsageError when the input cannot be read.
    size_t read(char* buffer, size_t size);

private:
    std::istream* stream_ = nullptr;  // when there is no descriptor
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string what_;
};

// Output written piece by piece: standard output as it comes, a device or FIFO directly, or a
// regular file through a ReplacingFile that takes the file's name at finish(); an output not
// finished leaves an existing file as it was.
class OutputSink {
public:
    OutputSink(const std::optional<std::string>& path, const Io& io);
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    void write(std::string_view bytes);
    void finish();

private:
    std::ostream* stream_ = nullptr;
    int fd_ = -1;  // a device or FIFO
    std::unique_ptr<ReplacingFile> file_;
    std::string shown_;
};

}  // namespace kelo::cli

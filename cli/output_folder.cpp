/*
 * Builds an output folder under a temporary name beside its target and moves it into place on
 * commit, so unfinished results stay out of the target while files are being written. The
 * constructor makes the temporary folder, write adds files to it, and commit renames the folder,
 * or its files one by one if the target exists. Destruction without a commit removes it. One
 * process-wide record tells the signal handlers what to delete, so only one folder can be armed at
 * a time.
 */
#include "cli/output_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "cli/command_line.h"

namespace kelo::cli {

namespace fs = std::filesystem;

namespace {

// The default argument is evaluated at each call, so it picks up the errno of that moment.
std::string systemError(int error = errno) { return std::strerror(error); }

// What a stopping signal must remove: the temporary folder and the files written into it, kept
// in fixed storage because a signal handler may not allocate.
struct Leftovers {
    static constexpr int kMaxFiles = 64;
    static constexpr size_t kMaxPath = 4096;
    char folder[kMaxPath] = {};
    char files[kMaxFiles][kMaxPath] = {};
    // volatile sig_atomic_t is the type that a handler and the code it interrupts can both access
    // without seeing a half-written value.
    volatile sig_atomic_t fileCount = 0;
    volatile sig_atomic_t armed = 0;
};
Leftovers leftovers;

// Uses only calls allowed in a signal handler. The files go first because rmdir removes only an
// empty folder. The raised signal stays blocked until the handler returns, and then its default
// action ends the process.
void removeLeftovers(int signal) {
    if (leftovers.armed) {
        for (int i = 0; i < leftovers.fileCount; ++i) ::unlink(leftovers.files[i]);
        ::rmdir(leftovers.folder);
    }
    // Ends the process as the signal would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void copyPath(char* to, const std::string& from) {
    std::strncpy(to, from.c_str(), Leftovers::kMaxPath - 1);
    // strncpy writes no terminator when the source fills the whole count.
    to[Leftovers::kMaxPath - 1] = '\0';
}

// The path and the zero count are stored before `armed` is set, so a signal in between finds
// nothing to act on.
void arm(const fs::path& folder) {
    copyPath(leftovers.folder, folder.string());
    leftovers.fileCount = 0;
    leftovers.armed = 1;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = removeLeftovers;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void disarm() {
    leftovers.armed = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
}

// write may accept only part of the bytes: if 4 of 10 are taken, the loop goes on with the other
// 6. A call interrupted by a signal is repeated.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

}  // namespace

OutputFolder::OutputFolder(const fs::path& target) {
    if (target.empty()) throw UsageError("--out needs a folder name");
    std::error_code ec;
    target_ = target;
    // Through a symlink, the files go beside its target.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        target_ = fs::weakly_canonical(target, ec);
        if (ec) throw UsageError("cannot use output folder \"" + target.string() + "\": " + ec.message());
    }
    const fs::file_status status = fs::status(target_, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status))
            throw UsageError("output folder \"" + target.string() + "\" exists and is not a folder");
        targetExists_ = true;
    }
    // Using the target's own parent keeps both names in one directory, as rename cannot cross file
    // systems. A target of "out" gives "./out.tmp-XXXXXX", whose last six characters mkdtemp
    // replaces in place.
    fs::path parent = target_.parent_path();
    if (parent.empty()) parent = ".";
    std::string pattern = (parent / (target_.filename().string() + ".tmp-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw UsageError("cannot create output folder \"" + target.string() + "\": " + systemError());
    temporary_ = pattern;
    arm(temporary_);
}

// An empty path means that commit has finished and nothing is left to remove.
OutputFolder::~OutputFolder() {
    if (temporary_.empty()) return;
    std::error_code ec;
    fs::remove_all(temporary_, ec);
    disarm();
}

void OutputFolder::write(std::string_view name, std::string_view bytes) {
    const fs::path path = temporary_ / std::string(name);
    // Recorded before the file is created, and the path before the count, so a signal at any point
    // finds a complete entry.
    if (leftovers.fileCount < Leftovers::kMaxFiles) {
        copyPath(leftovers.files[leftovers.fileCount], path.string());
        leftovers.fileCount = leftovers.fileCount + 1;
    }
    // O_EXCL makes a second write of the same name fail instead of replacing the first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool written = fd >= 0 && writeAll(fd, bytes);
    // Saved before close, which may change errno. A failing close counts as a failed write too,
    // since some errors surface only there.
    int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        throw UsageError("cannot write \"" + (target_ / std::string(name)).string() + "\": " + systemError(error));
}

void OutputFolder::commit() {
    if (!targetExists_) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            throw UsageError("cannot create output folder \"" + target_.string() + "\": " + systemError());
        // A new folder gets the mode of any new folder, not the temporary folder's 0700.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(target_.c_str(), 0777 & ~mask);
    } else {
        std::error_code ec;
        // Files of the same name in the target are replaced; its other files stay.
        for (const fs::directory_entry& entry : fs::directory_iterator(temporary_, ec)) {
            const fs::path to = target_ / entry.path().filename();
            if (::rename(entry.path().c_str(), to.c_str()) != 0)
                throw UsageError("cannot write \"" + to.string() + "\": " + systemError());
        }
        if (ec) throw UsageError("cannot read the temporary folder \"" + temporary_.string() + "\": " + ec.message());
        fs::remove(temporary_, ec);
    }
    // Tells the destructor that there is nothing to remove.
    temporary_.clear();
    disarm();
}

}  // namespace kelo::cli

#include "cli/record_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <ostream>
#include <vector>

namespace kelo::cli {

namespace {

std::string systemError() { return std::strerror(errno); }

// Closes a descriptor when it goes out of scope (the write path closes its own, checking).
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

InvalidInputError tooLarge(const std::string& what, size_t maxInput) {
    return InvalidInputError(what + " holds more than " + std::to_string(maxInput) +
                             " bytes, the most a command reads (raise it with --max-input BYTES)");
}

// Appends a chunk, refusing input that grows beyond the limit.
void append(std::string& bytes, const char* chunk, size_t size, const std::string& what, size_t maxInput) {
    if (size > maxInput - bytes.size()) throw tooLarge(what, maxInput);
    bytes.append(chunk, size);
}

// The status of an input's descriptor; a folder is refused.
struct stat inspectInput(int fd, const std::string& what) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw UsageError("cannot read " + what + ": " + systemError());
    if (S_ISDIR(info.st_mode)) throw UsageError(what + " is a folder, not a file");
    return info;
}

int openInput(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw UsageError("cannot open input file \"" + path + "\": " + systemError());
    return fd;
}

// Reads what the descriptor has, up to size bytes, retrying after interruptions.
size_t readSome(int fd, char* buffer, size_t size, const std::string& what) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return size_t(got);
        if (errno != EINTR) throw UsageError("cannot read " + what + ": " + systemError());
    }
}

std::string readDescriptor(int fd, const std::string& what, size_t maxInput) {
    const struct stat info = inspectInput(fd, what);
    std::string bytes;
    if (S_ISREG(info.st_mode)) {
        if (uint64_t(info.st_size) > maxInput) throw tooLarge(what, maxInput);
        bytes.reserve(size_t(info.st_size));
    }
    std::vector<char> chunk(64 * 1024);
    while (size_t got = readSome(fd, chunk.data(), chunk.size(), what)) append(bytes, chunk.data(), got, what, maxInput);
    return bytes;
}

std::string readStream(std::istream& in, size_t maxInput) {
    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        append(bytes, chunk.data(), size_t(in.gcount()), "standard input", maxInput);
    }
    if (in.bad()) throw UsageError("cannot read standard input");
    return bytes;
}

// Writes everything, retrying after interruptions and short writes.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

// The name a chain of symlinks ends at (the name itself when it is none); the final name need not
// exist yet.
std::string followSymlinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
        std::vector<char> target(PATH_MAX + 1);
        ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (length < 0) throw UsageError("cannot write output file \"" + path + "\": " + systemError());
        fs::path next(std::string(target.data(), size_t(length)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    errno = ELOOP;
    throw UsageError("cannot write output file \"" + path + "\": " + systemError());
}

// The mode a new output file gets: the target's own when it exists, else 0666 less the umask.
mode_t outputMode(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary file of the write in progress, for the signal handler: a fixed buffer, since a
// handler may not allocate.
char pendingTemporary[PATH_MAX + 1];
volatile sig_atomic_t temporaryPending = 0;

void removeTemporaryAndStop(int signal) {
    if (temporaryPending) ::unlink(pendingTemporary);
    // The handler was reset to the default on entry: the signal ends the run once this returns.
    ::raise(signal);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

// The handlers of the signals that end a run, for as long as a temporary file exists.
struct ReplacingFile::SignalCleanup {
    sigset_t signals;
    struct sigaction previous[std::size(kCleanupSignals)];

    SignalCleanup() {
        sigemptyset(&signals);
        for (int s : kCleanupSignals) sigaddset(&signals, s);
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndStop;
        action.sa_flags = SA_RESETHAND;
        action.sa_mask = signals;
        for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            ::sigaction(kCleanupSignals[i], nullptr, &previous[i]);
            if (previous[i].sa_handler == SIG_DFL) ::sigaction(kCleanupSignals[i], &action, nullptr);
        }
    }
    ~SignalCleanup() {
        temporaryPending = 0;
        for (size_t i = 0; i < std::size(kCleanupSignals); ++i) ::sigaction(kCleanupSignals[i], &previous[i], nullptr);
    }

    // Makes the temporary file from the pattern (rewritten to its name), holding the signals back
    // until the handler knows the name. A descriptor, or -1 with errno set.
    int create(std::vector<char>& pattern) {
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &signals, &before);
        int fd = -1;
        if (pattern.size() > sizeof pendingTemporary) {
            errno = ENAMETOOLONG;
        } else if ((fd = ::mkstemp(pattern.data())) >= 0) {
            std::memcpy(pendingTemporary, pattern.data(), pattern.size());
            temporaryPending = 1;
        }
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = error;
        return fd;
    }
};

ReplacingFile::ReplacingFile(std::string target, std::string shown)
    : target_(std::move(target)), shown_(std::move(shown)), cleanup_(std::make_unique<SignalCleanup>()) {
    std::string pattern = target_ + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = cleanup_->create(name);
    if (fd_ < 0) fail(systemError());
    temporary_ = name.data();
    if (::fchmod(fd_, outputMode(target_)) != 0) fail(systemError());
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingFile::fail(const std::string& reason) {
    // The destructor does not run for a constructor that throws: clean up here.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    cleanup_.reset();
    throw UsageError("cannot write output file \"" + shown_ + "\": " + reason);
}

void ReplacingFile::write(std::string_view bytes) {
    if (!writeAll(fd_, bytes)) fail(systemError());
}

void ReplacingFile::commit() {
    if (::fsync(fd_) != 0) fail(systemError());
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(systemError());
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(systemError());
    temporary_.clear();
    cleanup_.reset();
    // The rename reaches the disk with the folder.
    const std::string folder = std::filesystem::path(target_).parent_path().string();
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string readInput(const std::optional<std::string>& path, const Io& io) {
    if (!path) {
        if (io.inDescriptor >= 0) return readDescriptor(io.inDescriptor, "standard input", io.maxInput);
        return readStream(io.in, io.maxInput);
    }
    OpenFile file{openInput(*path)};
    return readDescriptor(file.fd, "input file \"" + *path + "\"", io.maxInput);
}

void writeOutput(const std::optional<std::string>& path, std::string_view bytes, const Io& io) {
    OutputSink sink(path, io);
    sink.write(bytes);
    sink.finish();
}

InputStream::InputStream(const std::optional<std::string>& path, const Io& io) {
    if (!path) {
        what_ = "standard input";
        if (io.inDescriptor < 0) {
            stream_ = &io.in;
            return;
        }
        fd_ = io.inDescriptor;
    } else {
        what_ = "input file \"" + *path + "\"";
        fd_ = openInput(*path);
        ownsFd_ = true;
    }
    try {
        inspectInput(fd_, what_);
    } catch (...) {
        if (ownsFd_) ::close(fd_);
        throw;
    }
}

InputStream::~InputStream() {
    if (ownsFd_) ::close(fd_);
}

size_t InputStream::read(char* buffer, size_t size) {
    if (fd_ >= 0) return readSome(fd_, buffer, size, what_);
    stream_->read(buffer, std::streamsize(size));
    if (stream_->bad()) throw UsageError("cannot read " + what_);
    return size_t(stream_->gcount());
}

// Devices and FIFOs are written as they are: replacing one would put a plain file in its place.
OutputSink::OutputSink(const std::optional<std::string>& path, const Io& io) {
    if (!path) {
        stream_ = &io.out;
        return;
    }
    shown_ = *path;
    const std::string target = followSymlinks(*path);
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISSOCK(info.st_mode)) throw UsageError("cannot write output file \"" + shown_ + "\": it is a socket");
    if (exists && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode))) {
        fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) throw UsageError("cannot write output file \"" + shown_ + "\": " + systemError());
    } else {
        file_ = std::make_unique<ReplacingFile>(target, *path);
    }
}

OutputSink::~OutputSink() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputSink::write(std::string_view bytes) {
    if (stream_) {
        stream_->write(bytes.data(), std::streamsize(bytes.size()));
        stream_->flush();
    } else if (file_) {
        file_->write(bytes);
    } else if (!writeAll(fd_, bytes)) {
        throw UsageError("cannot write output file \"" + shown_ + "\": " + systemError());
    }
}

void OutputSink::finish() {
    if (stream_) {
        stream_->flush();
    } else if (file_) {
        file_->commit();
    } else {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw UsageError("cannot write output file \"" + shown_ + "\": " + systemError());
    }
}

}  // namespace kelo::cli

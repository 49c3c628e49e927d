#include "cli/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/command_line.h"

namespace kelo::cli {

namespace {

std::string systemError() { return std::strerror(errno); }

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

// The mode a new output file gets: the target's own when it exists, else 0666 less the umask.
mode_t outputMode(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string readInput(const std::optional<std::string>& path, std::istream& in) {
    if (!path) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::move(bytes).str();
    }
    std::ifstream file(*path, std::ios::binary);
    if (!file) throw UsageError("cannot open input file \"" + *path + "\": " + systemError());
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw UsageError("cannot read input file \"" + *path + "\"");
    return bytes;
}

void writeOutput(const std::optional<std::string>& path, std::string_view bytes, std::ostream& out) {
    if (!path) {
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        return;
    }
    std::string pattern = *path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw UsageError("cannot write output file \"" + *path + "\": " + systemError());
    std::string temporary(name.data());
    bool written = ::fchmod(fd, outputMode(*path)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    std::string failure = written ? std::string() : systemError();
    if (::close(fd) != 0 && written) {
        written = false;
        failure = systemError();
    }
    if (written && ::rename(temporary.c_str(), path->c_str()) != 0) {
        written = false;
        failure = systemError();
    }
    if (!written) {
        ::unlink(temporary.c_str());
        throw UsageError("cannot write output file \"" + *path + "\": " + failure);
    }
}

}  // namespace kelo::cli

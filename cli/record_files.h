#pragma once
// Reading a command's input and writing its output: standard streams by default, or files.
// Output files are never half-written: the bytes go to a temporary file in the same directory,
// which replaces the target only once it is complete.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::cli {

// All bytes of the file, or of `in` when no path is given. Throws UsageError when the file cannot
// be opened or read.
std::string readInput(const std::optional<std::string>& path, std::istream& in);

// Writes the bytes to the file (atomically) or, without a path, to `out`. Throws UsageError when
// the file cannot be written; an existing file is then left as it was.
void writeOutput(const std::optional<std::string>& path, std::string_view bytes, std::ostream& out);

}  // namespace kelo::cli

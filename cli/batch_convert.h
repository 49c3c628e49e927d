#pragma once
// Converting many avatar records in one run, one record per line, for the game's services that
// check and convert saved avatars. A line holds a JSON object (json), a compressed text whose
// separator is not a line break (text), or the binary form in base64 (binary); the ascii form
// spans lines and has no line form. Each line gives one line of result in the same order: the
// record in the target form, or {"error": "<reason>"} when it failed, and the batch goes on.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelo::cli {

class InputStream;
class OutputSink;

class BatchConverter {
public:
    // Throws UsageError for a form without a line form or a separator that is a line break.
    // Each line may hold at most maxLineBytes bytes.
    BatchConverter(std::string from, std::string to, char sep, size_t maxLineBytes);

    // Appends the line's result and a line feed to `out`. False when the record failed. A line
    // break at the end of the line ("\r", "\n") is not part of the record.
    bool convertLine(std::string_view line, std::string& out) const;

    size_t maxLineBytes() const { return maxLineBytes_; }

private:
    std::string from_;
    std::string to_;
    char sep_;
    size_t maxLineBytes_;
};

struct BatchSummary {
    size_t records = 0;
    size_t failed = 0;
    size_t firstFailedLine = 0;  // 1-based; 0 when none failed
};

// Converts every line of the input into the output as it reads, holding one line at a time: a
// line longer than the converter's limit gives an error line and is skipped to its end. A last
// line without a line feed is a record too; an input that ends with a line feed has no empty
// record after it. The output is finished (a file takes its name) once every line is written.
BatchSummary convertBatch(const BatchConverter& converter, InputStream& in, OutputSink& out);

}  // namespace kelo::cli

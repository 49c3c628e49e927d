/*
 * Converts a stream of records, one per line, into one result line for each input line, in the
 * same order. convertBatch cuts the input into lines across chunk borders and passes them to
 * BatchConverter::convertLine, which re-encodes the record or puts an error object in its place. A
 * failed record is counted and the rest go on, but running out of memory ends the batch. Results
 * gather in a buffer that is written out from 64 KiB on, and the sink is finished after the last
 * line.
 */
#include "cli/batch_convert.h"

#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include <nlohmann/json.hpp>

#include "avatar/text_encoding.h"
#include "cli/command_line.h"
#include "cli/record_files.h"
#include "cli/record_forms.h"

namespace kelo::cli {

namespace {

// The ASCII form is left out because line feeds separate its sections.
bool hasLineForm(const std::string& form) { return form == "json" || form == "text" || form == "binary"; }

// {"error": "<reason>"}, the reason escaped as JSON (bytes that are not UTF-8 as U+FFFD).
void appendError(std::string& out, std::string_view reason) {
    out += "{\"error\": ";
    out += nlohmann::json(reason).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += "}\n";
}

std::string tooLong(size_t maxLineBytes) {
    return "the line holds more than " + std::to_string(maxLineBytes) +
           " bytes, the most a record may take (raise it with --max-input BYTES)";
}

}  // namespace

BatchConverter::BatchConverter(std::string from, std::string to, char sep, size_t maxLineBytes)
    : from_(std::move(from)), to_(std::move(to)), sep_(sep), maxLineBytes_(maxLineBytes) {
    // Both forms are checked on construction, so a wrong option fails once instead of on each
    // record.
    for (const std::string* form : {&from_, &to_}) {
        if (!hasLineForm(*form))
            throw UsageError("--batch reads and writes one record per line: json, text or binary (as base64); the " +
                             *form + " form spans lines");
    }
    if (sep_ == '\n' || sep_ == '\r') throw UsageError("--batch takes one record per line, so --sep cannot be a line break");
}

// Adds to out only when the whole result or the error is ready, so an exception on the way leaves
// no half-written line before the error object.
bool BatchConverter::convertLine(std::string_view line, std::string& out) const {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.size() > maxLineBytes_) {
        appendError(out, tooLong(maxLineBytes_));
        return false;
    }
    if (line.empty()) {
        appendError(out, "the line is empty: no record");
        return false;
    }
    try {
        AvatarDefinition record;
        if (from_ == "binary") {
            std::string bytes;
            // The decoder returns npos on success, otherwise the index where it stopped. An index
            // equal to the length means the text ended too early; index 4 is reported as character
            // 5.
            if (size_t bad = base64Decode(line, bytes); bad != std::string_view::npos) {
                appendError(out, bad == line.size()
                                     ? "the binary record's base64 ends short of a full group of 4 characters"
                                     : "the binary record is not base64: character " + std::to_string(bad + 1) +
                                           " of the line is not valid there");
                return false;
            }
            record = decodeRecord(from_, bytes, sep_, maxLineBytes_);
        } else {
            record = decodeRecord(from_, line, sep_, maxLineBytes_);
        }
        std::string result = encodeRecord(to_, record, sep_);
        if (to_ == "binary") {
            out += base64Encode({reinterpret_cast<const uint8_t*>(result.data()), result.size()});
        } else {
            // A name with a line feed would split the compressed text over two lines.
            if (to_ == "text") requireNamesFreeOf(record, '\n');
            out += result;
        }
        out += '\n';
        return true;
    } catch (const std::bad_alloc&) {
        // Lack of memory says nothing about the record, so it is passed on and not written as that
        // line's error.
        throw;
    } catch (const std::exception& e) {
        appendError(out, e.what());
        return false;
    }
}

BatchSummary convertBatch(const BatchConverter& converter, InputStream& in, OutputSink& out) {
    constexpr size_t kChunk = 64 * 1024;
    std::vector<char> chunk(kChunk);
    std::string line;        // the line read so far, when it spans chunks
    bool overlong = false;   // the line so far is beyond the limit and is being skipped
    std::string results;
    BatchSummary summary;

    auto finishLine = [&](std::string_view text) {
        ++summary.records;
        bool converted = overlong ? (appendError(results, tooLong(converter.maxLineBytes())), false)
                                  : converter.convertLine(text, results);
        // The old count is compared, so only the first failure sets the line; records has already
        // been raised, which makes line numbers start at 1.
        if (!converted && summary.failed++ == 0) summary.firstFailedLine = summary.records;
        if (results.size() >= kChunk) {
            out.write(results);
            results.clear();
        }
        // Has to follow the conversion, because text may be a view of this same string.
        line.clear();
        overlong = false;
    };
    // Holds a piece of the line unless the line is already beyond the limit (a line feed and a
    // carriage return beyond it do not count).
    auto keep = [&](std::string_view piece) {
        if (overlong) return;
        // With a limit of 10, up to 12 bytes are held and a 13th marks the line as overlong.
        // convertLine then applies the exact limit once the line ending is off.
        if (line.size() + piece.size() > converter.maxLineBytes() + 2) {
            overlong = true;
            line.clear();
        } else {
            line += piece;
        }
    };

    for (;;) {
        const size_t got = in.read(chunk.data(), chunk.size());
        if (got == 0) break;
        std::string_view data(chunk.data(), got);
        while (!data.empty()) {
            const auto* end = static_cast<const char*>(std::memchr(data.data(), '\n', data.size()));
            if (!end) {
                keep(data);
                // The rest of the chunk has no line end, so it waits in line for the next read.
                break;
            }
            std::string_view piece = data.substr(0, size_t(end - data.data()));
            data.remove_prefix(piece.size() + 1);
            // A line that lies wholly inside the chunk is converted straight from the buffer,
            // without a copy.
            if (line.empty() && !overlong) {
                finishLine(piece);
            } else {
                keep(piece);
                finishLine(line);
            }
        }
    }
    // A last line without a line feed still counts as a record, while input that ends in a line
    // feed adds no empty one.
    if (!line.empty() || overlong) finishLine(line);
    out.write(results);
    out.finish();
    return summary;
}

}  // namespace kelo::cli

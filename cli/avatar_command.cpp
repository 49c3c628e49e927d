// kelo avatar convert | show: the avatar record in its four stored forms.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "avatar/avatar_definition.h"
#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/example_definition.h"
#include "avatar/text_encoding.h"
#include "cli/batch_convert.h"
#include "cli/command_line.h"
#include "cli/record_files.h"
#include "cli/record_forms.h"

namespace kelo::cli {

namespace {

// Filled in by the parser and read later by the convert callback. An input or output left unset
// stands for the standard stream.
struct ConvertOptions {
    std::string from;
    std::string to;
    std::string sep = "|";
    std::optional<std::string> input;
    std::optional<std::string> output;
    bool batch = false;
};

// When from is unset, the form is worked out from the bytes themselves.
struct ShowOptions {
    std::optional<std::string> from;
    std::string sep = "|";
    std::optional<std::string> input;
    bool example = false;
};

// The form of a record's bytes: the binary header, a JSON object, or compressed text, whose
// separator is the character after "AA*" (a line feed makes it the ASCII form).
std::string detectForm(std::string_view bytes, char& sep) {
    // Empty input passes none of the tests and ends at the error. sep is written only when
    // compressed text is recognised, so the caller's value stands for the other forms.
    if (!bytes.empty() && bytes[0] == '\0') return "binary";
    // White space may come before a JSON object, but the marker of compressed text must be the
    // very first bytes.
    size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && bytes[start] == '{') return "json";
    // The size test makes sure that a fourth byte exists: "AA*|" is text with the separator "|",
    // while "AA*" alone is not recognised.
    if (bytes.starts_with("AA*") && bytes.size() > 3) {
        sep = bytes[3];
        return sep == '\n' || sep == '\r' ? "ascii" : "text";
    }
    throw InvalidInputError("cannot tell the form of the input (not binary, JSON or text beginning \"AA*\"); give --from");
}

// Text of the record for a terminal: control characters escaped, everything else as it is.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, the UTF-8 bytes from 0x80 up are negative and would pass the test
        // for control characters; as unsigned values they are copied through.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Holds a backslash, an x, two digits and the terminator: a tab becomes \x09.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The marker for a missing name has no quotes, so it differs from a name that happens to read
// "(absent)".
std::string quotedName(const std::optional<std::string>& name) {
    return name ? "\"" + printable(*name) + "\"" : "(absent)";
}

// A name inside a list: a null one is shown as null, apart from the empty name "".
std::string quotedEntry(const NullableString& name) { return name ? "\"" + printable(*name) + "\"" : "null"; }

// Zero padding keeps the width at eight digits, 255 giving 000000FF; the ninth character is the
// terminator.
std::string hex8(uint32_t packed) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", packed);
    return text;
}

std::string colorText(uint32_t packed) {
    Color32 c = ColorDef::ToColor(packed);
    return hex8(packed) + " (r " + std::to_string(c.r) + ", g " + std::to_string(c.g) + ", b " + std::to_string(c.b) +
           ", a " + std::to_string(c.a) + ")";
}

// std::to_chars picks the shortest digits that read back as the same float, so 0.1f prints as 0.1.
// It writes no terminator, so the string has to end at result.ptr.
std::string floatText(float value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Only 1 takes the singular; 0 gives "0 recipes".
std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Keeps a missing list apart from an empty one: a record without a wardrobe prints "(absent)", one
// with an empty wardrobe prints "0 recipes".
void printRecord(std::ostream& out, const AvatarDefinition& record) {
    out << "Avatar record\n";
    out << "  RaceName  " << quotedName(record.RaceName) << "\n";
    out << "  Wardrobe  ";
    if (!record.Wardrobe) {
        out << "(absent)\n";
    } else {
        out << plural(record.Wardrobe->size(), "recipe", "recipes") << "\n";
        for (const NullableString& name : *record.Wardrobe) out << "            " << quotedEntry(name) << "\n";
    }
    out << "  Colors    ";
    if (!record.Colors) {
        out << "(absent)\n";
    } else {
        out << plural(record.Colors->size(), "shared colour", "shared colours") << "\n";
        for (const SharedColorDef& color : *record.Colors) {
            // A negative count cast straight to size_t would turn into a huge number, so it is
            // shown as 0 with the stored value after it: -2 gives "0 channels (count -2)".
            out << "            " << quotedEntry(color.name) << ", " << plural(size_t(std::max(color.count, 0)), "channel", "channels")
                << (color.count < 0 ? " (count " + std::to_string(color.count) + ")" : "") << "\n";
            for (const ColorDef& channel : color.channels) {
                // The additive colour is left out only when its packed value is exactly 0.
                out << "              channel " << channel.chan << ": mask " << colorText(channel.mCol) << ", additive "
                    << (channel.aCol == 0 ? std::string("none") : colorText(channel.aCol)) << "\n";
            }
        }
    }
    out << "  Dna       ";
    if (!record.Dna) {
        out << "(absent)\n";
    } else {
        out << plural(record.Dna->size(), "value", "values") << "\n";
        for (const DnaDef& dna : *record.Dna) {
            // Prints the converted value first and the stored number it comes from in brackets.
            out << "            " << quotedEntry(dna.Name) << " = " << floatText(dna.Value()) << " (" << dna.val << ")\n";
        }
    }
}

// The sizes the save component records: texts as 16-bit characters × 2, byte forms as bytes.
void printSizes(std::ostream& out, const AvatarDefinition& record) {
    // Each form is really encoded in order to be measured, so the sizes hold for this record: a
    // JSON text of 120 16-bit characters counts as 240 bytes.
    size_t json = utf16Length(definitionToJson(record));
    // The separator is fixed here, whatever separator the input was read with.
    size_t text = utf16Length(record.ToCompressedString("|"));
    out << "Sizes as the save component records them\n";
    out << "  JSON text        " << 2 * json << " bytes (" << json << " 16-bit characters)\n";
    out << "  compressed text  " << 2 * text << " bytes (" << text << " 16-bit characters, separator \"|\")\n";
    out << "  ASCII form       " << record.ToASCIIString().size() << " bytes\n";
    out << "  binary form      " << BinarySerializer().serialize(record).size() << " bytes\n";
}

// The callbacks run during parsing, after this function has returned. They hold the option structs
// by shared pointer for that reason, and io by reference, so io has to outlive the parse.
void addAvatarCommands(CLI::App& app, Io& io) {
    CLI::App* avatar = app.add_subcommand("avatar", "Convert and inspect avatar records (text, ascii, json, binary)");
    // No subcommand is accepted too, so that a bare "kelo avatar" prints the help. The callback
    // also runs after a subcommand, hence its test for an empty list.
    avatar->require_subcommand(0, 1);
    avatar->callback([avatar, &io] {
        if (avatar->get_subcommands().empty()) io.out << avatar->help();
    });

    auto convertOptions = std::make_shared<ConvertOptions>();
    CLI::App* convert = avatar->add_subcommand(
        "convert", "Read one avatar record in one form and write it in another (JSON output ends with a line feed; "
                   "the other forms are written exactly, binary as raw bytes)");
    convert->add_option("--from", convertOptions->from, "Form of the input: text, ascii, json or binary")
        ->required()
        ->check(CLI::IsMember(kRecordForms));
    convert->add_option("--to", convertOptions->to, "Form of the output: text, ascii, json or binary")
        ->required()
        ->check(CLI::IsMember(kRecordForms));
    convert->add_option("--sep", convertOptions->sep, "Section separator of the text form (one character)")
        ->capture_default_str();
    convert->add_option("-i,--input", convertOptions->input, "Input file (default: standard input)");
    convert->add_option("-o,--output", convertOptions->output,
                        "Output file, replaced only when complete (default: standard output)");
    convert->add_flag("--batch", convertOptions->batch,
                      "One record per line in and one result per line out, in order (json, text, or binary as "
                      "base64); a record that fails gives {\"error\": \"...\"} on its line and the batch goes on; "
                      "exit status 1 when any failed. --max-input limits each line");
    convert->callback([convertOptions, &io] {
        const ConvertOptions& o = *convertOptions;
        // Worked out before any input is read, and for every pair of forms, even when neither of
        // them is text.
        char sep = separator(o.sep);
        if (o.batch) {
            // Built before the two streams, so that a form or separator unfit for batches is
            // refused before input or output is opened.
            BatchConverter converter(o.from, o.to, sep, io.maxInput);
            InputStream in(o.input, io);
            OutputSink out(o.output, io);
            const BatchSummary summary = convertBatch(converter, in, out);
            // Thrown only after the batch has finished its output, so the converted lines and the
            // error lines are already written when the command reports failure.
            if (summary.failed > 0)
                throw InvalidInputError(std::to_string(summary.failed) + " of " + std::to_string(summary.records) +
                                        " records failed, the first on line " + std::to_string(summary.firstFailedLine));
            return;
        }
        std::string input = readInput(o.input, io);
        // Decoding and encoding both finish before writeOutput is called, so a record that fails
        // in either step writes nothing.
        AvatarDefinition record = decodeRecord(o.from, input, sep, io.maxInput);
        std::string output = encodeRecord(o.to, record, sep);
        if (o.to == "json") output += '\n';
        writeOutput(o.output, output, io);
    });

    auto showOptions = std::make_shared<ShowOptions>();
    CLI::App* show = avatar->add_subcommand("show", "Print an avatar record as a table, with the sizes of its stored forms");
    CLI::Option* from = show->add_option("--from", showOptions->from,
                                         "Form of the input: text, ascii, json or binary (default: recognised)")
                            ->check(CLI::IsMember(kRecordForms));
    CLI::Option* sep = show->add_option("--sep", showOptions->sep, "Section separator of the text form (one character)")
                           ->capture_default_str();
    CLI::Option* input = show->add_option("-i,--input", showOptions->input, "Input file (default: standard input)");
    // Excludes the options that describe an input, since the example is built in memory and
    // nothing is read.
    show->add_flag("--example", showOptions->example, "Show the game's example record instead of reading one")
        ->excludes(from)
        ->excludes(sep)
        ->excludes(input);
    show->callback([showOptions, &io] {
        const ShowOptions& o = *showOptions;
        AvatarDefinition record;
        if (o.example) {
            record = exampleDefinition();
        } else {
            // Starts as the option's separator. Detection replaces it with the one found in the
            // text, so "AA*;" is read with ";" even without --sep; with --from given, the option's
            // value is used.
            char separatorChar = separator(o.sep);
            std::string bytes = readInput(o.input, io);
            std::string form = o.from ? *o.from : detectForm(bytes, separatorChar);
            record = decodeRecord(form, bytes, separatorChar, io.maxInput);
        }
        printRecord(io.out, record);
        io.out << "\n";
        printSizes(io.out, record);
    });
}

// Initialising this constant at start-up is what registers the group; its value is not used
// afterwards.
const bool registered = registerCommandGroup("avatar", addAvatarCommands);

}  // namespace

}  // namespace kelo::cli

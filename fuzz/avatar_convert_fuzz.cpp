// `kelo avatar convert` (and `kelo avatar show`) end to end, in process. The first byte picks
// the input and output forms, or show, and the rest is the input on standard input. Every run
// ends with status 0 and output on standard output only, or status 1 and one line on standard
// error only; what the command writes in the JSON or binary form, or in the text form it was
// read in, reads back with the same form (names holding another text form's separator cannot be
// written as that form).

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "avatar/avatar_definition.h"
#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/record_format_error.h"
#include "cli/command_line.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::array<const char*, 4> kForms = {"text", "ascii", "json", "binary"};

bool textForm(std::string_view form) { return form == "text" || form == "ascii"; }

void readBack(std::string_view form, std::string_view bytes) {
    using namespace kelo;
    std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    try {
        if (form == "text") AvatarDefinition::FromCompressedString(bytes, '|');
        if (form == "ascii") AvatarDefinition::FromASCIIString(raw);
        if (form == "json") definitionFromJson(bytes);
        if (form == "binary") BinarySerializer().deserialize(raw);
    } catch (const RecordFormatError& e) {
        fuzz::require(false, "kelo wrote output that does not read back", e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* from = kForms[data[0] & 3];
    const char* to = kForms[(data[0] >> 2) & 3];
    // With bit 4 set, `kelo avatar show` reads the input instead, telling its form by itself.
    const bool show = (data[0] & 0x10) != 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::ostringstream out, err;
    const char* convert[] = {"kelo", "avatar", "convert", "--from", from, "--to", to};
    const char* showArgs[] = {"kelo", "avatar", "show"};
    int status = show ? kelo::cli::runCommandLine(int(std::size(showArgs)), showArgs, {in, out, err})
                      : kelo::cli::runCommandLine(int(std::size(convert)), convert, {in, out, err});

    const std::string output = out.str(), error = err.str();
    if (status == kelo::cli::kExitSuccess) {
        kelo::fuzz::require(error.empty(), "a conversion that succeeds writes to standard error", error);
        if (show)
            kelo::fuzz::require(output.starts_with("Avatar record\n"), "show printed no record", output);
        else if (!textForm(to) || std::string_view(from) == to)
            readBack(to, output);
    } else {
        kelo::fuzz::require(status == kelo::cli::kExitInvalidInput, "bad input gives another status than 1", error);
        kelo::fuzz::require(output.empty(), "a failed conversion writes to standard output", output);
        kelo::fuzz::require(error.starts_with("kelo: ") && error.find('\n') == error.size() - 1,
                            "a failed conversion does not print exactly one line", error);
    }
    return 0;
}

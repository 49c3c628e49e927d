// kelo avatar convert --batch: one record per line in, one result per line out in the same order,
// a failing record reported on its own line without stopping the batch.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "avatar/example_definition.h"
#include "avatar/text_encoding.h"
#include "tests/cli/in_process_run.h"
#include "cli/record_forms.h"
#include "tests/support/scratch_dir.h"

namespace kelo::cli {
namespace {

using Outcome = CommandRun;

Outcome run(const std::vector<std::string>& args, const std::string& input) { return runKelo(args, input); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // An empty line in the middle is kept as an entry, while a line feed at the very end adds
    // none. The number of entries is therefore the number of results.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The record as one batch line of the form.
std::string line(const std::string& form, const AvatarDefinition& record) {
    std::string bytes = encodeRecord(form, record, '|');
    // The binary form may contain any byte, a line feed too, so it travels as base64 to fit on one
    // line.
    if (form == "binary") return base64Encode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
}

// Differs from the example in race, colours and DNA, so results that changed places would be
// noticed. It relies on the example having at least one colour and one DNA entry to remove.
AvatarDefinition secondRecord() {
    AvatarDefinition record = exampleDefinition();
    record.RaceName = "HumanMale";
    record.Colors->pop_back();
    record.Dna->pop_back();
    return record;
}

// The reason of an error line, or "" when the line is not one.
std::string errorOf(const std::string& resultLine) {
    // With exceptions switched off, text that is not JSON gives a discarded value, which is no
    // object and so leads to "". A result in text or base64 form can therefore be passed in as
    // well.
    nlohmann::json j = nlohmann::json::parse(resultLine, nullptr, false);
    // Exactly one member is required, so a converted JSON record is not mistaken for an error.
    if (!j.is_object() || j.size() != 1 || !j.contains("error") || !j["error"].is_string()) return "";
    return j["error"];
}

// The ascii form is left out because it spreads a record over several lines.
const char* const kLineForms[] = {"json", "text", "binary"};

TEST(BatchConvert, EveryLineGivesItsResultInOrderAndBrokenRecordsTheirReason) {
    struct Broken {
        std::string line;
        const char* reason;  // a part of the reason
    };
    // Per input form: two records broken in that form's own ways.
    const std::map<std::string, std::pair<Broken, Broken>> broken = {
        {"json",
         {{R"({"RaceName": "HumanFemale", "Dna": [{"Name": "height", "val": "tall"}]})", "val"},
          {"not a record at all", "JSON"}}},
        {"text", {{"AA*|R:HumanFemale|D:height=ZZZZ;|", "height"}, {"AA*|C:Skin,1=0,GGGGGGGG;|", "mCol"}}},
        {"binary", {{"AAEAAAD/////", "binary"}, {"AAEAAAD/////*AAA", "not base64"}}},
    };
    for (const char* from : kLineForms) {
        for (const char* to : kLineForms) {
            SCOPED_TRACE(std::string(from) + " -> " + to);
            const auto& [first, second] = broken.at(from);
            const std::string input = line(from, exampleDefinition()) + "\n" + first.line + "\n" +
                                      line(from, secondRecord()) + "\r\n" + "\n" + second.line + "\n" +
                                      line(from, exampleDefinition());  // no line feed at the end
            Outcome r = run({"avatar", "convert", "--batch", "--from", from, "--to", to}, input);
            EXPECT_EQ(r.status, kExitInvalidInput);
            EXPECT_EQ(r.err, "kelo: 3 of 6 records failed, the first on line 2\n");
            std::vector<std::string> out = lines(r.out);
            ASSERT_EQ(out.size(), 6u) << r.out;
            EXPECT_EQ(out[0], line(to, exampleDefinition()));
            EXPECT_NE(errorOf(out[1]).find(first.reason), std::string::npos) << out[1];
            // The carriage return of the third line must not reach the record; the output equals
            // that of a record without one.
            EXPECT_EQ(out[2], line(to, secondRecord()));
            EXPECT_NE(errorOf(out[3]).find("empty"), std::string::npos) << out[3];
            EXPECT_NE(errorOf(out[4]).find(second.reason), std::string::npos) << out[4];
            EXPECT_EQ(out[5], line(to, exampleDefinition()));
        }
    }
}

TEST(BatchConvert, ABatchWithoutFailuresSucceedsQuietly) {
    Outcome r = run({"avatar", "convert", "--batch", "--from", "text", "--to", "json"},
                line("text", exampleDefinition()) + "\n" + line("text", secondRecord()) + "\n");
    EXPECT_EQ(r.status, kExitSuccess);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, line("json", exampleDefinition()) + "\n" + line("json", secondRecord()) + "\n");
    // No input means no records, which gives no output at all, not even an empty line.
    EXPECT_EQ(run({"avatar", "convert", "--batch", "--from", "json", "--to", "text"}, "").out, "");
}

TEST(BatchConvert, TheInputLimitHoldsForEachLineNotTheWholeBatch) {
    // Megabytes of input in all, and one line of 2 MiB, with a limit of 64 KiB.
    std::string input;
    const std::string good = line("json", exampleDefinition());
    while (input.size() < (size_t(3) << 20)) input += good + "\n";
    // Each record takes its own length plus one line feed, so the division has no remainder. The
    // index of the oversized line equals this count.
    const size_t records = input.size() / (good.size() + 1);
    input += "{\"RaceName\": \"" + std::string(size_t(2) << 20, 'x') + "\"}\n" + good + "\n";
    Outcome r = run({"--max-input", "64KiB", "avatar", "convert", "--batch", "--from", "json", "--to", "text"}, input);
    EXPECT_EQ(r.status, kExitInvalidInput);
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), records + 2);
    EXPECT_EQ(out[records - 1], line("text", exampleDefinition()));
    EXPECT_NE(errorOf(out[records]).find("more than 65536 bytes"), std::string::npos) << out[records].substr(0, 200);
    // The good record after the oversized line shows that the rest of the long line is skipped and
    // reading goes on at the next one.
    EXPECT_EQ(out[records + 1], line("text", exampleDefinition()));
}

TEST(BatchConvert, RefusesWhatCannotBeOneRecordPerLine) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--from", "ascii", "--to", "json"}, "the ascii form spans lines"},
        {{"--from", "json", "--to", "ascii"}, "the ascii form spans lines"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"avatar", "convert", "--batch"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = run(args, line("json", exampleDefinition()) + "\n");
        // The form is refused before any record is read, so the good JSON line on the input yields
        // no output.
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A name with a line feed would split a compressed text over two lines.
    Outcome r = run({"avatar", "convert", "--batch", "--from", "json", "--to", "text"},
                R"({"RaceName": "Human\nFemale"})" "\n");
    // In the raw string \n is two characters, a JSON escape, so the input is one line and valid
    // JSON. Only the decoded name holds a real line feed, and the fault shows when the text is
    // written.
    EXPECT_EQ(r.status, kExitInvalidInput);
    // The failed record still takes up exactly one line of output.
    ASSERT_EQ(lines(r.out).size(), 1u) << r.out;
    EXPECT_NE(errorOf(lines(r.out)[0]), "");
}

TEST(BatchConvert, WritesAnOutputFileOnlyWhenTheBatchIsRead) {
    ScratchDir dir("kelo-batch");
    namespace fs = std::filesystem;
    const fs::path output = dir.path() / "out.jsonl";
    std::ofstream(output) << "precious";
    const std::string outputArg = output.string();
    // An input that cannot be read leaves the output file as it was.
    Outcome failed = run({"avatar", "convert", "--batch", "--from", "text", "--to", "json", "-i", dir.path().string(),
                      "-o", outputArg},
                     "");
    // The folder given as input cannot be read as a file. This ends the whole run as a usage
    // error, unlike a bad record, which costs only its own line.
    EXPECT_EQ(failed.status, kExitUsage);
    EXPECT_NE(failed.err.find("is a folder"), std::string::npos) << failed.err;
    auto read = [&] {
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(), "precious");

    Outcome r = run({"avatar", "convert", "--batch", "--from", "text", "--to", "json", "-o", outputArg},
                line("text", exampleDefinition()) + "\nAA*|D:height=ZZZZ;|\n");
    // One record failed, so the status reports it, yet the file is written with both lines: the
    // result of the first and the reason for the second.
    EXPECT_EQ(r.status, kExitInvalidInput);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> written = lines(read());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], line("json", exampleDefinition()));
    EXPECT_NE(errorOf(written[1]), "");
}

}  // namespace
}  // namespace kelo::cli

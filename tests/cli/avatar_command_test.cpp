// Runs the built `kelo` binary as a user would: arguments, standard streams, files, exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/example_definition.h"
#include "tests/support/nrbf_streams.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    // Stays -1 unless the program ended by itself, so a crash cannot pass for one of the expected
    // statuses.
    int status = -1;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    // Binary mode keeps zero bytes and line ends as they are, which the binary form needs. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the command or a check reads it. Earlier content is replaced.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string vector(const std::string& name) { return readFile(fs::path(KELO_VECTORS_DIR) / "nrbf" / name); }

// The test framework builds a new fixture for each test, so each one gets its own scratch folder.
// The three stream files of run() live there too and count in the tests that list the folder.
class KeloCommand : public ::testing::Test {
protected:

    // Runs kelo with the arguments (already shell-quoted where needed) and the given input.
    Outcome run(const std::string& args, std::string_view input = {}) {
        writeFile(dir_ / "stdin", input);
        // The paths are quoted here but the arguments go to the shell as they stand. A caller has
        // to quote what the shell would interpret, such as '#', which would otherwise start a
        // comment.
        std::string command = std::string("'") + KELO_BINARY + "' " + args + " < '" + (dir_ / "stdin").string() +
                              "' > '" + (dir_ / "stdout").string() + "' 2> '" + (dir_ / "stderr").string() + "'";
        int raw = std::system(command.c_str());
        Outcome result;
        // The raw value is a wait status, not an exit status. The exit code can be taken out of it
        // only when the process ended normally.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile(dir_ / "stdout");
        result.err = readFile(dir_ / "stderr");
        return result;
    }

    std::string path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

    // Must stay above dir_: members are initialised in the order of declaration, and dir_ is taken
    // from this one.
    ScratchDir scratch_{"kelo-cli"};
    const fs::path& dir_ = scratch_.path();
};

// A failure: its status, one line on standard error naming the fault, nothing on standard output.
void expectFailure(const Outcome& r, int status, const std::string& message) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, "");
    // A single line feed means a single line, so a usage text or a second message after the error
    // would fail here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
}

// In a colour, the number before '=' is the channel count, followed by channel, mask and, where
// there is one, additive colour. Hair has 3 channels, of which 0 and 2 are listed. DNA values are
// 32-bit hexadecimal: 2328 is 9000 and FFFFEC78 is -5000.
constexpr const char* kExampleText =
    "AA*|R:HumanFemale|W:FemaleShirt01,FemaleLongHair01,|C:Skin,1=0,FFE0B090;|"
    "C:Hair,3=0,FF402010;2,FF000000,80101010;|D:headSize=2328;height=FFFFEC78;|";

TEST_F(KeloCommand, ConvertsBetweenEveryPairOfForms) {
    const char* forms[] = {"text", "ascii", "json", "binary"};
    for (const char* from : forms) {
        for (const char* to : forms) {
            SCOPED_TRACE(std::string(from) + " -> " + to);
            // The fixed JSON is first turned into the starting form, then into the target form and
            // at last back into JSON. Comparing the final bytes with the first ones reveals a loss
            // in any of the steps, for all 16 pairs including a form with itself.
            Outcome first = run(std::string("avatar convert --from json --to ") + from, vector("worked-example.json"));
            ASSERT_EQ(first.status, 0) << first.err;
            Outcome second = run(std::string("avatar convert --from ") + from + " --to " + to, first.out);
            ASSERT_EQ(second.status, 0) << second.err;
            Outcome back = run(std::string("avatar convert --to json --from ") + to, second.out);
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(back.out, vector("worked-example.json"));
        }
    }
}

TEST_F(KeloCommand, WritesEachFormExactly) {
    EXPECT_EQ(run("avatar convert --from json --to text", vector("worked-example.json")).out, kExampleText);
    EXPECT_EQ(run("avatar convert --from binary --to json", vector("all-absent.bin")).out, vector("all-absent.json"));
    EXPECT_EQ(run("avatar convert --from binary --to json", vector("empty-arrays.bin")).out, vector("empty-arrays.json"));
    // The expected bytes come from the library in this process, so the command must write exactly
    // what the library does, with no line feed added.
    std::vector<uint8_t> binary = BinarySerializer().serialize(exampleDefinition());
    EXPECT_EQ(run("avatar convert --from text --to binary", kExampleText).out, std::string(binary.begin(), binary.end()));
    std::string lines = exampleDefinition().ToCompressedString("\n");
    EXPECT_EQ(run("avatar convert --from text --to ascii", kExampleText).out, lines);
    // The separator option counts for the text form on either side: here it shapes the output, and
    // in the next check it is needed to read the input.
    EXPECT_EQ(run("avatar convert --from ascii --to text --sep '#'", lines).out, exampleDefinition().ToCompressedString("#"));
    EXPECT_EQ(run("avatar convert --from text --sep '#' --to json", exampleDefinition().ToCompressedString("#")).out,
              vector("worked-example.json"));
}

TEST_F(KeloCommand, ConvertsAnUntypedBinaryRecordWithNullNamesToJsonAndBack) {
    AvatarDefinition record;
    record.RaceName = "Orc";
    // A null name and an empty name stand side by side because they must stay different: null and
    // "" in the JSON.
    record.Wardrobe = std::vector<NullableString>{"Cape", std::nullopt, ""};
    SharedColorDef unnamed(std::nullopt, 2);
    // The mask is written to JSON as an unsigned decimal number: FF402010 becomes 4282392592. Read
    // as a signed value it would come out negative.
    unnamed.SetChannels({{1, 0xFF402010u, 0}});
    record.Colors = std::vector<SharedColorDef>{unnamed};
    record.Dna = std::vector<DnaDef>{{std::nullopt, 2056}, {"height", -5000}};
    const std::vector<uint8_t> untyped = untypedRecordStream(record);
    const std::string json =
        R"({"RaceName":"Orc","Wardrobe":["Cape",null,""],"Colors":[{"name":null,"count":2,"channels":)"
        R"([{"chan":1,"mCol":4282392592,"aCol":0}]}],"Dna":[{"Name":null,"val":2056},{"Name":"height","val":-5000}]})"
        "\n";

    Outcome toJson = run("avatar convert --from binary --to json", std::string(untyped.begin(), untyped.end()));
    ASSERT_EQ(toJson.status, 0) << toJson.err;
    EXPECT_EQ(toJson.out, json);
    // The way back goes through the command's own binary output, so the null names have to survive
    // its writer as well as its reader.
    Outcome toBinary = run("avatar convert --from json --to binary", toJson.out);
    ASSERT_EQ(toBinary.status, 0) << toBinary.err;
    Outcome again = run("avatar convert --from binary --to json", toBinary.out);
    EXPECT_EQ(again.out, json);
}

TEST_F(KeloCommand, FilesInAndOut) {
    writeFile(dir_ / "in.bin", vector("worked-example.bin"));
    Outcome r = run("avatar convert --from binary --to json -i " + path("in.bin") + " -o " + path("out.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    // With an output file given, standard output must stay empty.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(dir_ / "out.json"), vector("worked-example.json"));
    // Replacing an existing file leaves nothing else behind.
    r = run("avatar convert --from json --to text -i " + path("out.json") + " -o " + path("out.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Input and output were the same file in this run, so the whole input must have been read
    // before the file was replaced.
    EXPECT_EQ(readFile(dir_ / "out.json"), kExampleText);
    size_t entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    EXPECT_EQ(entries, 5u) << "stdin, stdout, stderr, in.bin, out.json";
}

TEST_F(KeloCommand, FailedRunsLeaveTheOutputFileUntouched) {
    writeFile(dir_ / "keep.json", "precious");
    Outcome r = run("avatar convert --from text --to json -o " + path("keep.json"), "AA*|C:Skin,x=0,FF;|");
    // The offset counts from 0 over the whole text: "AA*|" fills bytes 0 to 3, so the colour
    // section begins at byte 4.
    expectFailure(r, 1, "kelo: compressed text, section \"C:Skin,x=0,FF;\" at byte 4: count \"x\" is not");
    EXPECT_EQ(readFile(dir_ / "keep.json"), "precious");
    size_t entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    EXPECT_EQ(entries, 4u) << "no temporary file is left";
    // The empty object is a valid record, so only the missing folder can make this run fail. That
    // gives status 2, while faulty data gives 1.
    expectFailure(run("avatar convert --from json --to text -o " + path("missing/dir/out.txt"), "{}"), 2,
                  "cannot write output file");
}

TEST_F(KeloCommand, InvalidInputExitsWithOneAndNamesFormAndPlace) {
    std::string damaged = vector("worked-example.bin");
    // 0x20 is the 32 that the message reports as the record type, at the very offset changed here.
    damaged[234] = 0x20;
    expectFailure(run("avatar convert --from binary --to json", damaged), 1,
                  "kelo: binary, byte offset 234: unknown record type 32");
    expectFailure(run("avatar convert --from json --to text", R"({"Dna": [{"val": "x"}]})"), 1,
                  "kelo: JSON, member Dna[0].val: expected an integer, found string");
    expectFailure(run("avatar convert --from json --to text", "{\"RaceName\":\n"), 1, "kelo: JSON, byte");
    expectFailure(run("avatar convert --from ascii --to json", "AA*\nR\n"), 1, "the section has no body");
    std::string otherRoot = vector("worked-example.bin");
    // Byte 0 is the type of the header record and byte 1 the lowest byte of the root id. The
    // stream stays well formed and merely points at another object, so the fault is found by what
    // the root is, not by parsing.
    otherRoot[1] = 4;  // the header names the race name string as the root
    expectFailure(run("avatar convert --from binary --to json", otherRoot), 1, "not a BinaryDefinition");
}

TEST_F(KeloCommand, WrongCommandLinesExitWithTwo) {
    // These failures lie in the command line or in opening a file, not in the record, hence status
    // 2.
    expectFailure(run("avatar convert --from yaml --to json"), 2, "--from");
    expectFailure(run("avatar convert --to json"), 2, "--from is required");
    expectFailure(run("avatar convert --from text --to json --sep ab"), 2, "--sep must be a single");
    expectFailure(run("avatar convert --from text --to json -i " + path("none.txt")), 2, "cannot open input file");
    expectFailure(run("avatar frobnicate"), 2, "frobnicate");
    expectFailure(run("avatar show --example -i x"), 2, "excludes");
}

TEST_F(KeloCommand, ShowPrintsTheRecordAndTheSavedSizes) {
    Outcome r = run("avatar show --example");
    ASSERT_EQ(r.status, 0) << r.err;
    // Colours are shown in hexadecimal and split up in decimal: 80101010 has 80 in front as alpha,
    // 128, and three times 10, 16. A DNA value is shown divided by 10000, so -5000 reads as -0.5.
    for (const char* line : {"RaceName  \"HumanFemale\"", "\"FemaleLongHair01\"",
                             "channel 2: mask FF000000 (r 0, g 0, b 0, a 255), additive 80101010 (r 16, g 16, b 16, a 128)",
                             "\"height\" = -0.5 (-5000)"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    AvatarDefinition example = exampleDefinition();
    // The first two sizes count two bytes a character, the ASCII form one. The ASCII form uses a
    // line feed where the text has '|', so both have the same number of characters.
    const std::string sizes[] = {
        "JSON text        " + std::to_string(2 * definitionToJson(example).size()) + " bytes",
        "compressed text  " + std::to_string(2 * std::string(kExampleText).size()) + " bytes",
        "ASCII form       " + std::to_string(std::string(kExampleText).size()) + " bytes",
        "binary form      " + std::to_string(BinarySerializer().serialize(example).size()) + " bytes",
    };
    for (const std::string& size : sizes) EXPECT_NE(r.out.find(size), std::string::npos) << size << "\n" << r.out;

    Outcome absent = run("avatar show --from json", vector("all-absent.json"));
    EXPECT_NE(absent.out.find("Wardrobe  (absent)"), std::string::npos) << absent.out;
}

TEST_F(KeloCommand, ShowRecognisesTheFormOfItsInput) {
    Outcome expected = run("avatar show --example");
    std::vector<uint8_t> binary = BinarySerializer().serialize(exampleDefinition());
    // No form is named on the command line, so it has to be recognised from the content, including
    // a text with '#' as its separator. The output must not depend on the form the record came in.
    const std::string inputs[] = {kExampleText, exampleDefinition().ToCompressedString("\n"),
                                  exampleDefinition().ToCompressedString("#"), vector("worked-example.json"),
                                  std::string(binary.begin(), binary.end())};
    for (const std::string& input : inputs) {
        // Eight characters are enough to tell the inputs apart and keep a failure message short.
        SCOPED_TRACE(input.substr(0, 8));
        EXPECT_EQ(run("avatar show", input).out, expected.out);
    }
    expectFailure(run("avatar show", "hello"), 1, "cannot tell the form of the input");
}

TEST_F(KeloCommand, HelpExplainsTheCommands) {
    // A call without arguments counts as a request for help, not as a mistake: status 0 and the
    // same text as --help.
    Outcome top = run("");
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("avatar"), std::string::npos) << top.out;
    EXPECT_EQ(run("--help").out, top.out);
    Outcome convert = run("avatar convert --help");
    EXPECT_EQ(convert.status, 0);
    for (const char* option : {"--from", "--to", "--sep", "--input", "--output"}) {
        EXPECT_NE(convert.out.find(option), std::string::npos) << option;
    }
    EXPECT_NE(run("avatar").out.find("show"), std::string::npos);
}

}  // namespace
}  // namespace kelo

// `kelo avatar convert --to text --sep C` for every byte C: a separator that the compressed text
// itself uses is refused (exit 2), a record with a name holding the separator is refused naming
// the entry (exit 1), and every other separator gives text that reads back to the same record.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/in_process_run.h"

namespace kelo {
namespace {

using Outcome = CommandRun;

Outcome convert(std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), {"avatar", "convert"});
    return runKelo(std::move(args), input);
}

std::string exampleJson() {
    std::ifstream in(std::string(KELO_VECTORS_DIR) + "/nrbf/worked-example.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(KeloSeparator, EveryByteIsRefusedOrReadsBack) {
    const std::string json = exampleJson();
    const std::string syntax = "A*RWCD:,=;-0123456789ABCDEF";
    // Every name of the example record, in the order kelo checks them.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"RaceName", "HumanFemale"},     {"Wardrobe[0]", "FemaleShirt01"}, {"Wardrobe[1]", "FemaleLongHair01"},
        {"Colors[0].name", "Skin"},      {"Colors[1].name", "Hair"},       {"Dna[0].Name", "headSize"},
        {"Dna[1].Name", "height"}};
    int readBack = 0;
    for (int code = 1; code < 256; ++code) {
        const std::string sep(1, char(code));
        SCOPED_TRACE(code);
        const Outcome text = convert({"--from", "json", "--to", "text", "--sep", sep}, json);
        std::string holder;
        for (const auto& [place, name] : names) {
            if (holder.empty() && name.find(sep) != std::string::npos) holder = place;
        }
        if (syntax.find(sep) != std::string::npos) {
            EXPECT_EQ(text.status, 2);
            EXPECT_NE(text.err.find("cannot separate sections"), std::string::npos) << text.err;
        } else if (!holder.empty()) {
            EXPECT_EQ(text.status, 1);
            EXPECT_EQ(text.err.rfind("kelo: compressed text, " + holder + ": the name ", 0), 0u) << text.err;
        } else {
            ASSERT_EQ(text.status, 0) << text.err;
            const Outcome back = convert({"--from", "text", "--sep", sep, "--to", "json"}, text.out);
            EXPECT_EQ(back.out, json) << back.err;
            ++readBack;
        }
        if (text.status != 0) {
            EXPECT_EQ(text.out, "");
            EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 1) << text.err;
        }
    }
    EXPECT_GT(readBack, 150) << "punctuation, control characters and bytes beyond ASCII";
}

TEST(KeloSeparator, TheAsciiFormRefusesNamesHoldingALineFeed) {
    const Outcome run = convert({"--from", "json", "--to", "ascii"}, R"({"Wardrobe":["Shirt","Two\nLines"]})");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("kelo: compressed text, Wardrobe[1]: the name \"Two\\x0ALines\" holds the separator", 0), 0u)
        << run.err;
}

}  // namespace
}  // namespace kelo

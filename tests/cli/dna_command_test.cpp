// kelo dna, run in-process through the command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli/in_process_run.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

using DnaRun = CommandRun;

// Checks how the dna command turns a race and NAME=VALUE settings into bone values and body
// measures. runDna puts "dna" in front of the arguments and runs the line in this process. The
// tests read the result as JSON or as a plain table, then go through the refusals. The last test
// points --assets at a folder of its own and changes that folder between two runs.
DnaRun runDna(std::vector<std::string> args) {
    args.insert(args.begin(), "dna");
    return runKelo(std::move(args));
}

TEST(KeloDna, PrintsTheShapedBonesAndMeasuresAsJson) {
    // Repeated --set flags add up: each one sets a single value and the rest stay neutral.
    const DnaRun run = runDna({"--race", "HumanMale", "--set", "headSize=1", "--set", "feetSize=0", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["race"], "HumanMale");
    EXPECT_EQ(j["bones"].size(), 73u);
    // A headSize of 1, the value set above, doubles the head on all three axes.
    EXPECT_EQ(j["bones"]["Head"]["scale"], nlohmann::json::parse("[2.0, 2.0, 2.0]"));
    EXPECT_FLOAT_EQ(j["bones"]["Position"]["offset"][0].get<float>(), 0.0675f);
    EXPECT_FLOAT_EQ(j["bones"]["Spine1Adjust"]["scale"][2].get<float>(), 0.7f);
    EXPECT_EQ(j["bones"]["LeftEyeAdjust"]["rotation"].size(), 4u);
    // Every value not given is neutral: the male body at rest weighs 0.88 × race mass + 26.
    EXPECT_FLOAT_EQ(j["mass"].get<float>(), 0.88f * j["raceMass"].get<float>() + 26);
    const std::vector<std::string> keys = {"race", "raceHeight", "raceRadius", "raceMass", "height", "radius", "mass", "bones"};
    std::vector<std::string> order;
    // nlohmann::json sorts its keys by name, so the text is parsed again as ordered_json, which
    // keeps them in the order they were printed. With the plain type "bones" would come first,
    // though it is printed last.
    const auto ordered = nlohmann::ordered_json::parse(run.out);
    for (const auto& [key, value] : ordered.items()) order.push_back(key);
    EXPECT_EQ(order, keys);
}

TEST(KeloDna, ListsOnlyTheBonesTheRigHas) {
    const DnaRun run = runDna({"--race", "o3n Female", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Kept by value, since the document it is taken from is a temporary that ends with this
    // statement.
    const auto bones = nlohmann::json::parse(run.out)["bones"];
    EXPECT_FALSE(bones.contains("LeftOuterBreast"));
    EXPECT_TRUE(bones.contains("HeadAdjust"));
}

TEST(KeloDna, PrintsATableByDefault) {
    // No --race is given, so the table also shows which race is the default.
    const DnaRun run = runDna({"--set", "legsSize=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("race HumanFemale"), std::string::npos);
    // The run of spaces is part of the match, so a change of column width fails here just as a
    // change of value does.
    EXPECT_NE(run.out.find("Position                        1.3100 1.3100 1.3100"), std::string::npos) << run.out;
}

TEST(KeloDna, RefusesUnknownNamesListingTheValidOnes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is the start of the expected line, so the lists of valid names can grow at the
    // end without breaking a case. "nan" and "-inf" are here because common number parsers accept
    // them, while the command must call them no number.
    const Case cases[] = {
        {"race", {"--race", "Dwarf"}, "kelo: unknown race \"Dwarf\"; valid races: HumanFemale, HumanMale"},
        {"generic race", {"--race", "Capsule"}, "kelo: unknown race \"Capsule\"; valid races: "},
        {"DNA name", {"--set", "nose=1"}, "kelo: unknown DNA name \"nose\"; valid names: height, headSize"},
        {"no value", {"--set", "nose"}, "kelo: --set takes NAME=VALUE"},
        {"bad value", {"--set", "headSize=big"}, "kelo: --set headSize: \"big\" is not a number"},
        {"NaN", {"--set", "headSize=nan"}, "kelo: --set headSize: \"nan\" is not a number"},
        {"infinity", {"--set", "height=-inf"}, "kelo: --set height: \"-inf\" is not a number"},
        {"missing folder", {"--assets", "/no/such/folder"}, "kelo: cannot open the asset folder /no/such/folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DnaRun run = runDna(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    }
}

TEST(KeloDna, ReadsThePlayersOwnAssetFolder) {
    namespace fs = std::filesystem;
    // Works on a copy of the JSON assets, so races can be added and broken without touching the
    // source tree.
    ScratchDir scratch("kelo-dna-assets");
    const fs::path& folder = scratch.path();
    for (const auto& entry : fs::directory_iterator(fs::path(KELO_SOURCE_DIR) / "assets"))
        if (entry.path().extension() == ".json") fs::copy_file(entry.path(), folder / entry.path().filename());
    // Defines only the race. Its rig and converter are named here but come from the copied files,
    // so the run also shows that one file can refer to what another holds.
    std::ofstream(folder / "tall.json") << R"({"races": [{"raceName": "Giant", "rig": "HumanRig",
        "converter": "HumanMaleDNAConverterBehaviour", "baseHeight": 4}]})";
    DnaRun run = runDna({"--assets", folder.string(), "--race", "Giant", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FLOAT_EQ(nlohmann::json::parse(run.out)["raceHeight"].get<float>(), 4.0f);

    // Opening the stream again empties the file, so the good Giant is gone. The second run has to
    // read the folder afresh to see it, although both runs share one process.
    std::ofstream(folder / "tall.json") << R"({"races": [{"raceName": "Giant", "rig": "GiantRig"}]})";
    run = runDna({"--assets", folder.string(), "--race", "Giant"});
    // A fault inside an asset file gives status 1, unlike the bad arguments and the missing folder
    // above, which give 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kelo: tall.json: races 'Giant': unknown rig 'GiantRig'\n");
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace kelo

// kelo crowd, run in-process through the command line.

#include <gtest/gtest.h>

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

using CrowdRun = CommandRun;

// Checks the crowd command by its exit status and the text of its two streams. Each test gives the
// words that follow the command name, runCrowd puts "crowd" in front of them, and runKelo runs the
// line in this process. On success the output goes through members, which makes one JSON value of
// each line; on refusal the raw text is compared. Tests that need a crowd set of their own write
// it to a scratch folder first and pass its path with --set.
CrowdRun runCrowd(std::vector<std::string> args) {
    args.insert(args.begin(), "crowd");
    return runKelo(std::move(args));
}

// Parses line by line, so a blank line or stray text in the output throws from parse and fails the
// test. Empty output gives an empty vector, and the newline after the last member adds no extra
// entry.
std::vector<nlohmann::json> members(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(KeloCrowd, PrintsOneMemberPerLineWithRaceSlotsOverlaysAndDna) {
    const CrowdRun run = runCrowd({"--count", "5", "--seed", "3", "--race", "HumanFemale"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto lines = members(run.out);
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& m : lines) {
        EXPECT_EQ(m["race"], "HumanFemale");
        EXPECT_EQ(m["slots"][0]["slot"], "FemaleFace");
        EXPECT_EQ(m["slots"][0]["overlays"][0]["overlay"], "FemaleHead");
        EXPECT_EQ(m["slots"][0]["overlays"][0]["color"].size(), 4u);
        EXPECT_EQ(m["slots"][2]["sharesOverlaysWith"], 1);  // hands wear the torso's skin
        EXPECT_EQ(m["dna"].size(), 46u);
    }
}

TEST(KeloCrowd, TheSameSeedGivesTheSameCrowd) {
    // Only this run passes --json, so its equality with the second run also shows that the flag
    // leaves the output as it is.
    const CrowdRun first = runCrowd({"--count", "20", "--seed", "42", "--json"});
    const CrowdRun second = runCrowd({"--count", "20", "--seed", "42"});
    const CrowdRun other = runCrowd({"--count", "20", "--seed", "43"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    EXPECT_NE(first.out, other.out);
    EXPECT_EQ(runCrowd({"--count", "0"}).out, "");
}

TEST(KeloCrowd, ASetFileDressesTheCrowd) {
    ScratchDir dir("crowd");
    const std::string path = dir.path() / "capsules.json";
    // The unnamed stream is closed at the end of the statement, so the bytes are on disk before
    // the command opens the file.
    std::ofstream(path) << R"({"crowdSets": [{"raceID": "Capsule", "slotElements": [
        {"possibleSlots": [{"slotID": "CapsuleBody", "overlayElements": [
          {"possibleOverlays": [{"overlayID": "CapsuleSkin", "overlayType": "Color", "minRGB": [0, 0.5, 1, 1]}]}]}]}]}]})";
    const CrowdRun run = runCrowd({"--count", "2", "--set", path});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& m : members(run.out)) {
        EXPECT_EQ(m["race"], "Capsule");
        // 0, 0.5 and 1 have exact binary forms, so the colour can be compared without a tolerance.
        EXPECT_EQ(m["slots"][0]["overlays"][0]["color"], nlohmann::json::parse("[0.0, 0.5, 1.0, 1.0]"));
    }
}

TEST(KeloCrowd, BadInputIsRefusedWithNothingGenerated) {
    ScratchDir dir("crowd");
    const std::string broken = dir.path() / "broken.json";
    std::ofstream(broken) << R"({"crowdSets": [{"raceID": "HumanMale", "slotElements": [{"possibleSlots": [{"slotID": "Cape"}]}]}]})";
    const std::string empty = dir.path() / "empty.json";
    std::ofstream(empty) << R"({"crowdSets": []})";
    // Status 1 goes with a set file whose content or size is refused, status 2 with bad arguments
    // or an input that cannot be opened as a file.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string error;
    } cases[] = {
        {"unknown slot", {"--count", "3", "--set", broken}, 1,
         "kelo: " + broken + ": crowdSets[0].slotElements[0].possibleSlots[0].slotID: unknown slot \"Cape\"\n"},
        {"no sets", {"--count", "3", "--set", empty}, 1, "kelo: " + empty + ": crowdSets: holds no crowd set\n"},
        {"missing file", {"--count", "3", "--set", (dir.path() / "none.json").string()}, 2, "kelo: cannot open input file"},
        {"unknown race", {"--count", "3", "--race", "Centaur"}, 2, "kelo: no crowd set for race \"Centaur\"; the sets are for: "},
        {"a folder for a set", {"--count", "3", "--set", dir.path().string()}, 2, "kelo: "},
        {"a set beyond --max-input", {"--count", "3", "--set", broken, "--max-input", "16"}, 1, "kelo: "},
        {"no count", {}, 2, "kelo: "},
        {"negative count", {"--count", "-1"}, 2, "kelo: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CrowdRun run = runCrowd(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // Compares only as many characters as the case gives, so an entry may hold the whole line
        // or just its start. It also proves there is a message: on empty text the next check would
        // compare npos with npos and pass.
        EXPECT_EQ(run.err.substr(0, c.error.size()), c.error) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);  // one line
    }
}

}  // namespace
}  // namespace kelo

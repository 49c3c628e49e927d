/*
 * Checks how crowd sets are read from JSON text and how their names are matched against the
 * built-in assets. Good input is read and compared field by field, while bad input goes through
 * errorOf, which runs the reader and then the asset check and hands back the message of whichever
 * refused. The messages are part of what is tested: they must lead to the exact entry and stay
 * short even for huge input.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "crowd/crowd_set_json.h"
#include "startup/start_up.h"

namespace kelo {
namespace {

class CrowdSetJsonTest : public ::testing::Test {
protected:
    // The asset check looks names up among the built-in assets, so start-up has to run before each
    // test.
    void SetUp() override {
        startUp();
    }

    // The error a file gives, read and checked against the built-in assets; empty when none.
    static std::string errorOf(const std::string& text) {
        // Both stages share one try block, so a case need not say which of them refuses it. Only
        // CrowdSetError becomes text; an exception of another type escapes and fails the test.
        try {
            checkCrowdSetAssets(readCrowdSets(text, "mine.json"), "mine.json");
        } catch (const CrowdSetError& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(CrowdSetJsonTest, ReadsEveryFieldByName) {
    // The two overlays write their enums in different ways: colorChannelUse is a name in the first
    // and a number in the second, overlayType the reverse. Both spellings must be accepted.
    const CrowdSets sets = readCrowdSets(R"({"crowdSets": [{"raceID": "HumanMale", "slotElements": [
        {"Info": "note", "requirement": "MalePants", "condition": "!Bald", "possibleSlots": [
          {"slotID": "MaleHands", "useSharedOverlayList": true, "overlayListSource": -1, "overlayElements": [
            {"possibleOverlays": [{"overlayID": "MaleBody", "minRGB": [0.1, 0.2, 0.3], "maxRGB": [1, 1, 1, 0.5],
              "useSkinColor": true, "useHairColor": false, "hairColorMultiplier": 1.5,
              "colorChannelUse": "InverseColor", "colorChannel": 2, "overlayType": 9},
             {"overlayID": "", "overlayType": "Hair", "colorChannelUse": 1}]}]}]}]}]})",
                                         "mine.json");
    ASSERT_EQ(sets.size(), 1u);
    const CrowdSlotElement& element = sets[0]->data.slotElements.at(0);
    EXPECT_EQ(sets[0]->data.raceID, "HumanMale");
    EXPECT_EQ(element.Info, "note");
    EXPECT_EQ(element.requirement, "MalePants");
    EXPECT_EQ(element.condition, "!Bald");
    const CrowdSlotData& slot = element.possibleSlots.at(0);
    EXPECT_TRUE(slot.useSharedOverlayList);
    // A source of -1 points at no element, yet reading keeps it as given.
    EXPECT_EQ(slot.overlayListSource, -1);
    const CrowdOverlayData& o = slot.overlayElements.at(0).possibleOverlays.at(0);
    // Three numbers are a full colour: the absent alpha becomes 1. The fourth number of maxRGB is
    // taken as its alpha.
    EXPECT_EQ(o.minRGB, Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(o.maxRGB, Color(1, 1, 1, 0.5f));
    EXPECT_TRUE(o.useSkinColor);
    EXPECT_FLOAT_EQ(o.hairColorMultiplier, 1.5f);
    EXPECT_EQ(o.colorChannelUse, ChannelUse::InverseColor);
    EXPECT_EQ(o.colorChannel, 2);
    EXPECT_EQ(int(o.overlayType), 9);  // kept; dressing logs it
    const CrowdOverlayData& second = slot.overlayElements[0].possibleOverlays.at(1);
    EXPECT_EQ(second.overlayType, OverlayType::Hair);
    EXPECT_EQ(second.colorChannelUse, ChannelUse::Color);
    EXPECT_EQ(second.minRGB, Color());  // missing members start empty
}

TEST_F(CrowdSetJsonTest, TheBuiltInSetsCoverTheBuiltInRacesWithKnownAssets) {
    const CrowdSets sets = builtInCrowdSets();
    // This looks only at the names inside the sets. The loop below works from the other side and
    // finds races that no set dresses.
    EXPECT_NO_THROW(checkCrowdSetAssets(sets, "built-in"));
    for (const auto& race : AssetIndex::instance().all<Race>()) {
        bool covered = false;
        for (const auto& set : sets) covered = covered || set->data.raceID == race->raceName;
        EXPECT_TRUE(covered) << race->raceName;
    }
}

TEST_F(CrowdSetJsonTest, BrokenFilesAreRefusedWithTheEntryAndTheReason) {
    // The head leaves three lists and three objects open and the tail closes them in reverse, so a
    // case supplies just the possibleSlots entry it wants to break.
    const std::string head = R"({"crowdSets": [{"raceID": "HumanMale", "slotElements": [{"possibleSlots": [)";
    const std::string tail = "]}]}]}";
    const auto slot = [&](const std::string& s) { return head + s + tail; };
    const auto overlay = [&](const std::string& o) {
        return slot(R"({"slotID": "MaleFace", "overlayElements": [{"possibleOverlays": [)" + o + "]}]}");
    };
    // The wrappers put a single entry in each list, hence index 0 at every level of the expected
    // path.
    const std::string slotPlace = "mine.json: crowdSets[0].slotElements[0].possibleSlots[0]";
    const std::string overlayPlace = slotPlace + ".overlayElements[0].possibleOverlays[0]";
    // Some inputs sit just past a limit. The cut-off text is 15 bytes long, so byte 16 is the
    // position after its end. 4294967296 is 2 to the power 32, which would become 0, a plausible
    // source, if cut to 32 bits. 1e300 is a valid double but far above the largest float, about
    // 3.4e38.
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"not JSON", "{\"crowdSets\": [", "mine.json: byte 16: not valid JSON"},
        {"not an object", "[]", "mine.json: the top level: is not a JSON object"},
        {"no sets", "{}", "mine.json: the top level: has no \"crowdSets\" list"},
        {"misspelt member", slot(R"({"slotId": "MaleFace"})"), slotPlace + ": unknown member \"slotId\""},
        {"slot not text", slot(R"({"slotID": 5})"), slotPlace + ".slotID: is not a string"},
        {"flag not boolean", slot(R"({"slotID": "MaleFace", "useSharedOverlayList": 1})"),
         slotPlace + ".useSharedOverlayList: is not true or false"},
        {"source beyond 32 bits", slot(R"({"slotID": "MaleFace", "overlayListSource": 4294967296})"),
         slotPlace + ".overlayListSource: is beyond a 32-bit integer"},
        {"source not whole", slot(R"({"slotID": "MaleFace", "overlayListSource": 1.5})"),
         slotPlace + ".overlayListSource: is not a whole number"},
        {"short colour", overlay(R"({"overlayID": "MaleHead", "minRGB": [1, 0]})"),
         overlayPlace + ".minRGB: is not a colour of 3 or 4 numbers"},
        {"colour of text", overlay(R"({"overlayID": "MaleHead", "maxRGB": [1, 0, "red"]})"),
         overlayPlace + ".maxRGB[2]: is not a number"},
        {"colour beyond floats", overlay(R"({"overlayID": "MaleHead", "maxRGB": [1, 0, 1e300]})"),
         overlayPlace + ".maxRGB[2]: is beyond the range of a float"},
        {"unknown type name", overlay(R"({"overlayID": "MaleHead", "overlayType": "Plaid"})"),
         overlayPlace + ".overlayType: \"Plaid\" is none of Unknown, Random, Texture, Color, Skin, Hair"},
        {"channel use out of range", overlay(R"({"overlayID": "MaleHead", "colorChannelUse": 3})"),
         overlayPlace + ".colorChannelUse: 3 is outside 0 to 2"},
        {"no race", R"({"crowdSets": [{"slotElements": []}]})", "mine.json: crowdSets[0]: names no raceID"},
        {"unknown race", R"({"crowdSets": [{"raceID": "Centaur"}]})", "mine.json: crowdSets[0].raceID: unknown race \"Centaur\""},
        {"unknown slot", slot(R"({"slotID": "Cape"})"), slotPlace + ".slotID: unknown slot \"Cape\""},
        {"unknown overlay", overlay(R"({"overlayID": "Plaid01"})"), overlayPlace + ".overlayID: unknown overlay \"Plaid01\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the start of the message is compared, so wording after the expected text is free.
        // If nothing was refused, errorOf returns an empty string, which matches no case.
        EXPECT_EQ(errorOf(c.text).substr(0, c.error.size()), c.error) << errorOf(c.text);
    }
}

TEST_F(CrowdSetJsonTest, ErrorsOnMegabytesOfInputQuoteOnlyAShortExcerpt) {
    // 4 << 20 is 4194304 characters. The same size is used twice to reach both stages: the long
    // slot name is well-formed JSON and fails in the asset check, whereas the endless number
    // followed by x fails while parsing.
    const std::string longName(4 << 20, 'x');
    const std::string unknownSlot = R"({"crowdSets": [{"raceID": "HumanMale", "slotElements": [{"possibleSlots": [{"slotID": ")" +
                                    longName + "\"}]}]}]}";
    const std::string brokenNumber = "{\"crowdSets\": [" + std::string(4 << 20, '1') + "x";
    for (const std::string* text : {&unknownSlot, &brokenNumber}) {
        const std::string error = errorOf(*text);
        // An empty string would pass the length limit below, so a refusal has to be established
        // first.
        EXPECT_FALSE(error.empty());
        EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
    }
}

}  // namespace
}  // namespace kelo

/*
 * Dresses an AvatarData from a crowd set with every random draw scripted, so slots, overlays and
 * colours can be predicted exactly. A test fills the fixture's set, queues indices or fractions,
 * and calls apply, which runs KeloCrowdRandomSet::Apply and returns the active recipe. The
 * libraries make an asset for almost any name, which keeps the tests independent of real ones.
 * Checks then read the recipe, the list of draws and the recorded log. The set, the random source
 * and the recipe live as long as the test, so repeated apply calls build on what the previous one
 * left.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "crowd/kelo_crowd_random_set.h"
#include "platform/headless/recorded_log.h"
#include "platform/world.h"
#include "tests/crowd/crowd_test_support.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

using testing::AnyNameLibraries;
using testing::elementOf;
using testing::overlayOf;
using testing::ScriptedRandom;
using testing::slotNames;
using testing::slotOf;

// Hair has an alpha of 0.5 so that a result with alpha 1 proves the alpha was replaced rather than
// passed on.
const Color kSkin(0.8f, 0.6f, 0.5f, 1);
const Color kHair(0.4f, 0.2f, 0.1f, 0.5f);
const Color kShine(0.2f, 0.2f, 0.2f, 0.1f);

class CrowdRandomSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is static and outlives the fixture, so lines of an earlier test would upset the
        // checks for an empty log or an exact number of lines.
        RecordedLog::clear();
        data = &world.createObject("Member").addComponent<AvatarData>();
        data->recipe = std::make_shared<AvatarRecipe>();
        set.data.raceID = "HumanFemale";
    }

    // The libraries object is passed twice because it implements both the slot and the overlay
    // interface. The reference returned is to the override recipe if one is set, otherwise to the
    // plain recipe.
    AvatarRecipe& apply(const CrowdKeywords& keywords = {}) {
        KeloCrowdRandomSet::Apply(*data, set, kSkin, kHair, kShine, keywords, libraries, libraries, random);
        return *data->activeRecipe();
    }
    // The one overlay of the recipe's first slot.
    OverlayInstance& firstOverlay() { return *data->activeRecipe()->slots.at(0)->overlays->at(0); }

    World world;
    AvatarData* data = nullptr;
    KeloCrowdRandomSet set;
    AnyNameLibraries libraries;
    ScriptedRandom random;
};

// The order of the cases follows the precedence: the skin flag beats the hair flag, and the bounds
// count only when neither is set. Equal bounds mean Texture if white and Color otherwise, while
// different bounds mean Random. The comparison has a tolerance: an alpha lower by 5e-6 still
// counts as equal. A type other than Unknown is left alone, even with the skin flag set.
TEST(CrowdOverlayDataVersion, DerivesTheTypeOfOlderEntriesOnce) {
    const Color red = Color::red();
    struct Case {
        const char* name;
        bool skin, hair;
        Color min, max;
        OverlayType given, derived;
    } cases[] = {
        {"skin wins", true, true, red, red, OverlayType::Unknown, OverlayType::Skin},
        {"hair", false, true, red, Color::white(), OverlayType::Unknown, OverlayType::Hair},
        {"white bounds", false, false, Color::white(), Color::white(), OverlayType::Unknown, OverlayType::Texture},
        {"equal within tolerance", false, false, Color::white(), Color(1, 1, 1, 1 - 5e-6f), OverlayType::Unknown,
         OverlayType::Texture},
        {"red bounds", false, false, red, red, OverlayType::Unknown, OverlayType::Color},
        {"different bounds", false, false, Color::black(), Color::white(), OverlayType::Unknown, OverlayType::Random},
        {"already typed", true, false, red, red, OverlayType::Random, OverlayType::Random},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrowdOverlayData o;
        o.useSkinColor = c.skin;
        o.useHairColor = c.hair;
        o.minRGB = c.min;
        o.maxRGB = c.max;
        o.overlayType = c.given;
        o.UpdateVersion();
        EXPECT_EQ(o.overlayType, c.derived);
        // Written back: later changes to the older fields no longer matter.
        o.useSkinColor = !o.useSkinColor;
        // In the first case only the hair flag is now left, so deriving again would turn Skin into
        // Hair.
        o.UpdateVersion();
        EXPECT_EQ(o.overlayType, c.derived);
    }
}

TEST_F(CrowdRandomSetTest, PicksTheAlternativeTheSourceDrawsAndReplacesTheSlotArray) {
    // The old slot must be gone afterwards, which shows that dressing replaces the array and does
    // not append to it.
    data->recipe->slots = {libraries.instantiateSlot("Old")};
    set.data.slotElements = {elementOf({slotOf("A"), slotOf("B"), slotOf("C")}), elementOf({slotOf("D"), slotOf("E")})};
    // Index 2 of three alternatives is C and index 1 of two is E. These slots carry no overlays,
    // so one draw for each element is all that is expected.
    random.indices = {2, 1};
    AvatarRecipe& recipe = apply();
    EXPECT_EQ(slotNames(recipe), (std::vector<std::string>{"C", "E"}));
    EXPECT_EQ(random.calls, (std::vector<std::string>{"index 3", "index 2"}));
}

TEST_F(CrowdRandomSetTest, DressesTheOverrideRecipeWhenThereIsOne) {
    data->overrideRecipe = std::make_shared<AvatarRecipe>();
    set.data.slotElements = {elementOf({slotOf("A")})};
    apply();
    EXPECT_EQ(slotNames(*data->overrideRecipe), (std::vector<std::string>{"A"}));
    // SetUp left the plain recipe empty, so a slot found here would have been written to the wrong
    // recipe.
    EXPECT_TRUE(data->recipe->slots.empty());
}

TEST_F(CrowdRandomSetTest, RequirementsConditionsAndEmptyAlternativesDecideWhichElementsAreUsed) {
    // Each element keeps its position in the result, and one that places nothing leaves an empty
    // entry there. Later elements can therefore refer to earlier ones by index. A requirement is
    // met by the name of a slot or overlay already placed, and an empty one asks for nothing. A
    // condition needs its keyword present, or absent when it starts with an exclamation mark.
    set.data.slotElements = {
        elementOf({slotOf("Body", {overlayOf("Skin")})}),
        elementOf({slotOf("NeedsOverlay")}, "Skin"),      // an overlay placed earlier counts
        elementOf({slotOf("NeedsCape")}, "Cape"),         // never placed
        elementOf({slotOf("")}),                          // picked, places nothing
        elementOf({slotOf("NeedsNothingPlaced")}, ""),
        elementOf({}),                                    // no alternatives
        elementOf({slotOf("Hair")}, "", "!Bald"),
        elementOf({slotOf("Hat")}, "", "Hat"),
    };
    struct Case {
        const char* name;
        CrowdKeywords keywords;
        std::vector<std::string> slots;
    } cases[] = {
        {"no keywords", {}, {"Body", "NeedsOverlay", "-", "-", "NeedsNothingPlaced", "-", "Hair", "-"}},
        {"bald with a hat", {"Bald", "Hat"}, {"Body", "NeedsOverlay", "-", "-", "NeedsNothingPlaced", "-", "-", "Hat"}},
    };
    // No indices are scripted, so each draw returns 0 and the differences between the two rows
    // come from the keywords alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slotNames(apply(c.keywords)), c.slots);
    }
}

TEST_F(CrowdRandomSetTest, AnElementRequiringAnEmptyAlternativeIsSkipped) {
    // The requirement looks at what was really placed, not at what the first element could have
    // offered. Index 1 picks the empty name, so the tie has no shirt to go with; index 0 places
    // the shirt and the tie follows.
    set.data.slotElements = {elementOf({slotOf("Shirt"), slotOf("")}), elementOf({slotOf("Tie")}, "Shirt")};
    random.indices = {1};
    EXPECT_EQ(slotNames(apply()), (std::vector<std::string>{"-", "-"}));
    random.indices = {0};
    EXPECT_EQ(slotNames(apply()), (std::vector<std::string>{"Shirt", "Tie"}));
}

TEST_F(CrowdRandomSetTest, ASlotSharesTheOverlayListOfAnEarlierSlot) {
    CrowdSlotData hands = slotOf("Hands", {overlayOf("Nails")});
    hands.useSharedOverlayList = true;
    // The source is an index into the elements, here the torso at 0, and it has to lie before the
    // slot that borrows the list.
    hands.overlayListSource = 0;
    set.data.slotElements = {elementOf({slotOf("Torso", {overlayOf("Body")})}), elementOf({hands})};
    AvatarRecipe& recipe = apply();
    ASSERT_EQ(recipe.slots.size(), 2u);
    // Pointer equality: both slots hold one list, so a change through either shows on both.
    EXPECT_EQ(recipe.slots[0]->overlays, recipe.slots[1]->overlays);
    ASSERT_EQ(recipe.slots[0]->overlays->size(), 2u);  // the hands' overlay shows on the torso too
    EXPECT_EQ(recipe.slots[0]->overlays->at(1)->asset->overlayName, "Nails");
    EXPECT_TRUE(RecordedLog::lines().empty());
}

TEST_F(CrowdRandomSetTest, ASharedListWithNoEarlierSlotBehindItIsLoggedAndTheSlotGetsItsOwn) {
    struct Case {
        const char* name;
        int32_t source;
        bool firstPlacesASlot;
    } cases[] = {
        {"its own index", 1, true},
        {"beyond", 5, true},
        {"negative", -1, true},
        {"an earlier element that placed no slot", 0, false},
    };
    // The hands are element 1, which leaves 0 as the only usable source, and even that fails when
    // element 0 placed no slot. In each case dressing goes on with a fresh list after logging the
    // error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedLog::clear();
        CrowdSlotData hands = slotOf("Hands", {overlayOf("Nails")});
        hands.useSharedOverlayList = true;
        hands.overlayListSource = c.source;
        set.data.slotElements = {elementOf({slotOf(c.firstPlacesASlot ? "Torso" : "")}), elementOf({hands})};
        AvatarRecipe& recipe = apply();
        ASSERT_TRUE(recipe.slots[1]);
        EXPECT_EQ(recipe.slots[1]->overlays->size(), 1u);
        if (recipe.slots[0]) {
            EXPECT_NE(recipe.slots[0]->overlays, recipe.slots[1]->overlays);
            // The torso was given no overlays, so anything in its list would be nails that went to
            // the wrong slot.
            EXPECT_TRUE(recipe.slots[0]->overlays->empty());
        }
        EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Kelo Crowd: Invalid overlayListSource for Hands"));
    }
}

TEST_F(CrowdRandomSetTest, RandomColoursDrawShineThenEachComponentInOrder) {
    CrowdOverlayData o = overlayOf("Shirt", OverlayType::Random);
    o.minRGB = Color(0.0f, 0.2f, 0.4f, 0.5f);
    o.maxRGB = Color(1.0f, 0.4f, 0.8f, 1.0f);
    set.data.slotElements = {elementOf({slotOf("Top", {o})})};
    // The first two fractions make the shine: alpha 0.05 + 0.2 * 0.5 = 0.15 and brightness 0.1 +
    // 0.2 * 1 = 0.3. The other four go to red, green, blue and alpha: 0 + 1 * 0.25 = 0.25, 0.2 +
    // 0.2 * 0.5 = 0.3, 0.4 + 0.4 * 0 = 0.4 and 0.5 + 0.5 * 1 = 1.
    random.fractions = {0.5f, 1.0f, 0.25f, 0.5f, 0.0f, 1.0f};
    apply();
    // The two index draws choose the slot and then its overlay. Both happen even with a single
    // alternative, so changing their number or order would shift every later draw of a seeded
    // crowd.
    EXPECT_EQ(random.calls, (std::vector<std::string>{"index 1", "index 1", "float 0.05..0.25", "float 0.1..0.3",
                                                      "float 0..1", "float 0.2..0.4", "float 0.4..0.8", "float 0.5..1"}));
    const OverlayColor& colors = firstOverlay().colorData;
    expectNear(colors.color(), Color(0.25f, 0.3f, 0.4f, 1.0f));
    expectNear(colors.additive(2), Color(0.3f, 0.3f, 0.3f, 0.15f));
}

TEST_F(CrowdRandomSetTest, EachTypeGivesItsMainColourAndShine) {
    CrowdOverlayData fixed = overlayOf("Cloth", OverlayType::Color);
    fixed.minRGB = Color(0.1f, 0.2f, 0.3f, 0.4f);
    CrowdOverlayData hair = overlayOf("Hair", OverlayType::Hair);
    // Doubling kHair gives 0.8, 0.4 and 0.2; the multiplier does not apply to alpha, which becomes
    // 1.
    hair.hairColorMultiplier = 2;
    CrowdOverlayData unknown = fixed;
    // The cast makes a value outside the named types. Such an overlay is coloured like a fixed
    // one, by minRGB, and the problem goes to the log.
    unknown.overlayType = OverlayType(9);
    struct Case {
        const char* name;
        CrowdOverlayData overlay;
        Color main, channel2Additive;
    } cases[] = {
        {"texture", overlayOf("Cloth", OverlayType::Texture), Color::white(), OverlayColor::kEmptyAdditive},
        {"fixed colour", fixed, fixed.minRGB, OverlayColor::kEmptyAdditive},
        {"skin with shine", overlayOf("Face", OverlayType::Skin), kSkin, kShine},
        {"one-channel skin has no shine", overlayOf("PlainFace", OverlayType::Skin), kSkin, OverlayColor::kEmptyAdditive},
        {"hair is opaque", hair, Color(0.8f, 0.4f, 0.2f, 1), OverlayColor::kEmptyAdditive},
        {"unknown type", unknown, fixed.minRGB, OverlayColor::kEmptyAdditive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.data.slotElements = {elementOf({slotOf("Slot", {c.overlay})})};
        apply();
        EXPECT_EQ(firstOverlay().colorData.color(), c.main);
        EXPECT_EQ(firstOverlay().colorData.additive(2), c.channel2Additive);
    }
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Unknown RandomSet overlayType: 9"));
    // The log is not cleared between cases, so a count of one also shows that the five known types
    // logged nothing.
    EXPECT_EQ(RecordedLog::lines().size(), 1u);
}

TEST_F(CrowdRandomSetTest, ChannelRulesWriteTheWorkingColourToAChannelInEightBits) {
    struct Case {
        const char* name;
        Color working;
        ChannelUse use;
        int32_t channel;
        Color32 written;  // channel 1's mask afterwards
    } cases[] = {
        {"none", Color(0.2f, 0.4f, 0.6f, 1), ChannelUse::None, 1, {255, 255, 255, 255}},
        {"colour, alpha scaled", Color(0.2f, 0.4f, 0.6f, 1), ChannelUse::Color, 1, {51, 102, 153, 128}},
        {"inverse of black", Color(0, 0, 0, 1), ChannelUse::InverseColor, 1, {147, 147, 147, 128}},
        {"inverse of white", Color(1, 1, 1, 1), ChannelUse::InverseColor, 1, {255, 255, 255, 128}},
        {"a channel the overlay lacks", Color(0.2f, 0.4f, 0.6f, 1), ChannelUse::Color, 7, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrowdOverlayData o = overlayOf("Cloth", OverlayType::Color);
        // The alpha of minRGB scales the alpha written to the channel: 1 * 0.5 is 127.5 in eight
        // bits, rounded to 128. The colour parts convert directly, such as 0.2 * 255 = 51.
        o.minRGB = Color(c.working.r, c.working.g, c.working.b, 0.5f);
        o.colorChannelUse = c.use;
        // Cloth has three channels, so channel 7 does not exist; the rule is then dropped without
        // an exception and channel 1 keeps its white mask.
        o.colorChannel = c.channel;
        // The working colour of a fixed colour is minRGB itself; give it full alpha through a
        // random range that cannot move.
        o.overlayType = OverlayType::Random;
        o.maxRGB = Color(c.working.r, c.working.g, c.working.b, 1);
        // The first two zeros go to the shine, the next three to red, green and blue, whose bounds
        // are equal, and the last 1 takes alpha to its upper bound. The queue is refilled in each
        // case because apply uses it up.
        random.fractions = {0, 0, 0, 0, 0, 1};
        set.data.slotElements = {elementOf({slotOf("Slot", {o})})};
        apply();
        EXPECT_EQ(toColor32(firstOverlay().colorData.channelMask.at(1)), c.written);
        EXPECT_EQ(firstOverlay().colorData.color(), c.working);  // the main colour keeps its alpha
    }
}

TEST(CrowdChannelRule, InverseColourKeepsTheLengthOfBrightColours) {
    // 0.57735 is 1 divided by the square root of 3, so black turns into a grey of length 1. White
    // stays at 1, 1, 1, with a length of about 1.732. The two alphas are multiplied: 0.5 * 0.5 =
    // 0.25.
    const Color black = channelRuleColor(Color(0, 0, 0, 1), Color::white(), ChannelUse::InverseColor);
    expectNear(black, Color(0.57735f, 0.57735f, 0.57735f, 1));
    const Color white = channelRuleColor(Color(1, 1, 1, 0.5f), Color(0, 0, 0, 0.5f), ChannelUse::InverseColor);
    expectNear(white, Color(1, 1, 1, 0.25f));
}

TEST_F(CrowdRandomSetTest, EmptyAndMissingOverlaysPlaceNothing) {
    CrowdSlotData slot = slotOf("Top", {overlayOf("")});
    slot.overlayElements.push_back({});  // no alternatives
    set.data.slotElements = {elementOf({slot}), elementOf({slotOf("Badge")}, "Shirt01")};
    AvatarRecipe& recipe = apply();
    // The slot itself is still placed, with a list that exists but is empty. Neither kind of empty
    // overlay entry puts a name on record, so the badge that requires a shirt is skipped.
    EXPECT_TRUE(recipe.slots[0]->overlays->empty());
    EXPECT_FALSE(recipe.slots[1]);
}

TEST_F(CrowdRandomSetTest, AnUnknownSlotOrOverlayLeavesTheRecipeAsItWas) {
    for (const char* missing : {"slot", "overlay"}) {
        SCOPED_TRACE(missing);
        data->recipe->slots = {libraries.instantiateSlot("Old")};
        // The unknown name comes second, after New has been handled. Finding Old afterwards means
        // the finished array is put into the recipe only once every element has succeeded.
        set.data.slotElements = {elementOf({slotOf("New")}),
                                 elementOf({std::string(missing) == "slot" ? slotOf("MissingCape")
                                                                           : slotOf("Cape", {overlayOf("MissingCloth")})})};
        EXPECT_THROW(apply(), ResourceNotFoundError);
        EXPECT_EQ(slotNames(*data->recipe), (std::vector<std::string>{"Old"}));
    }
}

TEST_F(CrowdRandomSetTest, AvatarDataWithoutARecipeIsAConfigurationError) {
    // The fixture sets no override recipe, so after this there is nothing left to dress.
    data->recipe.reset();
    set.data.slotElements = {elementOf({slotOf("A")})};
    EXPECT_THROW(apply(), ConfigurationError);
}

}  // namespace
}  // namespace kelo

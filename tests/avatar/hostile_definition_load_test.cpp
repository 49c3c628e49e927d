// Saved avatar texts that ask the avatar for more than a colour can hold. Applying one skips the
// colour with a warning instead of asking the heap for what the text declares.

#include <gtest/gtest.h>

#include "avatar/avatar_definition_io.h"
#include "platform/headless/recorded_log.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/avatar_scene.h"

namespace kelo {
namespace {

class HostileDefinitionLoad : public testing::AvatarScene {};

TEST_F(HostileDefinitionLoad, AColourCountBeyondAnyColourIsSkippedWithoutAllocatingForIt) {
    AvatarComponent& avatar = addAvatar();
    frame();
    const char* const texts[] = {
        "AA*\nR:HumanFemale\nC:Skin,2147483647=0,FFFFFFFF;\nC:Hair,2=1,FF402010;\n",
        R"({"RaceName":"HumanFemale","Colors":[{"name":"Skin","count":65,"channels":[]},)"
        R"({"name":"Hair","count":2,"channels":[{"chan":1,"mCol":4282392592,"aCol":0}]}]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        RecordedLog::clear();
        size_t largest = 0;
        {
            testing::AllocationWatch watch;
            loadDefinitionFromText(avatar, text);
            largest = watch.largest();
        }
        EXPECT_LT(largest, 64u * 1024) << "bytes asked for at once";
        EXPECT_EQ(avatar.getColor("Skin"), nullptr);
        EXPECT_TRUE(RecordedLog::contains(LogLevel::Warning, "Avatar definition: colour Skin has " +
                                                         std::string(text[0] == 'A' ? "2147483647" : "65") +
                                                         " channels, more than a colour can have"));
        ASSERT_NE(avatar.getColor("Hair"), nullptr) << "the other colours are applied";
        EXPECT_EQ(avatar.getColor("Hair")->channelCount(), 2);
    }
}

// A recipe text of n channels for the colour: every channel tinted, so every one is saved.
std::string recipeTextWithChannels(const std::string& name, int n) {
    std::string channels;
    for (int i = 0; i < n; ++i)
        channels += std::string(i ? "," : "") + R"({"mask":[0.5,0.25,0.125,1],"additive":[0,0,0,0]})";
    return R"({"race":"HumanFemale","colors":[{"name":")" + name + R"(","channels":[)" + channels + "]}]}";
}

TEST_F(HostileDefinitionLoad, RecipeTextsAndRecordsShareOneChannelLimit) {
    AvatarComponent& avatar = addAvatar();
    frame();
    struct Case {
        int channels;
        bool kept;
    };
    for (Case c : {Case{OverlayColor::kMaxChannels, true}, Case{70, false}}) {
        SCOPED_TRACE(c.channels);
        RecordedLog::clear();
        avatar.loadFromRecipeText(recipeTextWithChannels("Cloak", c.channels), {}, false);
        frame();
        EXPECT_EQ(avatar.getColor("Cloak") != nullptr, c.kept);
        EXPECT_EQ(RecordedLog::contains(LogLevel::Warning, "Recipe text: colour Cloak has 70 channels, more than a colour can have"),
                  !c.kept);
        if (!c.kept) continue;
        // What the recipe text let in, the avatar's record gives back in full.
        AvatarDefinition record = getDefinition(avatar, false);
        AvatarComponent& copy = addAvatar();
        frame();
        loadDefinition(copy, record);
        ASSERT_NE(copy.getColor("Cloak"), nullptr);
        EXPECT_EQ(copy.getColor("Cloak")->channelCount(), c.channels);
        for (const LogLine& line : RecordedLog::lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
    }
}

}  // namespace
}  // namespace kelo

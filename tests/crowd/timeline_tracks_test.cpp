/*
 * Plays colour, DNA, race and wardrobe tracks on an avatar and checks what the frames change on
 * it. The fixture binds one track through play(), which has to come before weights() because
 * weights() acts on the mixer of the graph being played. Frames then advance by world.step() or
 * frame(), where the clips' times decide their weights, or by director->evaluate() after weights()
 * has set them by hand. Besides the resulting values, tests compare build and update counts to
 * show how often the avatar was redone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "crowd/kelo_timeline_tracks.h"
#include "platform/engine_flags.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/avatar_scene.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

// Counts the avatar's character-updated events: every build, DNA update and colour rebuild.
struct UpdateCounter final : Component {
    KELO_COMPONENT(UpdateCounter)
public:
    int updates = 0;
    void onUpdated(AvatarData&) { ++updates; }
};

std::shared_ptr<KeloColorClip> colorClip(const char* name, Color color) {
    auto clip = std::make_shared<KeloColorClip>();
    clip->template_.sharedColorName = name;
    clip->template_.color = color;
    return clip;
}

std::shared_ptr<KeloDnaClip> dnaClip(std::vector<KeloDnaBehaviour::DnaTuple> values, bool rebuild = true) {
    auto clip = std::make_shared<KeloDnaClip>();
    clip->template_.dnaValues = std::move(values);
    clip->template_.rebuildImmediately = rebuild;
    return clip;
}

class TimelineTracksTest : public testing::AvatarScene {
protected:
    void SetUp() override {
        AvatarScene::SetUp();
        // Some tests switch these shared flags, so they return to their defaults before and after
        // each test.
        engineFlags() = {};
        avatar = &addAvatar();
        counter = &avatar->sceneObject().addComponent<UpdateCounter>();
        // The counter listens before the first frame, so it may be above zero when a test begins.
        // Tests compare with a count taken just before the frame they watch.
        avatar->characterUpdated.add(*counter, &UpdateCounter::onUpdated);
        frame();
        director = &world.createObject("Director").addComponent<TimelinePlayer>();
    }
    void TearDown() override {
        engineFlags() = {};
        AvatarScene::TearDown();
    }

    // Plays a timeline of the one track, bound to the avatar. With manual weights, the tests set
    // the clips' weights themselves and evaluate frames with evaluate().
    void play(std::shared_ptr<const TrackAsset> track, bool manualWeights = false) {
        // Each call installs a timeline of one track, so index 0 fits both the single binding and
        // trackMixer(0).
        auto timeline = std::make_shared<TimelineAsset>();
        timeline->tracks = {std::move(track)};
        director->timeline = timeline;
        director->bindings = {Ref<Object>(avatar)};
        director->manualWeights = manualWeights;
        director->play();
    }
    // Weights go to the mixer's inputs from index 0 upwards, in the order of the track's clips.
    // Inputs beyond the end of the list are left as they were.
    void weights(std::initializer_list<float> ws) {
        int i = 0;
        for (float w : ws) director->trackMixer(0).setInputWeight(i++, w);
    }
    // Reads channel 0 of the shared colour. A name the avatar lacks gives clear, so comparing with
    // clear can also show that no colour was made.
    Color colorOf(const char* name) const {
        const OverlayColor* c = avatar->getColor(name);
        return c ? c->channelMask.at(0) : Color::clear();
    }
    float dna(const char* name) const { return avatar->getDna().at(name).get(); }

    AvatarComponent* avatar = nullptr;
    UpdateCounter* counter = nullptr;
    TimelinePlayer* director = nullptr;
};

// ---- colour -------------------------------------------------------------------------------

TEST_F(TimelineTracksTest, AColourClipIsPushedOnTheFrameItsTimeStepIsReached) {
    auto track = std::make_shared<KeloColorTrack>();
    track->timeStep = 0.5f;
    track->clips = {{0, 10, colorClip("Skin", Color(0.2f, 0.4f, 0.6f, 1))}};
    EXPECT_EQ(track->clips[0].asset->clipCaps(), ClipCaps::Blending);
    play(track);
    const int builds = avatar->textureBuilds();
    // Three frames of 0.125 s reach 0.375 s, short of the 0.5 s time step, and the fourth reaches
    // it exactly. Eighths are exact in floating point, so rounding cannot move the push to another
    // frame.
    for (int f = 0; f < 3; ++f) world.step(0.125f);
    EXPECT_EQ(avatar->getColor("Skin"), nullptr);  // blended, not yet pushed
    world.step(0.125f);
    EXPECT_EQ(colorOf("Skin"), Color(0.2f, 0.4f, 0.6f, 1));  // made on the avatar by the push
    EXPECT_EQ(avatar->textureBuilds(), builds + 1);
    EXPECT_FLOAT_EQ(director->trackMixer(0).behaviourAs<KeloColorMixerBehaviour>()->elapsedTime, 0);
}

TEST_F(TimelineTracksTest, AHalfWeightClipApproachesItsColourGeometrically) {
    avatar->setColor("Hair", Color(0, 0, 0, 1), Color(), 0, false);
    auto track = std::make_shared<KeloColorTrack>();
    track->clips = {{0, 10, colorClip("Hair", Color(1, 1, 1, 1))}};
    play(track, true);
    weights({0.5f});
    // Each frame closes half of the remaining gap to white: 0 to 0.5, then 0.75, then 0.875. The
    // value is read after a single frame, so 0.2 s has to be enough to reach the track's default
    // time step.
    for (float expected : {0.5f, 0.75f, 0.875f}) {
        director->evaluate(0.2f);
        expectNear(colorOf("Hair"), Color(expected, expected, expected, 1));
    }
}

TEST_F(TimelineTracksTest, OverlappingClipsOfOneColourBlendInTrackOrder) {
    avatar->setColor("Skin", Color(0, 0, 0, 1), Color(), 0, false);
    auto track = std::make_shared<KeloColorTrack>();
    track->clips = {{0, 10, colorClip("Skin", Color(1, 0, 0, 1))}, {0, 10, colorClip("Skin", Color(0, 0, 1, 1))}};
    play(track, true);
    weights({0.5f, 0.5f});
    // The first clip turns black into (0.5, 0, 0); the second halves that red and adds half of
    // blue. With the clips swapped the result would be (0.5, 0, 0.25), so the expected colour also
    // proves the order.
    director->evaluate(0.2f);
    // ((black × 0.5 + red × 0.5) × 0.5 + blue × 0.5)
    expectNear(colorOf("Skin"), Color(0.25f, 0, 0.5f, 1));
}

TEST_F(TimelineTracksTest, SuccessiveClipsForDifferentColoursEachDriveTheirOwn) {
    avatar->setColor("Skin", Color(0.5f, 0.5f, 0.5f, 1), Color(), 0, false);
    auto track = std::make_shared<KeloColorTrack>();
    track->timeStep = 0.25f;
    track->clips = {{0, 1, colorClip("Skin", Color(1, 0, 0, 1))}, {1, 1, colorClip("Hair", Color(0, 0, 1, 1))}};
    play(track);
    // Eight steps of 0.25 s cover the skin clip from 0 to 1 s and the hair clip from 1 to 2 s. The
    // time step is also 0.25 s, so a push is due on each frame with an active clip.
    for (int f = 0; f < 8; ++f) world.step(0.25f);
    EXPECT_EQ(colorOf("Skin"), Color(1, 0, 0, 1));  // the skin clip's blend stays on the skin
    EXPECT_EQ(colorOf("Hair"), Color(0, 0, 1, 1));
    const int builds = avatar->textureBuilds();
    for (int f = 0; f < 4; ++f) world.step(0.25f);  // no clip is active: nothing to push
    EXPECT_EQ(avatar->textureBuilds(), builds);
}

TEST_F(TimelineTracksTest, AColourTrackWithoutAnAvatarWarnsInDevelopmentBuildsOnly) {
    auto track = std::make_shared<KeloColorTrack>();
    track->clips = {{0, 10, colorClip("Skin", Color::red())}};
    play(track);
    // The binding changes after play(), so the warning below appears only if the track looks up
    // its avatar during the frame and not once at the start.
    director->bindings = {Ref<Object>(&director->sceneObject())};  // not an avatar component
    world.step(0.1f);
    EXPECT_EQ(RecordedLog::lines().size(), 1u);
    EXPECT_EQ(RecordedLog::lines()[0].level, LogLevel::Warning);
    // Clearing the log leaves only what the second frame writes, now with the development flag
    // off.
    RecordedLog::clear();
    engineFlags().developmentBuild = false;
    world.step(0.1f);
    EXPECT_TRUE(RecordedLog::lines().empty());
    EXPECT_FALSE(director->trackMixer(0).behaviourAs<KeloColorMixerBehaviour>()->avatar);
}

TEST_F(TimelineTracksTest, AColourTrackWithoutClipsCountsNoTime) {
    play(std::make_shared<KeloColorTrack>());
    world.step(1.0f);
    EXPECT_FLOAT_EQ(director->trackMixer(0).behaviourAs<KeloColorMixerBehaviour>()->elapsedTime, 0);
}

// ---- DNA ----------------------------------------------------------------------------------

TEST_F(TimelineTracksTest, ADnaClipMovesEachValueByItsWeightEveryFrame) {
    auto track = std::make_shared<KeloDnaTrack>();
    track->clips = {{0, 10, dnaClip({{"headSize", 1.0f}, {"tailLength", 1.0f}})}};
    play(track, true);
    // The clip's target is 1, so the expected value is before + (1 - before) × weight: 0.5 + 0.5 ×
    // 0.25 = 0.625 for the first case.
    struct Case {
        const char* name;
        float weight, before, after;
    } cases[] = {
        {"a quarter of the way", 0.25f, 0.5f, 0.625f},
        {"full weight jumps", 1.0f, 0.5f, 1.0f},
        {"weight 0 stays", 0.0f, 0.5f, 0.5f},
        {"NaN counts as 0", NAN, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value moves from wherever it stands, so without this reset one case's result would
        // be the next one's start.
        avatar->getDna().at("headSize").set(c.before);
        weights({c.weight});
        const int updates = counter->updates;
        director->evaluate(0.02f);
        EXPECT_FLOAT_EQ(dna("headSize"), c.after);
        EXPECT_EQ(counter->updates, updates + 1);  // a DNA update is asked for whatever the weight
    }
    EXPECT_TRUE(RecordedLog::lines().empty());  // the name the avatar lacks is skipped quietly
}

TEST_F(TimelineTracksTest, DnaClipsApplyInTrackOrderAndMayLeaveTheRebuildForLater) {
    auto track = std::make_shared<KeloDnaTrack>();
    // Both clips leave the rebuild off, so the value has to move without an update event. In the
    // opposite order height would go from 0.5 to 0.25 and end at 0.625, not 0.375.
    track->clips = {{0, 10, dnaClip({{"height", 1.0f}}, false)}, {0, 10, dnaClip({{"height", 0.0f}}, false)}};
    play(track, true);
    avatar->getDna().at("height").set(0.5f);
    weights({0.5f, 0.5f});
    const int updates = counter->updates;
    director->evaluate(0.02f);
    EXPECT_FLOAT_EQ(dna("height"), 0.375f);  // (0.5 → 0.75) then halfway to 0
    EXPECT_EQ(counter->updates, updates);
}

TEST_F(TimelineTracksTest, DnaTracksDoNothingInAnEditorPreview) {
    auto track = std::make_shared<KeloDnaTrack>();
    track->clips = {{0, 10, dnaClip({{"headSize", 1.0f}})}};
    play(track);
    // The flag changes while the graph is playing and the same graph works again once it is
    // restored, so it has to be read during the frame. The clip then has full weight and reaches
    // its target in one step.
    engineFlags().runningGame = false;
    world.step(0.02f);
    EXPECT_FLOAT_EQ(dna("headSize"), 0.5f);
    engineFlags().runningGame = true;
    world.step(0.02f);
    EXPECT_FLOAT_EQ(dna("headSize"), 1.0f);
}

TEST_F(TimelineTracksTest, ADnaClipFollowsWhatChangesUnderItBetweenFrames) {
    AvatarComponent& other = addAvatar();
    frame();
    auto track = std::make_shared<KeloDnaTrack>();
    track->clips = {{0, 10, dnaClip({{"headSize", 1.0f}})}};
    // Each case changes something that a setter looked up in the first frame could depend on: the
    // build, the value's name or the bound avatar. The second frame has to find the right value
    // again.
    struct Case {
        const char* name;
        std::function<void()> change;  // between the first and second frame
        AvatarComponent* driven;                          // whose value the second frame moves
        std::string value;                                // and which value
    } cases[] = {
        {"the avatar changes race", [this] { avatar->changeRace("HumanMale"); }, avatar, "headSize"},
        {"the avatar is built again", [this] { avatar->build(); }, avatar, "headSize"},
        {"the clip names another value",
         [this] { director->trackMixer(0).input(0).behaviourAs<KeloDnaBehaviour>()->dnaValues[0].Name = "armLength"; },
         avatar, "armLength"},
        {"the track is bound to another avatar", [&] { director->bindings = {Ref<Object>(other)}; }, &other, "headSize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh graph per case undoes the rebinding and the renamed value of earlier cases. The
        // rename is made on the graph's behaviour, so the clip asset still names headSize. The
        // race change does persist on the avatar.
        play(track, true);
        weights({0.5f});
        director->evaluate(0.02f);
        const DnaSetter before = avatar->dnaMap().at("headSize");
        c.change();
        // The start value is written after the change, to the value that should now be driven. If
        // the mixer kept writing through an old setter, this would stay at 0.25 and not reach
        // 0.625.
        c.driven->getDna().at(c.value).set(0.25f);
        const float untouched = dna("headSize");
        director->evaluate(0.02f);
        EXPECT_FLOAT_EQ(c.driven->getDna().at(c.value).get(), 0.625f);  // halfway from 0.25 to 1
        // When another value or another avatar is driven, the first avatar's headSize has to stay
        // where it was. In the other cases it is the driven value itself and is expected to move.
        if (c.driven != avatar || c.value != "headSize") {
            EXPECT_FLOAT_EQ(dna("headSize"), untouched);
        }
        // Whether the old setter survives depends on the case, so the exception is required only
        // once it reports that it is dead.
        if (!before.alive()) {
            EXPECT_THROW(before.get(), MissingReferenceError);  // a setter of a build that is gone
        }
    }
    EXPECT_TRUE(RecordedLog::lines().empty());
}

TEST_F(TimelineTracksTest, ADnaMixerSkipsInputsOfOtherBehaviours) {
    auto track = std::make_shared<KeloDnaTrack>();
    // A colour clip sits at input 0 of a DNA track. The mixer has to pass over it and still use
    // input 1's own weight: 0.5 + 0.5 × 0.5 = 0.75. Taking the first weight by mistake would give
    // 1.
    track->clips = {{0, 10, colorClip("Skin", Color::red())}, {0, 10, dnaClip({{"headSize", 1.0f}})}};
    play(track, true);
    weights({1.0f, 0.5f});
    director->evaluate(0.02f);
    EXPECT_FLOAT_EQ(dna("headSize"), 0.75f);
    EXPECT_EQ(colorOf("Skin"), Color::clear());
}

// ---- race ---------------------------------------------------------------------------------

TEST_F(TimelineTracksTest, ARaceClipSwitchesOnceAndNamingTheCurrentRaceDoesNothing) {
    // The first pass names the race the avatar already has and expects no build; the second
    // expects a single build over five frames. The order matters, because starting with HumanMale
    // would make both passes switch.
    for (const char* race : {"HumanFemale", "HumanMale"}) {
        SCOPED_TRACE(race);
        auto clip = std::make_shared<KeloRaceClip>();
        clip->raceToChangeTo = race;
        EXPECT_EQ(clip->clipCaps(), ClipCaps::None);
        auto track = std::make_shared<KeloRaceTrack>();
        track->clips = {{0, 10, clip}};
        play(track);
        const int builds = avatar->buildCount();
        for (int f = 0; f < 5; ++f) frame();
        EXPECT_EQ(avatar->activeRaceName(), race);
        EXPECT_EQ(avatar->buildCount(), builds + (std::string(race) == "HumanMale" ? 1 : 0));
    }
}

// ---- wardrobe -----------------------------------------------------------------------------

TEST_F(TimelineTracksTest, AWardrobeClipChangesTheWardrobeOncePerGraph) {
    auto clip = std::make_shared<KeloWardrobeClip>();
    clip->template_.recipesToAdd = std::vector<std::shared_ptr<const TextRecipe>>{recipe("FemaleShirt01"), recipe("FemalePants01")};
    EXPECT_EQ(clip->clipCaps(), ClipCaps::None);
    EXPECT_EQ(dnaClip({})->clipCaps(), ClipCaps::Blending);
    auto track = std::make_shared<KeloWardrobeTrack>();
    track->clips = {{0, 10, clip}};
    play(track);
    const int builds = avatar->buildCount();
    frame();
    EXPECT_EQ(avatar->recipeInSlot("Chest"), "FemaleShirt01");
    EXPECT_EQ(avatar->recipeInSlot("Legs"), "FemalePants01");
    EXPECT_EQ(avatar->buildCount(), builds + 1);

    // Emptying the wardrobe makes a second application visible: if the clip ran again, Chest would
    // be filled. Both an ordinary frame and an evaluation of zero length have to leave it empty.
    avatar->clearSlots();
    frame();
    director->evaluate(0);
    EXPECT_EQ(avatar->recipeInSlot("Chest"), std::nullopt);  // applied already in this graph
    EXPECT_FALSE(clip->template_.isAdded);                    // the asset never learns of it
    director->play();                                         // a fresh graph applies it again
    frame();
    EXPECT_EQ(avatar->recipeInSlot("Chest"), "FemaleShirt01");
}

TEST_F(TimelineTracksTest, WardrobeOptionsClearAndWarnAsTheyShould) {
    avatar->setSlot(recipe("FemaleShirt01"));
    avatar->setSlot(recipe("FemalePants01"));
    // The cases share one avatar whose wardrobe is not refilled, so their order matters. Legs stay
    // worn until the fourth case clears them and Chest until the fifth; moving either case up
    // would break the ones that expect those clothes.
    struct Case {
        const char* name;
        WardrobeOptions option;
        bool recipesAbsent;
        std::vector<std::string> slots;
        bool rebuild;
        bool chestWorn, legsWorn, warned;
    } cases[] = {
        {"no recipe list", WardrobeOptions::AddRecipes, true, {}, true, true, true, true},
        {"empty recipe list", WardrobeOptions::AddRecipes, false, {}, true, true, true, false},
        {"clear nothing", WardrobeOptions::ClearSlots, false, {}, true, true, true, false},
        {"clear legs, later rebuild", WardrobeOptions::ClearSlots, false, {"Legs"}, false, true, false, false},
        {"clear all", WardrobeOptions::ClearAllSlots, false, {}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedLog::clear();
        auto clip = std::make_shared<KeloWardrobeClip>();
        clip->template_.wardrobeOption = c.option;
        // An absent list differs from an empty one: reset() removes the list itself, which earns a
        // warning, while an empty list adds nothing and stays quiet.
        if (c.recipesAbsent) clip->template_.recipesToAdd.reset();
        clip->template_.slotsToClear = c.slots;
        clip->template_.rebuildImmediately = c.rebuild;
        auto track = std::make_shared<KeloWardrobeTrack>();
        track->clips = {{0, 10, clip}};
        play(track);
        const int builds = avatar->buildCount();
        frame();
        EXPECT_EQ(avatar->recipeInSlot("Chest").has_value(), c.chestWorn);
        EXPECT_EQ(avatar->recipeInSlot("Legs").has_value(), c.legsWorn);
        // The build depends on the rebuild option alone: cases that neither add nor clear a recipe
        // still expect one, and clearing Legs with the option off expects none.
        EXPECT_EQ(avatar->buildCount(), builds + (c.rebuild ? 1 : 0));
        EXPECT_EQ(RecordedLog::contains(LogLevel::Warning, "Wardrobe recipes not set!"), c.warned);
    }
}

TEST_F(TimelineTracksTest, AWardrobeClipWaitsForAnAvatarToBeBound) {
    auto clip = std::make_shared<KeloWardrobeClip>();
    clip->template_.recipesToAdd = std::vector<std::shared_ptr<const TextRecipe>>{recipe("FemaleShirt01")};
    auto track = std::make_shared<KeloWardrobeTrack>();
    track->clips = {{0, 10, clip}};
    play(track);
    director->bindings.clear();
    frame();
    // A frame without an avatar must not mark the clip as applied. If it did, the clip would count
    // as done and the shirt would not arrive once the binding is back.
    EXPECT_FALSE(director->trackMixer(0).input(0).behaviourAs<KeloWardrobeBehaviour>()->isAdded);
    director->bindings = {Ref<Object>(avatar)};
    frame();
    EXPECT_EQ(avatar->recipeInSlot("Chest"), "FemaleShirt01");
}

// ---- every track together -----------------------------------------------------------------

std::shared_ptr<TimelineAsset> everyTrack() {
    auto timeline = std::make_shared<TimelineAsset>();
    auto color = std::make_shared<KeloColorTrack>();
    // Skin runs from 0 to 2 s and hair from 1 to 3 s, so both colour clips are active between 1
    // and 2 s.
    color->clips = {{0, 2, colorClip("Skin", Color::red()), 0.5f, 0.5f}, {1, 2, colorClip("Hair", Color::blue())}};
    auto dna = std::make_shared<KeloDnaTrack>();
    dna->clips = {{0, 3, dnaClip({{"headSize", 0.8f}, {"armLength", 0.2f}}), 1, 1}};
    auto race = std::make_shared<KeloRaceTrack>();
    auto toMale = std::make_shared<KeloRaceClip>();
    toMale->raceToChangeTo = "HumanMale";
    race->clips = {{2, 1, toMale}};
    // Callers list one binding per track in this same order: colour, DNA, race.
    timeline->tracks = {color, dna, race};
    return timeline;
}

TEST_F(TimelineTracksTest, ATrackWhoseAvatarIsDestroyedMidPlayStopsChangingIt) {
    director->timeline = everyTrack();
    director->bindings = {Ref<Object>(avatar), Ref<Object>(avatar), Ref<Object>(avatar)};
    director->play();
    // These frames end at 0.5 s and the sixty after the destruction run on to 3.5 s. The hair clip
    // at 1 s and the race clip at 2 s therefore both start with their avatar already gone.
    for (int f = 0; f < 10; ++f) world.step(0.05f);
    avatar->sceneObject().destroy();
    for (int f = 0; f < 60; ++f) world.step(0.05f);
    EXPECT_FALSE(director->bindings[0]);
    // Warnings about the missing avatar are acceptable here; a line of any other level fails the
    // test.
    for (const LogLine& line : RecordedLog::lines()) EXPECT_EQ(line.level, LogLevel::Warning) << line.text;
}

TEST_F(TimelineTracksTest, ADnaTrackReboundToAnAvatarMadeAfterItsOwnWasDestroyedDrivesTheNewOne) {
    auto track = std::make_shared<KeloDnaTrack>();
    track->clips = {{0, 10, dnaClip({{"headSize", 1.0f}})}};
    play(track, true);
    weights({0.5f});
    director->evaluate(0.02f);
    EXPECT_FLOAT_EQ(dna("headSize"), 0.75f);
    avatar->sceneObject().destroy();
    // Destruction can be queued, so a frame passes before the newcomer is made.
    world.step(0.02f);
    director->evaluate(0.02f);  // bound to nothing now
    // Made after the destruction, the newcomer may well take the destroyed avatar's memory.
    AvatarComponent& newcomer = addAvatar();
    frame();
    director->bindings = {Ref<Object>(newcomer)};
    // The graph is still the one from before the destruction, with its weight of 0.5, so the
    // newcomer goes from 0.5 to 0.75 and then to 0.875. A mixer that recognised its avatar by
    // address alone could mistake the newcomer for the old one and keep using dead setters.
    director->evaluate(0.02f);
    EXPECT_FLOAT_EQ(newcomer.getDna().at("headSize").get(), 0.75f);
    director->evaluate(0.02f);
    EXPECT_FLOAT_EQ(newcomer.getDna().at("headSize").get(), 0.875f);
}

TEST_F(TimelineTracksTest, TimelineFramesAllocateNothingBetweenColourPushes) {
    director->timeline = everyTrack();
    director->bindings = {Ref<Object>(avatar), Ref<Object>(avatar), Ref<Object>(avatar)};
    director->play();
    auto& mixer = *director->trackMixer(0).behaviourAs<KeloColorMixerBehaviour>();
    mixer.timeStep = 1000;  // no push in the watched frames
    // These frames let the graph do its first-use work before allocations are counted.
    for (int f = 0; f < 3; ++f) world.step(0.05f);
    // The watched frames run from 0.15 to 1.15 s. That takes in the start of the hair clip at 1 s
    // but stops short of the race change at 2 s, which would build the avatar.
    testing::AllocationWatch watch;
    for (int f = 0; f < 20; ++f) world.step(0.05f);  // eased and overlapping colour and DNA clips
    EXPECT_EQ(watch.total(), 0u);
}

}  // namespace
}  // namespace kelo

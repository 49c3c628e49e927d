/*
 * Checks timelines at three levels: a player that evaluates a whole asset inside a stepped World,
 * the weight one clip has at a given time, and the playables that hold inputs and behaviours. Clip
 * assets and tracks act as factories: play() has them build behaviours, and later steps evaluate
 * those the current time calls for. The test behaviours append lines of text to one list, so the
 * order, weights and bindings of the calls are compared as strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/timeline.h"
#include "platform/world.h"

namespace kelo {
namespace {

// Global because the graph creates the behaviours itself, so a test cannot hand them a list of its
// own. It keeps its content from one test to the next; clear it before relying on it.
std::vector<std::string> calls;

// A clip behaviour that notes each frame it processes.
struct NoteBehaviour final : PlayableBehaviour {
    std::string label;
    int frames = 0;  // per graph: a fresh behaviour starts at 0
    // Notes the weight in whole tenths, cut off towards zero: 1 gives "w10", 0.5 would give "w5".
    // A null playerData, meaning no object is bound to the track, reads as "unbound".
    void processFrame(Playable&, const FrameInfo& info, Object* playerData) override {
        ++frames;
        calls.push_back(label + " w" + std::to_string(int(info.weight * 10)) + (playerData ? " bound" : " unbound"));
    }
};

struct NoteClip final : ClipAsset {
    std::string label;
    // Makes a new behaviour on each call and copies the label into it, so a frame count does not
    // carry over from one graph to the next.
    std::shared_ptr<PlayableBehaviour> createPlayable(SceneObject&) const override {
        auto behaviour = std::make_shared<NoteBehaviour>();
        behaviour->label = label;
        return behaviour;
    }
};

// A mixer that notes its inputs' weights.
struct WeightsMixer final : PlayableBehaviour {
    void processFrame(Playable& playable, const FrameInfo&, Object*) override {
        std::string line = "mixer";
        for (int i = 0; i < playable.inputCount(); ++i) line += " " + std::to_string(int(playable.inputWeight(i) * 10));
        calls.push_back(line);
    }
};

// Supplies no mixer behaviour, so its active clips are processed themselves. On a MixedTrack the
// mixer gets the frame instead, which is why "c" and "d" do not turn up in the expected calls.
struct PlainTrack final : TrackAsset {};
struct MixedTrack final : TrackAsset {
    std::shared_ptr<PlayableBehaviour> createTrackMixer(SceneObject&, int) const override {
        return std::make_shared<WeightsMixer>();
    }
};

std::shared_ptr<const ClipAsset> clip(const char* label) {
    auto c = std::make_shared<NoteClip>();
    c->label = label;
    return c;
}

TEST(TimelinePlayer, EvaluatesActiveClipsAndMixersEachFrameWhilePlaying) {
    calls.clear();
    auto timeline = std::make_shared<TimelineAsset>();
    auto plain = std::make_shared<PlainTrack>();
    plain->clips = {{0, 0.05f, clip("a")}, {0.05f, 1, clip("b")}};
    auto mixed = std::make_shared<MixedTrack>();
    mixed->clips = {{0, 1, clip("c")}, {0.5f, 1, clip("d")}};
    timeline->tracks = {plain, mixed};
    // The latest clip end counts: d runs from 0.5 for 1 second, while b ends at 1.05.
    EXPECT_FLOAT_EQ(timeline->duration(), 1.5f);

    World world;
    SceneObject& object = world.createObject("Director");
    auto& player = object.addComponent<TimelinePlayer>();
    player.timeline = timeline;
    // Bindings go by track index; this single entry belongs to the plain track.
    player.bindings = {Ref<Object>(&object)};
    world.step(0.02f);
    EXPECT_TRUE(calls.empty());  // not playing yet

    player.play();
    world.step(0.02f);
    world.step(0.04f);
    // Time reaches 0.02 in the first step, inside a, and 0.06 in the second, past the change from
    // a to b at 0.05. Clip d has not begun, so the mixer sees 1 and 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"a w10 bound", "mixer 10 0", "b w10 bound", "mixer 10 0"}));

    calls.clear();
    // With manual weights on, the 0.5 set by hand survives evaluate(0), although the time is still
    // 0.06 and d starts at 0.5.
    player.manualWeights = true;
    player.trackMixer(1).setInputWeight(1, 0.5f);
    player.evaluate(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b w10 bound", "mixer 10 5"}));
    EXPECT_THROW(player.trackMixer(2), ConfigurationError);
    EXPECT_THROW(player.trackMixer(0).inputWeight(2), ConfigurationError);

    // Playing again builds fresh behaviours.
    auto* before = player.trackMixer(0).input(1).behaviourAs<NoteBehaviour>();
    // One frame came from the second step and one from evaluate(0), which processes a frame
    // without moving time on. This pointer belongs to the graph that play() replaces, so the
    // behaviour is fetched anew afterwards.
    EXPECT_EQ(before->frames, 2);
    player.play();
    EXPECT_EQ(player.trackMixer(0).input(1).behaviourAs<NoteBehaviour>()->frames, 0);
    player.stop();
    calls.clear();
    world.step(0.02f);
    EXPECT_TRUE(calls.empty());
}

struct BlendingClip final : ClipAsset {
    std::shared_ptr<PlayableBehaviour> createPlayable(SceneObject&) const override { return nullptr; }
    int clipCaps() const override { return ClipCaps::Blending; }
};

// Easing in, the weight is the time since the start over the ease: (1.25 - 1) / 1 = 0.25. Easing
// out, it is the time left over the ease: (5 - 4.5) / 2 = 0.25. Overlong eases are not shortened:
// at 0.5 both ramps give 0.5 / 4 = 0.125, and the result is that value, not their product.
TEST(TimelineClip, WeightsRampThroughTheEasesOfBlendingClipsOnly) {
    const auto blending = std::make_shared<BlendingClip>();
    const TimelineClip eased{1, 4, blending, 1, 2};  // from 1 s to 5 s, in over 1 s, out over 2 s
    const TimelineClip plain{1, 4, clip("p"), 1, 2};
    struct Case {
        const char* name;
        TimelineClip clip;
        float time, weight;
    } cases[] = {
        {"before", eased, 0.5f, 0},
        {"at the start", eased, 1, 0},
        {"easing in", eased, 1.25f, 0.25f},
        {"full", eased, 2.5f, 1},
        {"easing out", eased, 4.5f, 0.25f},
        {"at the end", eased, 5, 0},
        {"a clip that cannot blend", plain, 1.25f, 1},
        {"zero duration", {1, 0, blending}, 1, 0},
        {"negative duration", {1, -2, blending}, 0, 0},
        {"NaN duration", {1, NAN, blending}, 1, 0},
        {"eases longer than the clip", {0, 1, blending, 4, 4}, 0.5f, 0.125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.clip.weightAt(c.time), c.weight);
    }
}

TEST(Playable, InputWeightsStayWithinZeroAndOne) {
    Playable mixer, input;
    mixer.addInput(input, 3);
    EXPECT_EQ(mixer.inputWeight(0), 1);
    // NaN needs its own check: it fails every ordered comparison, so a plain clamp would let it
    // through unchanged.
    for (float given : {NAN, -0.5f}) {
        mixer.setInputWeight(0, given);
        EXPECT_EQ(mixer.inputWeight(0), 0);
    }
    mixer.setInputWeight(0, 0.25f);
    EXPECT_EQ(mixer.inputWeight(0), 0.25f);
}

// Behaviours of a small family, to tell a behaviour's own type, its base and other types apart.
struct Family : PlayableBehaviour {
    void processFrame(Playable&, const FrameInfo&, Object*) override {}
};
struct Child final : Family {};
struct Stranger final : PlayableBehaviour {
    void processFrame(Playable&, const FrameInfo&, Object*) override {}
};

TEST(Playable, TellsItsBehaviourByTypeAsADynamicCastWould) {
    const Playable child(std::make_shared<Child>()), family(std::make_shared<Family>()),
        stranger(std::make_shared<Stranger>()), none;
    struct Case {
        const char* name;
        // A reference, so the rows look at the original playables; copying is checked separately
        // at the end.
        const Playable& playable;
        bool child, family, stranger;
    } cases[] = {
        {"a final type", child, true, true, false},
        {"a base type", family, false, true, false},
        {"another type", stranger, false, false, true},
        {"no behaviour", none, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.playable.behaviourAs<Child>() != nullptr, c.child);
        EXPECT_EQ(c.playable.behaviourAs<Family>() != nullptr, c.family);
        EXPECT_EQ(c.playable.behaviourAs<Stranger>() != nullptr, c.stranger);
        // Asking for the common base gives back the stored pointer, null included.
        EXPECT_EQ(c.playable.behaviourAs<PlayableBehaviour>(), c.playable.behaviour());
    }
    const Playable copy = child;  // a copy keeps what it knows of its behaviour
    EXPECT_EQ(copy.behaviourAs<Child>(), child.behaviour());
}

}  // namespace
}  // namespace kelo

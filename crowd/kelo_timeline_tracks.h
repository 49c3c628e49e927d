#pragma once
// Timeline tracks that change an avatar while a timeline plays: colour tracks blend its shared
// colours, DNA tracks blend its DNA values, race tracks switch its race and wardrobe tracks add
// recipes or clear wardrobe slots. Each track is bound to one avatar component.
//
// The timeline owns tracks, clips, weights and playback. Each clip asset makes a behaviour per
// playable graph, a copy of its template, so what a run changes (a wardrobe clip's isAdded)
// lives in the copy and never reaches the asset. Colour and DNA tracks blend their overlapping
// clips in a mixer; race and wardrobe clips act on their own while they are active. What the
// tracks change stays on the avatar after the clips end.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/avatar/avatar_component.h"
#include "platform/timeline.h"

namespace kelo {

// ---- colour ---------------------------------------------------------------------------------

// One colour clip's data: the shared colour it drives and the colour it drives it to.
class KeloColorBehaviour final : public PlayableBehaviour {
public:
    std::string sharedColorName;
    Color color = Color::white();
    // Carries data only; the track's mixer does the work.
    void processFrame(Playable&, const FrameInfo&, Object*) override {}
};

class KeloColorClip final : public ClipAsset {
public:
    KeloColorBehaviour template_;  // the clip's data ("template" in the scene)
    std::shared_ptr<PlayableBehaviour> createPlayable(SceneObject& owner) const override;
    int clipCaps() const override { return ClipCaps::Blending; }
};

// Blends the colour clips of a track into the avatar's shared colours. Each frame it blends,
// for every shared colour that an active clip (weight above 0) names, the avatar's current
// colour (channel 0's mask, black when the avatar lacks it) towards the clips' colours in track
// order, c × (1 − w) + colour × w; at most once per timeStep it pushes the blends to the avatar
// and rebuilds its textures, the frames between only count time. In a development build a
// frame without an avatar bound logs a warning.
class KeloColorMixerBehaviour final : public PlayableBehaviour {
public:
    Ref<AvatarComponent> avatar;  // the bound avatar as of the last frame
    float elapsedTime = 0;        // seconds since the last push
    float timeStep = 0.2f;        // seconds between pushes; the track's value

    void processFrame(Playable& playable, const FrameInfo& info, Object* playerData) override;
};

class KeloColorTrack final : public TrackAsset {
public:
    float timeStep = 0.2f;  // seconds between colour rebuilds of the avatar

    std::string_view bindingType() const override { return AvatarComponent::kTypeName; }
    // A KeloColorMixerBehaviour with the track's timeStep.
    std::shared_ptr<PlayableBehaviour> createTrackMixer(SceneObject& owner, int inputCount) const override;
};

// ---- DNA ------------------------------------------------------------------------------------

// Cache-line aligned, as the mixer of a crowd's clip reads it every frame.
class alignas(64) KeloDnaBehaviour final : public PlayableBehaviour {
public:
    struct DnaTuple {
        std::string Name;  // a DNA name of the avatar
        float Value = 0;   // the target value, 0 to 1
    };

    bool rebuildImmediately = true;  // reshape the avatar every frame the clip's values are applied
    std::vector<DnaTuple> dnaValues;

    void processFrame(Playable&, const FrameInfo&, Object*) override {}
};

class KeloDnaClip final : public ClipAsset {
public:
    KeloDnaBehaviour template_;
    std::shared_ptr<PlayableBehaviour> createPlayable(SceneObject& owner) const override;
    int clipCaps() const override { return ClipCaps::Blending; }
};

// Moves the avatar's DNA towards each clip's values by the clip's weight, every frame while the
// game runs (not in an editor preview): value := w × Value + (1 − w) × value, for every clip in
// track order, whatever its weight; names the avatar lacks are skipped. A clip with
// rebuildImmediately then asks for a DNA-only update. What a frame reads fills the mixer's first
// cache line.
class alignas(64) KeloDnaMixerBehaviour final : public PlayableBehaviour {
public:
    void processFrame(Playable& playable, const FrameInfo& info, Object* playerData) override;

private:
    // The setter of the `at`-th DNA value the clips name this frame.
    const DnaSetter* find(const DnaMap& dna, size_t at, std::string_view name);

    // The bound object as an avatar (null for none or another type), told again only when
    // another object is bound or an object has been destroyed since: a frame need not read the
    // object's type.
    AvatarComponent* avatarOf(Object* playerData);
    const Object* seenObject_ = nullptr;
    AvatarComponent* seenAvatar_ = nullptr;
    uint64_t seenAt_ = 0;

    // Where in the avatar's DNA map each value was found the last time (-1 for none), so that
    // a frame reads the setters it needs and no lookup: the first few values' places in the
    // mixer itself, the others' after them.
    static constexpr size_t kFoundInline = 4;
    std::array<int, kFoundInline> foundFirst_{-1, -1, -1, -1};
    std::vector<int> foundMore_;
    int& found(size_t at);
};

class KeloDnaTrack final : public TrackAsset {
public:
    std::string_view bindingType() const override { return AvatarComponent::kTypeName; }
    std::shared_ptr<PlayableBehaviour> createTrackMixer(SceneObject& owner, int inputCount) const override;
};

// ---- race -----------------------------------------------------------------------------------

// Switches the avatar to raceToChangeTo while the clip is active, unless it already has that
// race (compared exactly) or the name is empty.
class KeloRaceBehaviour final : public PlayableBehaviour {
public:
    std::string raceToChangeTo;
    void processFrame(Playable& playable, const FrameInfo& info, Object* playerData) override;
};

class KeloRaceClip final : public ClipAsset {
public:
    std::string raceToChangeTo;
    // A fresh KeloRaceBehaviour with the clip's race.
    std::shared_ptr<PlayableBehaviour> createPlayable(SceneObject& owner) const override;
};

class KeloRaceTrack final : public TrackAsset {
public:
    std::string_view bindingType() const override { return AvatarComponent::kTypeName; }
};

// ---- wardrobe -------------------------------------------------------------------------------

enum class WardrobeOptions : int32_t { AddRecipes = 0, ClearSlots = 1, ClearAllSlots = 2 };

// Changes the avatar's wardrobe once per graph: on the first frame it is processed with an
// avatar bound it adds its recipes in order, clears its slots or clears every slot, and with
// rebuildImmediately rebuilds the avatar. Adding with no recipe list logs "Wardrobe recipes not
// set!" as a warning in development builds, and still rebuilds.
class KeloWardrobeBehaviour final : public PlayableBehaviour {
public:
    WardrobeOptions wardrobeOption = WardrobeOptions::AddRecipes;
    // Absent (nullopt) is a list the scene never set; empty adds nothing.
    std::optional<std::vector<std::shared_ptr<const TextRecipe>>> recipesToAdd =
        std::vector<std::shared_ptr<const TextRecipe>>{};
    std::vector<std::string> slotsToClear;
    bool rebuildImmediately = true;
    bool isAdded = false;  // the change has been applied (not shown in the editor)

    void processFrame(Playable& playable, const FrameInfo& info, Object* playerData) override;
};

class KeloWardrobeClip final : public ClipAsset {
public:
    KeloWardrobeBehaviour template_;
    std::shared_ptr<PlayableBehaviour> createPlayable(SceneObject& owner) const override;
};

class KeloWardrobeTrack final : public TrackAsset {
public:
    std::string_view bindingType() const override { return AvatarComponent::kTypeName; }
};

}  // namespace kelo

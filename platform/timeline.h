#pragma once
// Timelines: tracks of clips that a timeline player evaluates while it plays.
//
// A timeline asset holds tracks; a track holds clips, each a clip asset placed at a start time
// for a duration, and is bound to one object (usually a component) of the scene. When the player
// starts it builds its playable graph: for every track one playable per clip (the clip asset
// makes it, with a fresh behaviour) and one mixer playable whose inputs are the clips'
// playables in track order. Behaviours live as long as the graph; starting again builds fresh
// ones. Each frame, in the timeline phase, the player advances its time and evaluates: every
// input's weight is 1 while its clip covers the time and 0 otherwise; then the track's mixer
// behaviour processes the frame, or, for a track without a mixer, each active clip's own
// behaviour does. Errors in a behaviour end that call and are logged. A blending clip may
// ease in and out: its weight ramps from 0 to 1 over its ease-in and back over its ease-out.

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/component.h"

namespace kelo {

class Playable;

// `p` as a T, or null when it is none or of another type. For a final T (every behaviour and
// component type of the game is one) the object's exact type is compared, which finds the same
// answer as a dynamic_cast at a fraction of its cost; other types take the dynamic_cast.
template <class T, class From>
T* downcast(From* p) {
    if constexpr (std::is_final_v<T>)
        return p && typeid(*p) == typeid(T) ? static_cast<T*>(p) : nullptr;
    else
        return dynamic_cast<T*>(p);
}

// What one evaluation passes to a behaviour.
struct FrameInfo {
    float deltaTime = 0;  // seconds since the previous evaluation
    float weight = 1;     // the playable's own weight in its mixer
    // Where a behaviour may note the memory it read beyond its playables (the bound object's
    // data), for the player to ask for ahead of the frames to come; null on the frames that
    // take no notes.
    FetchNotes* fetches = nullptr;
};

// The per-playable logic of a track or clip.
class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
    // Called every frame while the timeline plays. playerData is the track's bound object,
    // which may be none or of another type than the track expects.
    virtual void processFrame(Playable& playable, const FrameInfo& info, Object* playerData) = 0;
};

// One node of the graph: a behaviour (possibly none) and weighted inputs. Carved from the object
// heap, as the frame reads it.
class Playable final {
public:
    static void* operator new(std::size_t) { return ObjectHeapAllocator<Playable>().allocate(1); }
    static void operator delete(void* p) noexcept { ObjectHeapAllocator<Playable>().deallocate(static_cast<Playable*>(p), 1); }

    explicit Playable(std::shared_ptr<PlayableBehaviour> behaviour = nullptr)
        : behaviour_(std::move(behaviour)), type_(typeOf(behaviour_.get())) {}

    PlayableBehaviour* behaviour() const { return behaviour_.get(); }
    // The behaviour as a T, or null when there is none or it is of another type. A final T is
    // told by the type the playable noted when it was made, without reaching the behaviour.
    template <class T>
    T* behaviourAs() const { return behaviourAs<T>(behaviour_.get(), type_); }

    int inputCount() const { return int(inputs_.size()); }
    // The behaviour of an input as a T, as behaviourAs tells it, read from this playable's own
    // list of inputs: a mixer going through its clips' behaviours reaches no clip playable.
    // Throws ConfigurationError for an index outside the inputs.
    template <class T>
    T* inputBehaviourAs(int index) const {
        const Input& input = at(index);
        return behaviourAs<T>(input.behaviour, input.type);
    }
    // Throws ConfigurationError for an index outside the inputs.
    float inputWeight(int index) const;
    // Weights are kept within 0 to 1: larger ones are clamped and NaN counts as 0.
    void setInputWeight(int index, float weight);
    Playable& input(int index) const;
    void addInput(Playable& input, float weight = 0);
    // Notes the playable, its inputs and its behaviour for fetching ahead.
    void noteFetches(FetchNotes& notes) const {
        notes.note(this, sizeof(*this));
        notes.note(inputs_.data(), inputs_.size() * sizeof(Input));
        notes.note(behaviour_.get());
    }

private:
    // An input playable keeps its behaviour for life, so the input notes it beside the weight.
    struct Input {
        Playable* playable;
        PlayableBehaviour* behaviour;
        const std::type_info* type;
        float weight;
    };
    const Input& at(int index) const;
    static const std::type_info* typeOf(const PlayableBehaviour* behaviour) { return behaviour ? &typeid(*behaviour) : nullptr; }
    // `behaviour`, of the type `type` noted for it (null with none), as a T.
    template <class T>
    static T* behaviourAs(PlayableBehaviour* behaviour, const std::type_info* type) {
        if constexpr (std::is_final_v<T>)
            return type && *type == typeid(T) ? static_cast<T*>(behaviour) : nullptr;
        else
            return dynamic_cast<T*>(behaviour);
    }

    std::shared_ptr<PlayableBehaviour> behaviour_;
    const std::type_info* type_;  // the behaviour's own type; null without one
    HeapVector<Input> inputs_;
};

// What a clip supports, as flags.
struct ClipCaps {
    static constexpr int None = 0;  // no blending, looping, extrapolation, clip-in or speed change
    static constexpr int Looping = 1;
    static constexpr int Extrapolation = 2;
    static constexpr int ClipIn = 4;
    static constexpr int SpeedMultiplier = 8;
    static constexpr int Blending = 16;
};

class ClipAsset {
public:
    virtual ~ClipAsset() = default;
    // A new behaviour for one graph; owner is the player's scene object.
    virtual std::shared_ptr<PlayableBehaviour> createPlayable(SceneObject& owner) const = 0;
    virtual int clipCaps() const { return ClipCaps::None; }
};

// A clip placed on a track. A clip of zero, negative or NaN duration covers no time.
struct TimelineClip {
    float start = 0;     // seconds
    float duration = 1;  // seconds
    std::shared_ptr<const ClipAsset> asset;
    // Seconds over which a blending clip's weight rises from 0 at its start and falls to 0 at
    // its end; 0 for none. Clips without the blending capability ignore them.
    float easeInDuration = 0;
    float easeOutDuration = 0;

    bool covers(float time) const { return time >= start && time < start + duration; }
    // The clip's input weight at a time: 0 outside it, 1 inside, ramping linearly through the
    // ease-in and ease-out of a blending clip; always within 0 to 1.
    float weightAt(float time) const;
};

class TrackAsset {
public:
    virtual ~TrackAsset() = default;
    // The type name of the component the track is bound to ("AvatarComponent"); empty for any
    // object. The player passes the bound object as it is: behaviours check its type.
    virtual std::string_view bindingType() const { return {}; }
    // The mixer behaviour, made together with the graph; null for a track whose clips run
    // their own behaviours.
    virtual std::shared_ptr<PlayableBehaviour> createTrackMixer(SceneObject& /*owner*/, int /*inputCount*/) const {
        return nullptr;
    }
    std::vector<TimelineClip> clips;
};

struct TimelineAsset {
    std::vector<std::shared_ptr<const TrackAsset>> tracks;
    // The end of the last clip, in seconds.
    float duration() const;
};

// Plays a timeline asset on its scene object.
//
// Each evaluation notes what it read (the graph, the bound objects and what the behaviours
// reached through them), and the frame loop has the player ask for all of it a few components
// before its turn, so a crowd of players does not wait on each line in turn.
class alignas(64) TimelinePlayer final : public EngineComponent {
    KELO_COMPONENT(TimelinePlayer)
private:
    // What the evaluations read, as last noted, asked for ahead of the next. It comes first, in
    // the player's first four cache lines, as fetchAhead reads no further.
    FetchNotes fetches_;
    static_assert(sizeof(EngineComponent) + sizeof(FetchNotes) <= 256, "the notes must stay in the first four lines");

public:
    TimelinePlayer() : EngineComponent(Key()) {}
    std::shared_ptr<const TimelineAsset> timeline;  // set in the scene
    // Objects bound to the tracks, by track index; a missing entry is bound to none.
    HeapVector<Ref<Object>> bindings;
    // When on, evaluations keep the input weights that were set on the mixers instead of taking
    // them from the clip times (tests drive weights this way).
    bool manualWeights = false;

    // A copy has the configuration and no graph; it is not playing.
    TimelinePlayer(const TimelinePlayer& other)
        : EngineComponent(other), timeline(other.timeline), bindings(other.bindings), manualWeights(other.manualWeights) {}
    TimelinePlayer& operator=(const TimelinePlayer&) = delete;

    // Builds a fresh graph and plays from time 0.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }

    // One evaluation at the current time, without advancing it (tests and previews).
    void evaluate(float deltaTime);
    // The mixer playable of a track in the current graph; throws ConfigurationError when there
    // is no graph or no such track.
    Playable& trackMixer(int track);

protected:
    void onTimelinePhase() override;
    void onDisabled() override { stop(); }
    void fetchAhead() const noexcept override { fetches_.fetch(); }

private:
    // A track's playables, and its bound object as last resolved, so a frame reads no registry
    // entry for it.
    struct alignas(64) TrackGraph {
        HeapVector<std::unique_ptr<Playable>> clips;
        std::unique_ptr<Playable> mixer;
        HeldTarget bound;
    };
    // The bound object of the track (none for a missing entry), resolved again only when its
    // binding names another object or an object has been destroyed since.
    Object* boundObject(size_t track);

    HeapVector<TrackGraph> graph_;
    bool playing_ = false;
    float time_ = 0;
    static constexpr uint32_t kFramesPerNote = 16;
    uint32_t evaluations_ = 0;  // since the graph was built; every kFramesPerNote-th notes again
};

}  // namespace kelo

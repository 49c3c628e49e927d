/*
 * Builds a playable graph from a timeline asset and drives it frame by frame. play() must run
 * before an evaluation does anything, since it alone fills the graph that evaluate() and
 * trackMixer() use. From then on the timeline phase advances the time, the time becomes input
 * weights on each track's mixer, and the weights decide which behaviours process the frame.
 */
#include "platform/timeline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/guarded.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace kelo {

// The index is checked while still signed, so -1 is refused instead of wrapping to a huge size_t.
const Playable::Input& Playable::at(int index) const {
    if (index < 0 || index >= inputCount())
        throw ConfigurationError("Playable input " + std::to_string(index) + " is outside its " +
                                 std::to_string(inputCount()) + " inputs.");
    return inputs_[size_t(index)];
}

float Playable::inputWeight(int index) const { return at(index).weight; }

void Playable::setInputWeight(int index, float weight) {
    // Called for its range check alone; the write below needs the non-const element.
    at(index);
    inputs_[size_t(index)].weight = std::isnan(weight) ? 0.0f : clamp01(weight);
}

Playable& Playable::input(int index) const { return *at(index).playable; }

void Playable::addInput(Playable& input, float weight) {
    // Stores plain pointers, so the input must outlive this playable. In play() both belong to one
    // TrackGraph, and being heap-held they keep their addresses when it moves.
    inputs_.push_back({&input, input.behaviour_.get(), input.type_, std::isnan(weight) ? 0.0f : clamp01(weight)});
}

float TimelineClip::weightAt(float time) const {
    if (!covers(time)) return 0;
    if (!asset || !(asset->clipCaps() & ClipCaps::Blending)) return 1;
    // The lower ramp wins. With start 2, duration 4, ease-in 1 and ease-out 2, time 2.25 gives
    // min(1, 0.25, 1.875) = 0.25, and time 5 gives (6 - 5) / 2 = 0.5.
    float weight = 1;
    if (easeInDuration > 0) weight = std::min(weight, (time - start) / easeInDuration);
    if (easeOutDuration > 0) weight = std::min(weight, (start + duration - time) / easeOutDuration);
    return std::isnan(weight) ? 0.0f : clamp01(weight);
}

float TimelineAsset::duration() const {
    float end = 0;
    for (const auto& track : tracks)
        for (const TimelineClip& clip : track->clips) end = std::max(end, clip.start + clip.duration);
    return end;
}

void TimelinePlayer::play() {
    graph_.clear();
    // The old notes hold addresses in the graph just destroyed.
    fetches_.clear();
    evaluations_ = 0;
    time_ = 0;
    playing_ = true;
    if (!timeline) return;
    for (const auto& track : timeline->tracks) {
        TrackGraph g;
        // A clip without an asset still gets a playable, so input indices keep matching clip
        // indices.
        for (const TimelineClip& clip : track->clips)
            g.clips.push_back(std::make_unique<Playable>(clip.asset ? clip.asset->createPlayable(sceneObject()) : nullptr));
        g.mixer = std::make_unique<Playable>(track->createTrackMixer(sceneObject(), int(g.clips.size())));
        for (auto& clip : g.clips) g.mixer->addInput(*clip, 0);
        graph_.push_back(std::move(g));  // the tracks' bound objects are resolved at their first evaluation
    }
}

void TimelinePlayer::stop() { playing_ = false; }

Playable& TimelinePlayer::trackMixer(int track) {
    if (track < 0 || size_t(track) >= graph_.size())
        throw ConfigurationError("The timeline has no track " + std::to_string(track) + " playing.");
    return *graph_[size_t(track)].mixer;
}

void TimelinePlayer::evaluate(float deltaTime) {
    if (!timeline) return;
    // What an evaluation reads moves only when the graph, the bindings or the bound objects' data
    // change, so it is noted again only every few frames: between, a stale note costs a wasted
    // fetch at most.
    FetchNotes* const notes = evaluations_++ % kFramesPerNote == 0 ? &fetches_ : nullptr;
    if (notes) {
        notes->clear();
        notes->note(graph_.data(), graph_.size() * sizeof(TrackGraph));
        notes->note(bindings.data(), bindings.size() * sizeof(Ref<Object>));
    }
    // The timeline can be replaced after play(), so the walk stops at the shorter of graph and
    // asset.
    for (size_t t = 0; t < graph_.size() && t < timeline->tracks.size(); ++t) {
        const TrackAsset& track = *timeline->tracks[t];
        TrackGraph& g = graph_[t];
        if (!manualWeights)
            for (size_t c = 0; c < g.clips.size(); ++c)
                g.mixer->setInputWeight(int(c), c < track.clips.size() ? track.clips[c].weightAt(time_) : 0.0f);
        Object* bound = boundObject(t);
        if (notes) {
            notes->note(bound);
            g.mixer->noteFetches(*notes);
            // A mixer reaches its clips' behaviours through its inputs; without one the clips'
            // playables are read.
            if (g.mixer->behaviour()) {
                for (const auto& clip : g.clips) notes->note(clip->behaviour());
            } else {
                notes->note(g.clips.data(), g.clips.size() * sizeof(g.clips[0]));
                for (const auto& clip : g.clips) clip->noteFetches(*notes);
            }
        }
        // A mixer runs even when all its weights are 0.
        if (PlayableBehaviour* mixer = g.mixer->behaviour()) {
            guarded([&] { mixer->processFrame(*g.mixer, FrameInfo{deltaTime, 1, notes}, bound); });
            continue;
        }
        for (size_t c = 0; c < g.clips.size(); ++c) {
            // Read back from the mixer so that manually set weights count here too.
            const float weight = g.mixer->inputWeight(int(c));
            PlayableBehaviour* clip = g.clips[c]->behaviour();
            if (weight > 0 && clip) guarded([&] { clip->processFrame(*g.clips[c], FrameInfo{deltaTime, weight, notes}, bound); });
        }
    }
}

Object* TimelinePlayer::boundObject(size_t track) {
    return graph_[track].bound.get(track < bindings.size() ? bindings[track].handle() : Handle{});
}

void TimelinePlayer::onTimelinePhase() {
    if (!playing_) return;
    const float dt = world().deltaTime();
    // Time moves first: with a delta of 0.02 the first frame evaluates at 0.02, not 0. Nothing
    // stops it at the timeline's end; it runs until stop().
    time_ += dt;
    evaluate(dt);
}

}  // namespace kelo

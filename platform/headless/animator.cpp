/*
 * Keeps an animator's layer states, clocks and parameters without evaluating any animation.
 * setController builds the layers the other methods index, play switches one layer to a named
 * state, and onAnimationPhase advances the clocks. Each state play finds is passed to record,
 * which keeps it only for a watched animator.
 */
#include "platform/headless/animator_recording.h"

#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

namespace kelo {
namespace {

// currentState returns a reference, so the empty name needs storage that outlives the call.
const std::string kNoState;

struct Watched {
    Ref<const Animator> animator;
    std::vector<PlayRecord> records;
};

std::vector<Watched>& watched() {
    static std::vector<Watched> list;
    return list;
}

// The result points into the watch list, so it must not be kept across a call to watch, which can
// erase or move entries. The same holds for the reference records returns.
Watched* watchOf(const Animator& animator) {
    for (Watched& w : watched())
        if (w.animator.get() == &animator) return &w;
    return nullptr;
}

void record(const Animator& animator, std::string_view state, int layer, bool restarted) {
    if (watched().empty()) return;
    if (Watched* w = watchOf(animator)) w->records.push_back({std::string(state), layer, restarted});
}

}  // namespace

void AnimatorRecording::watch(const Animator& animator) {
    std::erase_if(watched(), [](const Watched& w) { return !w.animator; });
    if (!watchOf(animator)) watched().push_back({Ref<const Animator>(animator), {}});
}

const std::vector<PlayRecord>& AnimatorRecording::records(const Animator& animator) {
    static const std::vector<PlayRecord> none;
    const Watched* w = watchOf(animator);
    return w ? w->records : none;
}

void AnimatorRecording::clear(const Animator& animator) {
    if (Watched* w = watchOf(animator)) w->records.clear();
}

void Animator::setController(AnimatorControllerRef controller) {
    controller_ = std::move(controller);
    // Cleared before the null test, so removing the controller leaves no layers or parameters
    // behind.
    layers_.clear();
    parameters_.clear();
    if (!controller_) return;
    for (size_t i = 0; i < controller_->layers.size(); ++i) {
        LayerState s;
        // A layer starts in its first state, or at -1 when it has none. With three layers the
        // weights start as 1, 0, 0.
        s.state = controller_->layers[i].states.empty() ? -1 : 0;
        s.weight = i == 0 ? 1.0f : 0.0f;
        layers_.push_back(s);
    }
}

// The first layer that has the name wins: if layers 0 and 1 both contain it, only layer 0 changes.
// Without a controller the call ends in the warning.
void Animator::play(std::string_view state) {
    if (controller_) {
        for (size_t l = 0; l < controller_->layers.size(); ++l) {
            const auto& states = controller_->layers[l].states;
            for (size_t s = 0; s < states.size(); ++s) {
                if (states[s] != state) continue;
                LayerState& ls = layers_[l];
                // Playing the current state lets its time run on. As layers start in state 0,
                // playing that state first is recorded as not restarted.
                const bool restart = ls.state != int(s);
                if (restart) {
                    ls.state = int(s);
                    ls.time = 0;
                }
                record(*this, state, int(l), restart);
                return;
            }
        }
    }
    Log::warning("Animator on " + sceneObject().name() + " has no state named '" + std::string(state) + "'.");
}

const Animator::LayerState& Animator::layer(int index) const {
    if (index < 0 || index >= layerCount())
        throw ConfigurationError("Animator layer " + std::to_string(index) + " is outside its " +
                                 std::to_string(layerCount()) + " layers.");
    return layers_[size_t(index)];
}

const std::string& Animator::currentState(int index) const {
    const LayerState& ls = layer(index);
    return ls.state < 0 ? kNoState : controller_->layers[size_t(index)].states[size_t(ls.state)];
}

float Animator::stateTime(int index) const { return layer(index).time; }
float Animator::layerWeight(int index) const { return layer(index).weight; }
void Animator::setLayerWeight(int index, float weight) {
    // Called only for its range check, which throws before the write below.
    layer(index);
    layers_[size_t(index)].weight = weight;
}

// Adds a missing parameter at 0, whereas getFloat adds nothing. The reference is valid only until
// another parameter is added.
Animator::Parameter& Animator::parameter(std::string_view name) {
    for (Parameter& p : parameters_)
        if (p.name == name) return p;
    parameters_.push_back({std::string(name), 0.0f});
    return parameters_.back();
}

float Animator::getFloat(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name) return p.value;
    return 0;
}

void Animator::setFloat(std::string_view name, float value) { parameter(name).value = value; }

void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    Parameter& p = parameter(name);
    if (dampTime <= 0) {
        p.value = value;
        return;
    }
    // Moves by a share of the remaining distance: from 0 towards 10 with dampTime and deltaTime
    // both 0.1, the share is 1 - 1/e, giving about 6.32. Two steps of 0.05 end at the same value,
    // so the frame rate does not matter.
    p.value += (value - p.value) * (1.0f - std::exp(-deltaTime / dampTime));
}

void Animator::onAnimationPhase() {
    const float dt = world().deltaTime();
    for (LayerState& ls : layers_)
        if (ls.state >= 0) ls.time += dt;
}

}  // namespace kelo

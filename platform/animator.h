#pragma once
// Animation: animator controllers (layers of named states) and the animator component that
// plays them.
//
// The headless animator poses nothing: it keeps, per layer, the current state and how long it
// has played, and float parameters. Time advances in the frame's animation phase. It can record
// the play requests of the animators a test watches (platform/headless/animator_recording.h).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"

namespace kelo {

// An animator controller asset: its layers, each a list of state names. A layer starts in its
// first state (none when it has no states).
struct AnimatorController {
    struct Layer {
        std::string name;
        std::vector<std::string> states;
    };
    std::string name;
    std::vector<Layer> layers;
};
using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

class Animator final : public EngineComponent {
    KELO_COMPONENT(Animator)
public:
    Animator() : EngineComponent(Key()) {}
    // Setting the controller puts every layer in its first state, weight 1 for layer 0 and 0
    // for the others, and forgets the parameters.
    void setController(AnimatorControllerRef controller);
    const AnimatorControllerRef& controller() const { return controller_; }

    // Plays the state with this name, looked up in every layer in order. A state that is
    // already the layer's current state continues from its current time; any other becomes
    // current at once, from time 0. An unknown name logs a warning and changes nothing.
    void play(std::string_view state);

    int layerCount() const { return int(layers_.size()); }
    // The current state of a layer ("" when the layer has none); throws ConfigurationError for
    // a layer outside the controller.
    const std::string& currentState(int layer) const;
    bool isInState(int layer, std::string_view state) const { return currentState(layer) == state; }
    // Seconds the layer's current state has played, under the game's time scale.
    float stateTime(int layer) const;
    float layerWeight(int layer) const;
    void setLayerWeight(int layer, float weight);

    // Float parameters by name; one never set reads 0.
    float getFloat(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    // Moves the parameter toward `value`, closing the share 1 − e^(−Δt ÷ dampTime) of the gap
    // (Δt in seconds, usually the frame time); a damp time of 0 or less sets it at once.
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);

protected:
    void onAnimationPhase() override;

private:
    struct LayerState {
        int state = -1;  // index into the controller layer's states
        float time = 0;
        float weight = 0;
    };
    struct Parameter {
        std::string name;
        float value;
    };

    const LayerState& layer(int index) const;
    Parameter& parameter(std::string_view name);

    AnimatorControllerRef controller_;
    HeapVector<LayerState> layers_;
    HeapVector<Parameter> parameters_;
};

}  // namespace kelo

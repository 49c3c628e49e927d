#pragma once
// State-machine graphs and the component that hosts one on a scene object.
//
// A graph is a set of named states, one of them the start state, each with an ordered list of
// actions and its transitions (event name → target state), plus the graph's named variables.
// The host component prepares the graph before its first frame (binds every parameter to its
// variable, then runs every action's preprocess hook) and enters the start state; each frame
// it runs the active state's per-frame hooks, and after animation the after-animation hooks when
// an action asked for them.
//
// Events: an event sent while hooks run is taken when the running hook returns; the remaining
// hooks of the state do not run in that pass. The first event sent decides: later ones sent from
// the same state before the transition is taken are dropped, as are events the active state has
// no transition for. A state whose actions have all finished raises FsmEvent::kFinished once per
// visit. At most kMaxTransitionsPerFrame transitions are taken per frame; a graph that loops
// beyond that stops for the frame with an error in its log.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/fsm/action.h"
#include "platform/fsm/variables.h"
#include "platform/physics.h"

namespace kelo {

// One entry of a graph's error log.
struct FsmLogEntry {
    std::string graph;
    std::string state;   // empty when no state was involved
    std::string action;  // the action's type name, empty when no action was involved
    std::string text;
};

class FsmState {
public:
    const std::string& name() const { return name_; }
    FsmGraph& graph() const { return *graph_; }

    // Creates an action of type T at the end of the list and runs its reset hook, as the editor
    // does when the action is added.
    template <class T>
    T& addAction() {
        auto action = std::make_unique<T>();
        T& added = *action;
        adopt(std::move(action));
        added.reset();
        return added;
    }
    // The transition taken when `event` is sent while this state is active.
    FsmState& addTransition(std::string event, std::string targetState);

    const std::vector<std::unique_ptr<FsmStateAction>>& actions() const { return actions_; }
    // The target state for the event, or null.
    FsmState* transitionTarget(std::string_view event) const;

private:
    friend class FsmGraph;
    struct Transition {
        std::string event;
        std::string target;
        FsmState* resolved = nullptr;  // set when the graph is prepared
    };

    FsmState(FsmGraph& graph, std::string name) : graph_(&graph), name_(std::move(name)) {}
    void adopt(std::unique_ptr<FsmStateAction> action);

    FsmGraph* graph_;
    std::string name_;
    std::vector<std::unique_ptr<FsmStateAction>> actions_;
    std::vector<Transition> transitions_;
};

class FsmGraph {
public:
    static constexpr int kMaxTransitionsPerFrame = 100;

    explicit FsmGraph(std::string name = "FSM") : name_(std::move(name)) {}
    // A copy has the same states, actions, variables and transitions; it is not prepared and
    // no state is active.
    FsmGraph(const FsmGraph& other);
    FsmGraph& operator=(const FsmGraph&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    FsmVariables& variables() { return variables_; }
    const FsmVariables& variables() const { return variables_; }

    // Adds a state; the first one added is the start state until setStartState says otherwise.
    // Throws ConfigurationError when the name is taken.
    FsmState& addState(std::string name);
    void setStartState(std::string_view name);
    FsmState* findState(std::string_view name) const;
    const std::vector<std::unique_ptr<FsmState>>& states() const { return states_; }

    // --- running --------------------------------------------------------------------------
    // Binds the parameters, resolves transitions and runs the preprocess hooks; once per graph.
    // Errors (an unknown variable or transition target) go to the error log.
    void prepare(SceneObject& owner);
    // Enters the start state.
    void start();
    void update();
    void afterAnimation();
    // Sends an event to this graph (see the note at the top of this file).
    void sendEvent(const FsmEvent& event);

    bool prepared() const { return prepared_; }
    FsmState* activeState() const { return active_; }
    // The object owning the graph, or null before it is prepared or once the owner is gone.
    SceneObject* owner() const { return owner_.get(); }
    // True when an action asked for after-animation calls.
    bool handlesAfterAnimation() const { return afterAnimation_; }
    void requestAfterAnimation() { afterAnimation_ = true; }

    // The last ray-cast hit of the graph; actions that cast rays overwrite it.
    RaycastHit lastRaycastHit;

    // --- errors ---------------------------------------------------------------------------
    // Entries are also written to the engine log at error level with their text.
    void logError(const FsmState* state, const FsmStateAction* action, std::string_view text);
    const std::vector<FsmLogEntry>& errorLog() const { return errorLog_; }
    // Runs every action's error check (an editor tool); one entry per action that reports one.
    std::vector<FsmLogEntry> errorCheck() const;

private:
    template <class Hook>
    void runHook(FsmStateAction& action, Hook hook);
    template <class Hook>
    void runActiveHooks(Hook hook);
    void enter(FsmState& state);
    void raiseFinishedOnce();
    void takeTransitions();

    std::string name_;
    FsmVariables variables_;
    std::vector<std::unique_ptr<FsmState>> states_;
    FsmState* start_ = nullptr;
    Ref<SceneObject> owner_;
    FsmState* active_ = nullptr;
    FsmState* pending_ = nullptr;  // target of the transition to take when the hook returns
    bool prepared_ = false;
    bool afterAnimation_ = false;
    bool finishedRaised_ = false;
    int hookDepth_ = 0;
    int transitionsThisFrame_ = 0;
    std::vector<FsmLogEntry> errorLog_;
};

// Hosts a graph on its scene object (the graph's owner). Prepares the graph and enters its
// start state before its first frame; runs it every frame and after animation.
class FsmHost final : public Component {
    KELO_COMPONENT(FsmHost)
public:
    FsmGraph graph;

protected:
    void onStart() override;
    void onUpdate() override;
    void onAfterAnimation() override;
};

}  // namespace kelo

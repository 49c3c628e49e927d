/*
 * Runs a state graph: set-up turns variable and state names into pointers, then each pass runs the
 * active state's hooks and moves between states. An event sent during a hook only leaves its
 * target in pending_, which cuts the pass short; takeTransitions() then enters that target and
 * repeats while entering leaves another. prepare() has to come before start(), since transitions
 * lead nowhere until their targets are resolved.
 */
#include "platform/fsm/graph.h"

#include <exception>

#include "platform/log.h"
#include "platform/scene.h"

namespace kelo {

// --- states -----------------------------------------------------------------------------------

FsmState& FsmState::addTransition(std::string event, std::string targetState) {
    transitions_.push_back({std::move(event), std::move(targetState)});
    return *this;
}

FsmState* FsmState::transitionTarget(std::string_view event) const {
    // The first transition added for an event wins. Null also comes back for a target that
    // prepare() could not find, so such an event is ignored.
    for (const Transition& t : transitions_)
        if (t.event == event) return t.resolved;
    return nullptr;
}

void FsmState::adopt(std::unique_ptr<FsmStateAction> action) {
    // Set before addAction() runs reset(), so that hook can already reach its state and graph.
    action->state_ = this;
    actions_.push_back(std::move(action));
}

// --- graph set-up -----------------------------------------------------------------------------

FsmGraph::FsmGraph(const FsmGraph& other)
    : lastRaycastHit(other.lastRaycastHit), name_(other.name_), variables_(other.variables_) {
    for (const auto& source : other.states_) {
        FsmState& state = addState(source->name_);
        state.transitions_ = source->transitions_;
        // These pointers lead into the source graph; prepare() finds the copy's own states by
        // name.
        for (auto& t : state.transitions_) t.resolved = nullptr;
        for (const auto& action : source->actions_) state.adopt(action->clone());
        // addState() made the first state the start, which is wrong when setStartState() had
        // chosen another.
        if (source.get() == other.start_) start_ = &state;
    }
}

FsmState& FsmGraph::addState(std::string name) {
    if (findState(name)) throw ConfigurationError("State already exists: " + name);
    // States are held by pointer, so references to them survive growth of the list.
    states_.push_back(std::unique_ptr<FsmState>(new FsmState(*this, std::move(name))));
    if (!start_) start_ = states_.back().get();
    return *states_.back();
}

void FsmGraph::setStartState(std::string_view name) {
    FsmState* state = findState(name);
    if (!state) throw ConfigurationError("State not found: " + std::string(name));
    start_ = state;
}

FsmState* FsmGraph::findState(std::string_view name) const {
    for (const auto& s : states_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

void FsmGraph::prepare(SceneObject& owner) {
    if (prepared_) return;
    prepared_ = true;
    owner_ = owner;
    for (const auto& state : states_) {
        for (auto& t : state->transitions_) {
            // A missing target stays null and is logged; the other transitions still work.
            t.resolved = findState(t.target);
            if (!t.resolved) logError(state.get(), nullptr, "Transition target not found: " + t.target);
        }
        for (const auto& action : state->actions_) {
            action->visitParameters([&](std::string_view parameter, FsmParameterRef ref) {
                try {
                    std::visit(
                        [&](auto* p) {
                            using P = std::remove_pointer_t<decltype(p)>;
                            // An owner default has no bind of its own, only its inner object
                            // wrapper does. Events and curves match no branch and are left alone.
                            if constexpr (std::is_same_v<P, FsmOwnerDefault>)
                                p->gameObject.bind(variables_);
                            else if constexpr (std::is_same_v<P, std::vector<FsmInt>>)
                                for (FsmInt& element : *p) element.bind(variables_);
                            else if constexpr (requires { p->bind(variables_); })
                                p->bind(variables_);
                        },
                        ref);
                } catch (const std::exception& e) {
                    // Caught per parameter, so one bad name leaves the action's other parameters
                    // bound.
                    logError(state.get(), action.get(), std::string(parameter) + ": " + e.what());
                }
            });
        }
    }
    // A second pass, so that preprocess hooks run with the whole graph's parameters bound.
    for (const auto& state : states_)
        for (const auto& action : state->actions_) runHook(*action, &FsmStateAction::onPreprocess);
}

// --- running ----------------------------------------------------------------------------------

template <class Hook>
void FsmGraph::runHook(FsmStateAction& action, Hook hook) {
    // While this is above zero, sendEvent() records the target without entering it, so the action
    // lists being looped over stay those of the active state.
    ++hookDepth_;
    try {
        (action.*hook)();
    } catch (const std::exception& e) {
        logError(action.state_, &action, e.what());
    } catch (...) {
        logError(action.state_, &action, "Unknown error");
    }
    --hookDepth_;
}

template <class Hook>
void FsmGraph::runActiveHooks(Hook hook) {
    transitionsThisFrame_ = 0;
    if (!active_) return;
    for (const auto& action : active_->actions_) {
        if (action->finished_) continue;
        runHook(*action, hook);
        // The state is being left, so its remaining actions are skipped.
        if (pending_) break;
    }
    raiseFinishedOnce();
    takeTransitions();
}

void FsmGraph::start() {
    if (!start_) return;
    transitionsThisFrame_ = 0;
    enter(*start_);
    takeTransitions();
}

void FsmGraph::update() { runActiveHooks(&FsmStateAction::onUpdate); }

void FsmGraph::afterAnimation() {
    if (afterAnimation_) runActiveHooks(&FsmStateAction::onAfterAnimation);
}

void FsmGraph::enter(FsmState& state) {
    active_ = &state;
    finishedRaised_ = false;
    // Each visit starts afresh, also when a state leads back to itself.
    for (const auto& action : state.actions_) action->finished_ = false;
    for (const auto& action : state.actions_) {
        runHook(*action, &FsmStateAction::onEnter);
        // Actions after the one that sent the event do not get onEnter in this visit.
        if (pending_) return;
    }
    raiseFinishedOnce();
}

void FsmGraph::raiseFinishedOnce() {
    if (!active_ || pending_ || finishedRaised_) return;
    // A state without actions passes this loop and so finishes as soon as it is entered.
    for (const auto& action : active_->actions_)
        if (!action->finished_) return;
    // Set even when the state has no transition for the event, so later passes do not raise it
    // again.
    finishedRaised_ = true;
    // Taken by whoever runs the state's hooks, once they return.
    pending_ = active_->transitionTarget(FsmEvent::kFinished);
}

void FsmGraph::sendEvent(const FsmEvent& event) {
    if (!event.isSet() || !active_ || pending_) return;
    // An event without a transition leaves this null, so a later event from the same hook can
    // still decide.
    pending_ = active_->transitionTarget(event.name());
    // Sent from outside the hooks, the event changes state before this call returns.
    if (hookDepth_ == 0) takeTransitions();
}

void FsmGraph::takeTransitions() {
    if (hookDepth_ != 0) return;
    while (pending_) {
        // Two empty states leading to each other on FINISHED, begun by start(), take 100
        // transitions and end in the first one; the 101st is dropped and that state stays active.
        if (transitionsThisFrame_ >= kMaxTransitionsPerFrame) {
            logError(active_, nullptr, "Too many transitions in one frame; the graph stops until the next frame.");
            pending_ = nullptr;
            return;
        }
        ++transitionsThisFrame_;
        FsmState* target = pending_;
        // Cleared before entering, because enter() stops after its first hook when a target is
        // pending.
        pending_ = nullptr;
        enter(*target);
    }
}

// --- errors -----------------------------------------------------------------------------------

void FsmGraph::logError(const FsmState* state, const FsmStateAction* action, std::string_view text) {
    errorLog_.push_back({name_, state ? state->name_ : std::string(), action ? std::string(action->typeName()) : std::string(),
                         std::string(text)});
    Log::error(text);
}

std::vector<FsmLogEntry> FsmGraph::errorCheck() const {
    std::vector<FsmLogEntry> found;
    for (const auto& state : states_)
        for (const auto& action : state->actions_)
            if (std::string text = action->errorCheck(); !text.empty())
                found.push_back({name_, state->name_, std::string(action->typeName()), std::move(text)});
    return found;
}

// --- host -------------------------------------------------------------------------------------

void FsmHost::onStart() {
    // Binding comes first, as onEnter hooks may read variables and the owner.
    graph.prepare(sceneObject());
    graph.start();
}

void FsmHost::onUpdate() { graph.update(); }

void FsmHost::onAfterAnimation() { graph.afterAnimation(); }

}  // namespace kelo

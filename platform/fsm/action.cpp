/*
 * Connects an action to the graph that runs it. Each helper goes through the state that adopted
 * the action, so none works before adoption, and owner() and world() also need a prepared graph
 * whose owner is still alive.
 */
#include "platform/fsm/action.h"

#include "platform/fsm/graph.h"
#include "platform/scene.h"

namespace kelo {

const FsmParameterInfo* FsmActionInfo::parameter(std::string_view name) const {
    for (const FsmParameterInfo& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// An action that keeps this empty version gets nothing bound, so its variable wrappers read as
// zero.
void FsmStateAction::visitParameters(const std::function<void(std::string_view, FsmParameterRef)>&) {}

FsmGraph& FsmStateAction::graph() const { return state().graph(); }

SceneObject& FsmStateAction::owner() const {
    SceneObject* o = graph().owner();
    if (!o) throw MissingReferenceError("The graph has no owner.");
    return *o;
}

World& FsmStateAction::world() const { return owner().world(); }

void FsmStateAction::sendEvent(const FsmEvent& event) { graph().sendEvent(event); }

void FsmStateAction::requestAfterAnimation() { graph().requestAfterAnimation(); }

void FsmStateAction::logError(std::string_view text) const { graph().logError(state_, this, text); }

SceneObject* FsmStateAction::resolve(const FsmOwnerDefault& parameter) const {
    switch (parameter.choice) {
        case FsmOwnerDefault::Choice::Owner: return graph().owner();
        // A none or unbound wrapper yields an empty reference, hence null.
        case FsmOwnerDefault::Choice::SpecifiedObject: return parameter.gameObject.value().get();
        case FsmOwnerDefault::Choice::NotSet: break;
    }
    return nullptr;
}

}  // namespace kelo

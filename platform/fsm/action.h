#pragma once
// State actions: the units of work that states of a graph run.
//
// A state holds an ordered list of action instances. The host calls their hooks:
//   reset            when the action is added to a state (the editor's add and reset); it sets
//                    the parameter defaults
//   onPreprocess     once, when the graph is prepared; an action that needs after-animation
//                    calls asks for them here with requestAfterAnimation()
//   onEnter          when its state becomes active
//   onUpdate         every frame while its state is active and it has not finished
//   onAfterAnimation every frame after animation, in graphs that asked for it, while its state
//                    is active and it has not finished
//   errorCheck       editor only: an error text, empty when the action is set up correctly
// An action ends its own work with finish(); the rest of the hook still runs. Once every action
// of a state has finished, the state raises its finished event. An error thrown from a hook ends
// that hook only and goes to the graph's error log.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/assert.h"
#include "platform/fsm/variables.h"

namespace kelo {

class FsmGraph;
class FsmState;
class SceneObject;
class World;

// Editor description of one parameter. No run-time behaviour.
struct FsmParameterInfo {
    std::string_view name;
    std::string_view help;           // tooltip text, may be empty
    std::string_view section = {};   // heading shown above the parameter, may be empty
    std::string_view title = {};     // a title shown in place of the name, may be empty
    bool required = false;           // the editor flags an unset value
    bool mustBeVariable = false;     // outputs: only a variable can be chosen
    float sliderMin = 0, sliderMax = 0;  // an editor slider when sliderMax > sliderMin
};

// Editor description of an action type. No run-time behaviour.
struct FsmActionInfo {
    std::string_view category;
    std::string_view help;
    std::vector<FsmParameterInfo> parameters;  // in declaration order

    // The parameter's description, or null.
    const FsmParameterInfo* parameter(std::string_view name) const;
};

// A pointer to one wrapper parameter of an action, for binding and editors.
using FsmParameterRef = std::variant<FsmInt*, FsmFloat*, FsmBool*, FsmVector3*, FsmColor*, FsmGameObject*,
                                     FsmOwnerDefault*, FsmEvent*, FsmAnimationCurve*, std::vector<FsmInt>*>;

class FsmStateAction {
public:
    FsmStateAction() = default;
    // A copy has the source's parameters; it belongs to no state until a graph takes it.
    FsmStateAction(const FsmStateAction&) {}
    FsmStateAction& operator=(const FsmStateAction&) = delete;
    virtual ~FsmStateAction() = default;

    // Every concrete action names its type and copies itself (KELO_FSM_ACTION does this).
    virtual std::string_view typeName() const = 0;
    virtual std::unique_ptr<FsmStateAction> clone() const = 0;
    // The editor metadata of the action type.
    virtual const FsmActionInfo& info() const = 0;

    virtual void reset() {}
    virtual void onPreprocess() {}
    virtual void onEnter() {}
    virtual void onUpdate() {}
    virtual void onAfterAnimation() {}
    virtual std::string errorCheck() const { return {}; }

    // Calls visit(name, ref) for each wrapper parameter, in declaration order.
    virtual void visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit);

    bool finished() const { return finished_; }
    // The state, graph, owning scene object and world of the action; only valid once the
    // action has been added to a state of a hosted graph.
    // Running an action that no state holds is a programming mistake (platform/assert.h).
    FsmState& state() const {
        KELO_ASSERT(state_, "a state action is run without its state");
        return *state_;
    }
    FsmGraph& graph() const;
    SceneObject& owner() const;
    World& world() const;

protected:
    // Ends this action's work for the current visit of its state.
    void finish() { finished_ = true; }
    // Sends the event to the own graph, which takes the active state's transition for it once
    // the hook returns. An unset event sends nothing.
    void sendEvent(const FsmEvent& event);
    // Asks for after-animation calls for the graph (from onPreprocess).
    void requestAfterAnimation();
    // Writes to the graph's error log, tagged with graph, state and this action.
    void logError(std::string_view text) const;
    // The object an owner-default parameter names: the graph's owner, the specified object, or
    // null when it is not set or the object is gone.
    SceneObject* resolve(const FsmOwnerDefault& parameter) const;

private:
    friend class FsmState;
    friend class FsmGraph;

    FsmState* state_ = nullptr;
    bool finished_ = false;
};

}  // namespace kelo

// Declares a concrete action: its type name and its member-wise copy.
#define KELO_FSM_ACTION(Type)                                                       \
public:                                                                             \
    static constexpr std::string_view kTypeName = #Type;                            \
    std::string_view typeName() const override { return kTypeName; }                \
    std::unique_ptr<::kelo::FsmStateAction> clone() const override {                \
        return std::make_unique<Type>(*this);                                       \
    }                                                                               \
                                                                                    \
private:

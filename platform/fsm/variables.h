#pragma once
// Graph variables and the parameter wrappers of state actions.
//
// A graph keeps named variables (integer, float, bool, 3-vector, colour, scene object). An
// action's parameter is a wrapper that holds either a literal or the name of one of its graph's
// variables. A wrapper set to use a variable but naming none is "none": the actions treat it as
// a parameter that was not given, it reads as the type's zero value and ignores writes. Reads of
// a variable wrapper see the variable's current value, so a graph can change a shared variable
// while a state runs; writes go to the variable.
//
// Wrappers are bound to their graph's variables when the graph is prepared; binding keeps a
// pointer into the graph that owns both the variable and the action, and a copied wrapper starts
// unbound so that a copied graph binds it to its own variables.

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/animation_curve.h"
#include "platform/math.h"
#include "platform/object.h"

namespace kelo {

class SceneObject;

using FsmValue = std::variant<int, float, bool, Vector3, Color, Ref<SceneObject>>;

// The named variables of one graph.
class FsmVariables {
public:
    // Adds the variable, or replaces its value and type when the name exists.
    template <class T>
    void define(std::string name, T initial) {
        values_[std::move(name)] = FsmValue(std::in_place_type<T>, std::move(initial));
    }
    bool has(std::string_view name) const { return values_.find(name) != values_.end(); }

    // The variable's value; throws ConfigurationError when there is no such variable of type T.
    template <class T>
    T get(std::string_view name) const {
        return std::get<T>(checked(name, std::in_place_type<T>));
    }
    // Writes the variable; throws ConfigurationError when there is no such variable of type T.
    template <class T>
    void set(std::string_view name, T value) {
        std::get<T>(const_cast<FsmValue&>(checked(name, std::in_place_type<T>))) = std::move(value);
    }

    // The variable's storage, or null; the address stays valid while the variable exists.
    FsmValue* find(std::string_view name);

private:
    template <class T>
    const FsmValue& checked(std::string_view name, std::in_place_type_t<T>) const {
        auto it = values_.find(name);
        if (it == values_.end()) throw ConfigurationError("Variable not found: " + std::string(name));
        if (!std::holds_alternative<T>(it->second))
            throw ConfigurationError("Variable has another type: " + std::string(name));
        return it->second;
    }

    std::map<std::string, FsmValue, std::less<>> values_;
};

// A parameter of type T: a literal, or a named graph variable.
template <class T>
class FsmVar {
public:
    FsmVar() = default;
    FsmVar(T literal) : literal_(std::move(literal)) {}
    // A wrapper that uses the named variable; an empty name gives the none wrapper.
    static FsmVar variable(std::string name) {
        FsmVar v;
        v.useVariable_ = true;
        v.name_ = std::move(name);
        return v;
    }
    // Set to use a variable, naming none.
    static FsmVar none() { return variable({}); }

    FsmVar(const FsmVar& other) : literal_(other.literal_), name_(other.name_), useVariable_(other.useVariable_) {}
    FsmVar& operator=(const FsmVar& other) {
        literal_ = other.literal_;
        name_ = other.name_;
        useVariable_ = other.useVariable_;
        bound_ = nullptr;
        return *this;
    }
    // Makes this a literal wrapper holding `literal`.
    FsmVar& operator=(T literal) { return *this = FsmVar(std::move(literal)); }

    bool isNone() const { return useVariable_ && name_.empty(); }
    bool usesVariable() const { return useVariable_; }
    const std::string& variableName() const { return name_; }

    // The variable's current value or the literal; a none wrapper, or one not bound yet, reads
    // as T's zero value.
    T value() const {
        if (!useVariable_) return literal_;
        if (bound_) return *std::get_if<T>(bound_);
        return T{};
    }
    // Writes the variable or the literal; a none wrapper ignores the write.
    void setValue(T value) {
        if (!useVariable_)
            literal_ = std::move(value);
        else if (bound_)
            *std::get_if<T>(bound_) = std::move(value);
    }

    // Binds a variable wrapper to the graph's variable. Throws ConfigurationError when the
    // variable is missing or has another type. Literal and none wrappers need nothing.
    void bind(FsmVariables& variables) {
        bound_ = nullptr;
        if (!useVariable_ || name_.empty()) return;
        FsmValue* slot = variables.find(name_);
        if (!slot) throw ConfigurationError("Variable not found: " + name_);
        if (!std::holds_alternative<T>(*slot)) throw ConfigurationError("Variable has another type: " + name_);
        bound_ = slot;
    }

private:
    T literal_{};
    std::string name_;
    bool useVariable_ = false;
    FsmValue* bound_ = nullptr;
};

using FsmInt = FsmVar<int>;
using FsmFloat = FsmVar<float>;
using FsmBool = FsmVar<bool>;
using FsmVector3 = FsmVar<Vector3>;
using FsmColor = FsmVar<Color>;
using FsmGameObject = FsmVar<Ref<SceneObject>>;

// A scene-object parameter that defaults to the object owning the graph. Until it is set it is
// none ("not set"): the actions' error checks report it and it resolves to no object.
struct FsmOwnerDefault {
    enum class Choice { NotSet, Owner, SpecifiedObject };
    Choice choice = Choice::NotSet;
    FsmGameObject gameObject;  // used with SpecifiedObject

    static FsmOwnerDefault owner() { return {Choice::Owner, {}}; }
    static FsmOwnerDefault object(FsmGameObject object) { return {Choice::SpecifiedObject, std::move(object)}; }
    bool isSet() const { return choice != Choice::NotSet; }
};

// An event of the graph, by name. An unset event (no name) is never sent.
class FsmEvent {
public:
    FsmEvent() = default;
    FsmEvent(std::string name) : name_(std::move(name)) {}
    FsmEvent(const char* name) : name_(name) {}

    bool isSet() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // The event a state raises once every action in it has finished.
    static constexpr std::string_view kFinished = "FINISHED";

private:
    std::string name_;
};

// A curve parameter; curves are always literals.
struct FsmAnimationCurve {
    AnimationCurve curve;
};

}  // namespace kelo

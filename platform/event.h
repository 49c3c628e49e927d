#pragma once
// Events with handlers that have an identity, for UI controls and avatar events alike.
//
//     slider.onValueChanged.add(panel, &DnaPanel::setValue);     // panel.setValue(v) on change
//     button.onClick.add(pager, &PanelAnim::newPanel, 2);        // a scene-bound call, fixed argument
//     slider.onValueChanged.remove(panel, &DnaPanel::setValue);  // takes one matching registration
//
// A handler is an owner (an engine object, held weakly) and one of its member operations.
// Adding appends one registration, so a handler added twice runs twice; removing takes away
// one registration with the same owner and operation, and removing one never added does
// nothing. Raising calls the handlers registered when the raise began, in order, each inside
// the engine's error boundary, and skips owners that have been destroyed. Handlers may add or
// remove handlers while the event is raised; raising allocates nothing. A copied event keeps
// its registrations, with owners inside a copied template pointing at the copy.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/guarded.h"
#include "platform/object.h"

namespace kelo {

template <class... Args>
class Event {
public:
    Event() = default;
    // A copy (a control copied with its template) keeps the registrations; an owner inside
    // the copied template is the copy's counterpart, like every other reference.
    Event(const Event& other) {
        for (const auto& r : other.handlers_)
            if (r->active) handlers_.push_back(std::make_unique<Registration>(*r));
    }
    Event& operator=(const Event&) = delete;
    // Registers owner.op(args...).
    template <class T>
        requires std::is_base_of_v<Object, T>
    void add(T& owner, void (T::*op)(Args...)) {
        push(owner, identify(op), [op](Object& target, Args... args) { (static_cast<T&>(target).*op)(args...); });
    }
    // Registers owner.op(bound), ignoring the event's own arguments: a call configured in the
    // scene with a fixed argument (a page index, a text, a sprite).
    template <class T, class Param, class Bound>
        requires std::is_base_of_v<Object, T> && std::is_convertible_v<Bound, std::decay_t<Param>>
    void add(T& owner, void (T::*op)(Param), Bound bound) {
        push(owner, identify(op), [op, value = std::decay_t<Param>(std::move(bound))](Object& target, Args...) {
            (static_cast<T&>(target).*op)(value);
        });
    }
    // Registers owner.op(), ignoring the event's arguments: an operation without parameters
    // bound to a control's value-changed event in the scene.
    template <class T>
        requires std::is_base_of_v<Object, T> && (sizeof...(Args) > 0)
    void add(T& owner, void (T::*op)()) {
        push(owner, identify(op), [op](Object& target, Args...) { (static_cast<T&>(target).*op)(); });
    }
    // Registers owner.op(args...) unless that registration is already there. For components
    // that subscribe themselves to a control on their own object: a copy of a live template
    // already carries the copied registration.
    template <class T>
        requires std::is_base_of_v<Object, T>
    void addOnce(T& owner, void (T::*op)(Args...)) {
        if (!contains(owner, op)) add(owner, op);
    }
    // Whether owner is registered with this operation.
    template <class T, class Op>
    bool contains(const T& owner, Op op) const {
        const Handle h = owner.handle();
        const OpKey key = identify(op);
        for (const auto& r : handlers_)
            if (r->active && r->owner.handle() == h && r->op == key) return true;
        return false;
    }
    // Takes away the first registration of owner with this operation.
    template <class T, class Op>
    void remove(T& owner, Op op) {
        const Handle h = owner.handle();
        const OpKey key = identify(op);
        for (auto& r : handlers_) {
            if (r->active && r->owner.handle() == h && r->op == key) {
                r->active = false;
                compact();
                return;
            }
        }
    }
    void removeAll() {
        for (auto& r : handlers_) r->active = false;
        compact();
    }
    // Registrations whose owner is still alive.
    int count() const {
        int n = 0;
        for (const auto& r : handlers_)
            if (r->active && r->owner) ++n;
        return n;
    }

    void raise(Args... args) {
        ++raising_;
        for (size_t i = 0, n = handlers_.size(); i < n; ++i) {
            // Registrations are held by pointer, so one added or removed by a running handler
            // neither moves nor destroys the call in progress.
            Registration& r = *handlers_[i];
            Object* target = r.owner.get();
            if (!r.active || !target) continue;
            guarded([&] { r.call(*target, args...); });
        }
        --raising_;
        compact();
    }

private:
    using OpKey = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Registration {
        Ref<Object> owner;
        OpKey op;
        std::function<void(Object&, Args...)> call;
        bool active = true;
    };

    void push(Object& owner, OpKey op, std::function<void(Object&, Args...)> call) {
        handlers_.push_back(std::make_unique<Registration>(Registration{Ref<Object>(owner), op, std::move(call)}));
    }

    template <class Op>
    static OpKey identify(Op op) {
        static_assert(sizeof(Op) <= sizeof(OpKey), "member operation pointer too large");
        OpKey key{};
        std::memcpy(key.data(), &op, sizeof(Op));
        return key;
    }
    void compact() {
        if (raising_ == 0) std::erase_if(handlers_, [](const auto& r) { return !r->active; });
    }

    std::vector<std::unique_ptr<Registration>> handlers_;
    int raising_ = 0;
};

}  // namespace kelo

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
        for (const Registration& r : other.handlers_) {
            if (!r.active()) continue;
            handlers_.push_back(Registration{r.owner, r.op, r.call,
                                             r.bound ? std::make_unique<BoundCall>(*r.bound) : nullptr});
        }
    }
    Event& operator=(const Event&) = delete;
    // Registers owner.op(args...).
    template <class T>
        requires std::is_base_of_v<Object, T>
    void add(T& owner, void (T::*op)(Args...)) {
        handlers_.push_back(Registration{Ref<Object>(owner), identify(op), &callMember<T>, nullptr});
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
        for (const Registration& r : handlers_)
            if (r.active() && r.owner.handle() == h && r.op == key) return true;
        return false;
    }
    // Takes away the first registration of owner with this operation.
    template <class T, class Op>
    void remove(T& owner, Op op) {
        const Handle h = owner.handle();
        const OpKey key = identify(op);
        for (Registration& r : handlers_) {
            if (r.active() && r.owner.handle() == h && r.op == key) {
                r.deactivate();
                compact();
                return;
            }
        }
    }
    void removeAll() {
        for (Registration& r : handlers_) r.deactivate();
        compact();
    }
    // Registrations whose owner is still alive.
    int count() const {
        int n = 0;
        for (const Registration& r : handlers_)
            if (r.active() && r.owner) ++n;
        return n;
    }
    // Notes what raising reads for fetching ahead: the list, the owners' registry entries (which
    // often share a line) and the first four lines of each owner still alive, where its handler
    // most likely starts.
    void noteFetches(FetchNotes& notes) const {
        constexpr size_t kOwnerBytes = 256;
        notes.note(handlers_.data(), handlers_.size() * sizeof(Registration));
        for (const Registration& r : handlers_)
            if (r.active()) notes.note(Object::registryEntry(r.owner.handle()));
        for (const Registration& r : handlers_)
            if (r.active()) notes.note(r.owner.get(), kOwnerBytes);
    }

    void raise(Args... args) {
        ++raising_;
        for (size_t i = 0, n = handlers_.size(); i < n; ++i) {
            // A running handler may add registrations, which can move the list: the call is taken
            // out of it first. A registration removed meanwhile stays in the list until the raise
            // is over, and a bound call lives apart from the list, so neither is destroyed while
            // it runs.
            const Registration& r = handlers_[i];
            if (!r.active()) continue;
            Object* target = r.owner.get();
            if (!target) continue;
            const Call call = r.call;
            const OpKey op = r.op;
            const BoundCall* bound = r.bound.get();
            guarded([&] { call(op, bound, *target, args...); });
        }
        --raising_;
        compact();
    }

private:
    using OpKey = std::array<unsigned char, 2 * sizeof(void*)>;
    // A call configured with its own values (a fixed argument), kept apart from the list.
    using BoundCall = std::function<void(Object&, Args...)>;
    using Call = void (*)(const OpKey& op, const BoundCall* bound, Object& target, Args... args);
    // One registration, kept in the list itself so that a raise reads its handlers in a line or
    // two: the owner, the operation's identity (for remove), how to call it and, for a call with
    // fixed values, those. A removed one has no call.
    struct Registration {
        Ref<Object> owner;
        OpKey op;
        Call call;
        std::unique_ptr<BoundCall> bound;
        bool active() const { return call != nullptr; }
        void deactivate() { call = nullptr; }
    };

    // owner.op(args...), the operation read back from its identity.
    template <class T>
    static void callMember(const OpKey& key, const BoundCall*, Object& target, Args... args) {
        void (T::*op)(Args...);
        std::memcpy(&op, key.data(), sizeof(op));
        (static_cast<T&>(target).*op)(args...);
    }
    static void callBound(const OpKey&, const BoundCall* bound, Object& target, Args... args) { (*bound)(target, args...); }

    void push(Object& owner, OpKey op, BoundCall call) {
        handlers_.push_back(Registration{Ref<Object>(owner), op, &callBound, std::make_unique<BoundCall>(std::move(call))});
    }

    template <class Op>
    static OpKey identify(Op op) {
        static_assert(sizeof(Op) <= sizeof(OpKey), "member operation pointer too large");
        OpKey key{};
        std::memcpy(key.data(), &op, sizeof(Op));
        return key;
    }
    void compact() {
        if (raising_ == 0) std::erase_if(handlers_, [](const Registration& r) { return !r.active(); });
    }

    HeapVector<Registration> handlers_;
    int raising_ = 0;
};

}  // namespace kelo

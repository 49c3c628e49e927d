#pragma once
// Engine objects and weak references to them.
//
// Every scene object and component is an Object with a handle: an index into one process-wide
// slot table plus a generation. A Ref<T> holds only the handle, so it reads empty the moment
// its target is destroyed, and a stale Ref can never reach freed memory. Using an empty Ref
// through -> or * throws MissingReferenceError, which the engine logs like any configuration
// error.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace kelo {

struct Handle {
    uint32_t index = 0;  // 0 is none
    uint32_t generation = 0;
    friend constexpr bool operator==(Handle, Handle) = default;
};

// A configuration error: a missing reference, an index outside a list, a name not found.
// Thrown at the point of use; every engine callback catches it and logs its text.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MissingReferenceError : public ConfigurationError {
public:
    using ConfigurationError::ConfigurationError;
};

class Object {
public:
    Object();
    // A copy is a new object with its own handle.
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    Handle handle() const { return handle_; }

    // The live object behind a handle, or null once it is destroyed.
    static Object* resolve(Handle handle);
    // The live objects behind many handles in one pass (null for none or a destroyed one);
    // `objects` is as long as `handles`.
    static void resolve(std::span<const Handle> handles, std::span<Object*> objects);

private:
    Handle handle_;
};

namespace detail {
// While a template is being copied, every Ref copied records where it lives so that the copy
// can point references inside the template at their counterparts in the copy.
struct CloneFixups {
    std::vector<Handle*> refs;
};
CloneFixups*& activeCloneFixups();
}  // namespace detail

// Weak reference to an engine object of type T (a scene object, a transform or a component).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : Handle{}) {}
    Ref(T& target) : handle_(static_cast<const Object&>(target).handle()) {}
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    Ref(const Ref& other) : handle_(other.handle_) { noteCopy(); }
    Ref& operator=(const Ref& other) = default;

    // The target, or null when none was set or it has been destroyed.
    T* get() const { return static_cast<T*>(Object::resolve(handle_)); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return get() != nullptr; }

    // The target; throws MissingReferenceError when it is none or destroyed.
    T& operator*() const { return checked(); }
    T* operator->() const { return &checked(); }

    Handle handle() const { return handle_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

private:
    T& checked() const {
        T* target = get();
        if (!target) throw MissingReferenceError("The referenced object is missing or has been destroyed.");
        return *target;
    }
    void noteCopy() {
        if (auto* fixups = detail::activeCloneFixups(); fixups && handle_.index != 0) fixups->refs.push_back(&handle_);
    }

    Handle handle_;
};

// A Ref of a derived type, empty when the target is not a U.
template <class U, class T>
Ref<U> refCast(const Ref<T>& ref) {
    return Ref<U>(dynamic_cast<U*>(ref.get()));
}

}  // namespace kelo

#pragma once
// The Java bridge to Android.
//
// The game reaches Android through Java class handles (by class name), static fields and
// method calls by name with boxed arguments. The headless host answers them from an emulated
// device (platform/headless/emulated_android.h): the engine's player class with its current
// activity, the activity's system services, and a vibrator that records every call it receives. Arguments must have the Java types the
// method takes (a `long` is a 64-bit integer, an `int` a 32-bit one); a call the emulated class
// does not know, or with other argument types, throws JavaError, as a failed Java call would.
//
// Whether the game runs as an Android build is EngineFlags::android (platform/engine_flags.h); the
// emulated bridge answers on either setting so that tests reach both branches of the game.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/object.h"

namespace kelo {

class JavaError : public ConfigurationError {
public:
    using ConfigurationError::ConfigurationError;
};

class JavaPeer;

// A handle to a Java object; a default-constructed handle is Java null.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<JavaPeer> peer) : peer_(std::move(peer)) {}

    bool isNull() const { return peer_ == nullptr; }
    // The object's Java class name; empty for null.
    std::string_view className() const;

    // Calls the instance method `method` with boxed arguments (see JavaValue) and returns its
    // result (empty for a void method). Throws JavaError on a null object or an unknown method.
    template <class... Args>
    auto call(std::string_view method, Args&&... args) const;
    // The same, for a method whose result is an object (null when it returns none).
    template <class... Args>
    JavaObject callObject(std::string_view method, Args&&... args) const;

    JavaPeer* peer() const { return peer_.get(); }
    friend bool operator==(const JavaObject&, const JavaObject&) = default;

private:
    std::shared_ptr<JavaPeer> peer_;
};

// A boxed Java value: nothing (void), boolean, int, long, float, String, long[] or an object.
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, float, std::string, std::vector<int64_t>, JavaObject>;

// The Java type name of a boxed value ("long", "long[]", "String", ...), for messages.
std::string_view javaTypeName(const JavaValue& value);

// The Java side of an object (emulated by the headless engine).
class JavaPeer {
public:
    virtual ~JavaPeer() = default;
    virtual std::string_view className() const = 0;
    // Runs the method; throws JavaError for an unknown method or argument types.
    virtual JavaValue invoke(std::string_view method, std::span<const JavaValue> args) = 0;
};

// Throws the JavaError for a call that matches no method of the peer's class.
[[noreturn]] void throwNoSuchMethod(const JavaPeer& peer, std::string_view method, std::span<const JavaValue> args);

template <class... Args>
auto JavaObject::call(std::string_view method, Args&&... args) const {
    if (!peer_) throw JavaError("Java call on a null object: " + std::string(method));
    const JavaValue boxed[] = {JavaValue(std::forward<Args>(args))..., JavaValue()};
    return peer_->invoke(method, std::span<const JavaValue>(boxed, sizeof...(Args)));
}

template <class... Args>
JavaObject JavaObject::callObject(std::string_view method, Args&&... args) const {
    JavaValue result = call(method, std::forward<Args>(args)...);
    if (auto* object = std::get_if<JavaObject>(&result)) return *object;
    return {};
}

// A handle to a Java class, by its fully qualified name.
class JavaClass {
public:
    // Throws JavaError when the class does not exist.
    explicit JavaClass(std::string_view className);

    const std::string& name() const { return name_; }
    // The value of a static object field; throws JavaError when the class has no such field.
    JavaObject staticObjectField(std::string_view field) const;

private:
    std::string name_;
};

// The engine's player class and its static field holding the running activity.
inline constexpr std::string_view kJavaPlayerClass = "com.kelo.engine.KeloPlayer";
inline constexpr std::string_view kJavaCurrentActivityField = "currentActivity";

}  // namespace kelo

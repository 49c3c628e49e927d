/*
 * Answers the game's Java calls from a table of emulated classes inside the process. A JavaClass
 * name is checked against the table, its static field yields the activity, the activity's
 * getSystemService hands out the vibrator, and the vibrator appends each call it accepts to the
 * device's list. Permission checks and requests go to a separate process-wide state. Unknown
 * classes, fields and methods end in a JavaError.
 */
#include "platform/headless/emulated_android.h"

#include <algorithm>
#include <map>

namespace kelo {

// The case numbers are the positions of the alternatives in JavaValue, so a change to their order
// must be matched here or error messages will name the wrong types.
std::string_view javaTypeName(const JavaValue& value) {
    switch (value.index()) {
        case 0: return "void";
        case 1: return "boolean";
        case 2: return "int";
        case 3: return "long";
        case 4: return "float";
        case 5: return "String";
        case 6: return "long[]";
        default: return "Object";
    }
}

// Describes the call by argument types, not values: vibrate with one int gives "No Java method
// vibrate(int) on android.os.Vibrator". It always throws, which is why invoke can end with it and
// return nothing.
void throwNoSuchMethod(const JavaPeer& peer, std::string_view method, std::span<const JavaValue> args) {
    std::string signature(method);
    signature += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) signature += ", ";
        signature += javaTypeName(args[i]);
    }
    signature += ')';
    throw JavaError("No Java method " + signature + " on " + std::string(peer.className()));
}

std::string_view JavaObject::className() const { return peer_ ? peer_->className() : std::string_view(); }

// --- the emulated device ---------------------------------------------------------------------

// android.os.Vibrator: records vibrate(long), vibrate(long[], int) and cancel().
class EmulatedVibrator final : public JavaPeer {
public:
    std::string_view className() const override { return "android.os.Vibrator"; }
    JavaValue invoke(std::string_view method, std::span<const JavaValue> args) override {
        auto& calls = AndroidDevice::emulated().vibratorCalls_;
        // An overload is chosen by the exact argument type as well as the count. An int32_t
        // duration is not widened to int64_t as Java would do; it falls through to the JavaError.
        if (method == "vibrate" && args.size() == 1 && std::holds_alternative<int64_t>(args[0])) {
            calls.push_back({VibratorCall::Kind::Vibrate, std::get<int64_t>(args[0]), {}, -1});
            return {};
        }
        if (method == "vibrate" && args.size() == 2 && std::holds_alternative<std::vector<int64_t>>(args[0]) &&
            std::holds_alternative<int32_t>(args[1])) {
            calls.push_back({VibratorCall::Kind::VibratePattern, 0, std::get<std::vector<int64_t>>(args[0]),
                             std::get<int32_t>(args[1])});
            return {};
        }
        if (method == "cancel" && args.empty()) {
            calls.push_back({VibratorCall::Kind::Cancel, 0, {}, -1});
            return {};
        }
        throwNoSuchMethod(*this, method, args);
    }
};

namespace {

// android.app.Activity: answers getSystemService(String).
class EmulatedActivity final : public JavaPeer {
public:
    std::string_view className() const override { return "android.app.Activity"; }
    JavaValue invoke(std::string_view method, std::span<const JavaValue> args) override {
        if (method == "getSystemService" && args.size() == 1 && std::holds_alternative<std::string>(args[0])) {
            // The flag is read on every call, so a test can switch it between two calls. Any other
            // service name gets a null object, not an exception.
            if (std::get<std::string>(args[0]) == "vibrator" && AndroidDevice::emulated().hasVibrator) return vibrator_;
            return JavaObject();
        }
        throwNoSuchMethod(*this, method, args);
    }

private:
    JavaObject vibrator_{std::make_shared<EmulatedVibrator>()};
};

struct JavaClassDefinition {
    std::map<std::string, JavaObject, std::less<>> staticObjects;
};

// Built on first use and constant afterwards, so every lookup reaches the same activity and
// vibrator. The transparent std::less<> lets a string_view be looked up without building a string.
const std::map<std::string, JavaClassDefinition, std::less<>>& javaClasses() {
    static const std::map<std::string, JavaClassDefinition, std::less<>> classes = [] {
        std::map<std::string, JavaClassDefinition, std::less<>> c;
        c[std::string(kJavaPlayerClass)].staticObjects[std::string(kJavaCurrentActivityField)] =
            JavaObject(std::make_shared<EmulatedActivity>());
        return c;
    }();
    return classes;
}

}  // namespace

AndroidDevice& AndroidDevice::emulated() {
    static AndroidDevice device;
    return device;
}

// --- permissions ------------------------------------------------------------------------------

namespace {

struct PermissionState {
    std::vector<std::string> granted, checks, requests;
};

PermissionState& permissions() {
    static PermissionState s;
    return s;
}

}  // namespace

bool AndroidPermissions::hasUserAuthorizedPermission(std::string_view permission) {
    PermissionState& s = permissions();
    // The check is recorded before the lookup, so refused checks are listed too.
    s.checks.emplace_back(permission);
    return std::find(s.granted.begin(), s.granted.end(), permission) != s.granted.end();
}

void AndroidPermissions::requestUserPermission(std::string_view permission) {
    // A request is only noted and grants nothing: later checks stay false until a test calls
    // grant.
    permissions().requests.emplace_back(permission);
}

void EmulatedPermissions::grant(std::string_view permission) { permissions().granted.emplace_back(permission); }
void EmulatedPermissions::reset() { permissions() = {}; }
const std::vector<std::string>& EmulatedPermissions::checks() { return permissions().checks; }
const std::vector<std::string>& EmulatedPermissions::requests() { return permissions().requests; }

// --- Java classes -----------------------------------------------------------------------------

JavaClass::JavaClass(std::string_view className) : name_(className) {
    // Rejecting unknown names here is what lets staticObjectField use the result of its class
    // lookup without testing it.
    if (javaClasses().find(className) == javaClasses().end()) throw JavaError("No Java class " + name_);
}

JavaObject JavaClass::staticObjectField(std::string_view field) const {
    const JavaClassDefinition& definition = javaClasses().find(name_)->second;
    auto it = definition.staticObjects.find(field);
    if (it == definition.staticObjects.end()) throw JavaError("No static field " + std::string(field) + " on " + name_);
    return it->second;
}

}  // namespace kelo

#pragma once
// The emulated Android device of the headless host: it answers the Java bridge
// (platform/android.h) and the runtime permissions (platform/application.h), and records what
// the game asked of it so that tests can look.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/android.h"
#include "platform/application.h"

namespace kelo {

// One call the emulated vibrator received.
struct VibratorCall {
    enum class Kind { Vibrate, VibratePattern, Cancel };
    Kind kind = Kind::Vibrate;
    int64_t milliseconds = 0;      // Vibrate
    std::vector<int64_t> pattern;  // VibratePattern: off, on, off, ... in milliseconds
    int32_t repeat = -1;           // VibratePattern: index to loop from, -1 for once
    friend bool operator==(const VibratorCall&, const VibratorCall&) = default;
};

// The process-wide emulated device. Its objects live for the whole process, like the handles
// the game keeps to them.
class AndroidDevice {
public:
    static AndroidDevice& emulated();

    // Calls received by the vibrator service since the last clear, oldest first.
    const std::vector<VibratorCall>& vibratorCalls() const { return vibratorCalls_; }
    void clearVibratorCalls() { vibratorCalls_.clear(); }

    // The activity's getSystemService returns null for the vibrator while this is false.
    bool hasVibrator = true;

private:
    friend class EmulatedVibrator;
    AndroidDevice() = default;
    std::vector<VibratorCall> vibratorCalls_;
};

// The device's runtime permissions: every check and request is recorded; tests choose which
// permissions are granted.
class EmulatedPermissions {
public:
    static void grant(std::string_view permission);
    // Forgets the granted permissions and the recorded checks and requests.
    static void reset();
    static const std::vector<std::string>& checks();
    static const std::vector<std::string>& requests();
};

}  // namespace kelo

#pragma once
// Vibrates the Android device for a number of milliseconds or with an on/off pattern, keeps the
// screen awake while it does, and cancels a running vibration on request.

#include <cstdint>
#include <vector>

#include "platform/android.h"
#include "platform/fsm/action.h"

namespace kelo {

class AndroidVibrateAdvance final : public FsmStateAction {
    KELO_FSM_ACTION(AndroidVibrateAdvance)
public:
    FsmInt milliseconds;               // vibration length; 0 or none selects the pattern
    FsmInt repeat;                     // index at which the pattern loops, -1 for once
    std::vector<FsmInt> setPattern;    // off, on, off, ... in milliseconds, starting with off
    FsmBool cancelVibrator;            // cancel on entry, or on the frame it turns true
    FsmBool disableSleepTimeout;       // keep the screen awake (a sleeping screen stops vibrating)
    FsmBool notAndroid;                // output: true when the device is not an Android device
    FsmEvent notAndroidEvent;          // sent when the device is not an Android device
    FsmEvent vibratorCancelled;        // sent after cancelling

    // Vibrator.vibrate(long). Each call does nothing on a device without a vibrator.
    static void Vibrate(int64_t milliseconds);
    // Vibrator.vibrate(long[], int).
    static void Vibrate(std::vector<int64_t> pattern, int32_t repeat);
    // Vibrator.cancel().
    static void Cancel();
    // Whether the vibrator service was there when last asked.
    static bool hasVibrator();
    // Asks the device for its vibrator service again (every entry does, on Android); false when
    // it has none.
    static bool findVibrator();

    const FsmActionInfo& info() const override;
    void visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) override;
    void reset() override;
    void onEnter() override;
    void onUpdate() override;

    // The handles to Android, acquired on the class's first use and kept for the process; the
    // vibrator is asked for again on each entry, so a missing one is never remembered.
    struct AndroidHandles {
        JavaClass playerClass;
        JavaObject currentActivity;
        JavaObject vibrator;
    };
    static const AndroidHandles& android();

private:
    void cancelAndReport();
};

}  // namespace kelo

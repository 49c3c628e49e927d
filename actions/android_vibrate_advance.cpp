/*
 * Drives the Android vibrator through Java calls made from a state-machine action. Entering the
 * state either cancels at once or looks the vibrator service up again, starts a single or
 * patterned vibration and stays active so that onUpdate can cancel it later. The static calls work
 * on one set of Java handles shared by every instance of the action. findVibrator replaces the
 * vibrator in that set and the other calls just test it for null, so onEnter has to run
 * findVibrator before Vibrate.
 */
#include "actions/android_vibrate_advance.h"

#include "platform/engine_flags.h"
#include "platform/log.h"
#include "platform/screen.h"

namespace kelo {

const FsmActionInfo& AndroidVibrateAdvance::info() const {
    static const FsmActionInfo kInfo{
        "Device",
        "Android - causes the device to vibrate with custom settings. Please read instruction by clicking on the "
        "action url link. If set incorrectly, you may get odd behavior as a result!",
        {
            {.name = "milliseconds", .help = "0 or null = off", .section = "Setup"},
            {.name = "repeat", .help = "-1 means do not repeat", .section = "or Pattern Setup"},
            {.name = "setPattern",
             .help = "Set milliseconds array to create a pattern. Note: Make the first index in pattern 0, followed "
                     "by the rest to start immediately. The first value indicates the number of milliseconds to wait "
                     "before turning the vibrator on."},
            {.name = "cancelVibrator",
             .help = "Cancel the vibration by 're-entering' action with bool set to True. Do *not* do this "
                     "immediately after calling vibrate. It may not have time to even begin vibrating!",
             .section = "Option"},
            {.name = "disableSleepTimeout",
             .help = "The screen will never sleep if set to true as when the screen sleeps the vibration stops"},
            {.name = "notAndroid", .help = "", .section = "Output"},
            {.name = "notAndroidEvent", .help = "The event to send if it has No vibrator"},
            {.name = "vibratorCancelled", .help = "If you cancel"},
        },
    };
    return kInfo;
}

// The names passed here match the names listed in info(), one for one; a parameter added to one
// list needs its entry in the other.
void AndroidVibrateAdvance::visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) {
    visit("milliseconds", &milliseconds);
    visit("repeat", &repeat);
    visit("setPattern", &setPattern);
    visit("cancelVibrator", &cancelVibrator);
    visit("disableSleepTimeout", &disableSleepTimeout);
    visit("notAndroid", &notAndroid);
    visit("notAndroidEvent", &notAndroidEvent);
    visit("vibratorCancelled", &vibratorCancelled);
}

void AndroidVibrateAdvance::reset() {
    // None, like 0, sends onEnter to the pattern branch, so after a reset the action plays
    // setPattern once, because repeat is -1.
    milliseconds = FsmInt::none();
    repeat = -1;
    setPattern.clear();
    cancelVibrator = false;
    disableSleepTimeout = true;
    notAndroid = false;
    notAndroidEvent = FsmEvent();
}

namespace {

JavaObject vibratorService(const JavaObject& activity) {
    return activity.callObject("getSystemService", std::string("vibrator"));
}

// Returns a mutable reference so that findVibrator can replace the vibrator while android() hands
// the same object out as const. The initialiser runs once, on the first call, and goes from the
// player class to its current activity and from there to the service.
AndroidVibrateAdvance::AndroidHandles& handles() {
    static AndroidVibrateAdvance::AndroidHandles h = [] {
        JavaClass player(kJavaPlayerClass);
        JavaObject activity = player.staticObjectField(kJavaCurrentActivityField);
        JavaObject vibrator = vibratorService(activity);
        return AndroidVibrateAdvance::AndroidHandles{player, activity, vibrator};
    }();
    return h;
}

}  // namespace

const AndroidVibrateAdvance::AndroidHandles& AndroidVibrateAdvance::android() { return handles(); }

bool AndroidVibrateAdvance::findVibrator() {
    AndroidHandles& h = handles();
    // Only the vibrator is fetched again; the activity stays the one stored when the handles were
    // first made. A null result is stored too, which turns the later Vibrate and Cancel calls into
    // no-ops.
    h.vibrator = vibratorService(h.currentActivity);
    return !h.vibrator.isNull();
}

bool AndroidVibrateAdvance::hasVibrator() { return !android().vibrator.isNull(); }

void AndroidVibrateAdvance::Vibrate(int64_t ms) {
    if (hasVibrator()) android().vibrator.call("vibrate", ms);
}

void AndroidVibrateAdvance::Vibrate(std::vector<int64_t> pattern, int32_t repeatIndex) {
    // The pattern is taken by value and moved on, so a caller that moves its vector in pays for no
    // copy.
    if (hasVibrator()) android().vibrator.call("vibrate", std::move(pattern), repeatIndex);
}

void AndroidVibrateAdvance::Cancel() {
    if (hasVibrator()) android().vibrator.call("cancel");
}

// Shared by onEnter and onUpdate, so both ways of cancelling stop the vibrator first, then send
// the event, then finish.
void AndroidVibrateAdvance::cancelAndReport() {
    Cancel();
    sendEvent(vibratorCancelled);
    finish();
}

void AndroidVibrateAdvance::onEnter() {
    // A cancelling entry only cancels: starting the configured vibration again right after
    // cancelling it would undo the cancel.
    if (cancelVibrator.value()) {
        cancelAndReport();
        return;
    }
    if (disableSleepTimeout.value()) screen().sleepTimeout = Screen::kNeverSleep;

    // A device without a vibrator is treated as no Android device: the graph is told and moves
    // on instead of waiting on a service that is not there.
    if (engineFlags().android && findVibrator()) {
        notAndroid.setValue(false);
        int ms = milliseconds.value();
        if (!milliseconds.isNone() && ms != 0) {
            Vibrate(int64_t(ms));
        } else {
            // With {0, 200, 100, 300} the motor starts at once, runs 200 ms, rests 100 ms and runs
            // 300 ms. A repeat of 0 then loops from the first entry, while -1 plays the pattern
            // once.
            std::vector<int64_t> pattern;
            pattern.reserve(setPattern.size());
            for (const FsmInt& step : setPattern) pattern.push_back(int64_t(step.value()));
            Vibrate(std::move(pattern), repeat.value());
        }
        return;  // stays active, so that the per-frame hook can cancel
    }
    notAndroid.setValue(true);
    sendEvent(notAndroidEvent);
    finish();
}

void AndroidVibrateAdvance::onUpdate() {
    if (cancelVibrator.value()) cancelAndReport();
}

}  // namespace kelo

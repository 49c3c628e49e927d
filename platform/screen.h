#pragma once
// The device screen: its size in pixels and its sleep timeout. Process-wide.

namespace kelo {

struct Screen {
    // Sleep timeout values besides a number of seconds.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;  // the device's own setting (the default)

    int width = 1920;   // pixels
    int height = 1080;  // pixels
    int sleepTimeout = kSystemSetting;
};

// The one screen of the headless device; tests set its size.
inline Screen& screen() {
    static Screen current;
    return current;
}

}  // namespace kelo

#pragma once
// The demo's replay page: one self-contained HTML file (no network, no outside scripts or
// fonts) with the report, the pictures and a replay of the recorded frames: the skeleton from
// the front and from the orbit camera, with play, pause and a frame slider.
//
// The page opens at the frame named by "#frame=N" (paused) when its address carries one. Once
// its script has set up, the body carries data-replay="ready"; a script error is written into
// data-script-error.

#include <string>
#include <vector>

#include "demo/demo_recording.h"
#include "demo/pictures.h"

namespace kelo::demo {

// At most this many frames go into the page; longer runs are thinned evenly.
inline constexpr int kMaxReplayFrames = 3600;

std::string replayPage(const DemoRecording& recording, const std::string& reportText,
                       const std::vector<Picture>& pictures);

// Standard base64 with padding.
std::string base64(const std::string& bytes);

}  // namespace kelo::demo

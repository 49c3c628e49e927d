#pragma once
// The demo's pictures: the skeleton before and after the DNA changes from the front and the
// side, the jiggle and sway over time, the camera's path from above and the crowd's line-up.
// A picture whose data the run did not record (a scene part that is missing) is left out.

#include <string>
#include <vector>

#include "demo/demo_recording.h"
#include "demo/demo_report.h"

namespace kelo::demo {

struct Picture {
    std::string name;   // file stem: "skeleton_front" → skeleton_front.png and .svg
    std::string title;  // what it shows, as drawn across its top
    std::string png;
    std::string svg;
};

std::vector<Picture> drawPictures(const DemoRecording& recording, const DemoReport& report);

}  // namespace kelo::demo

#pragma once
// What happened in a demo run, and its readable text.

#include <cstdint>
#include <string>
#include <vector>

namespace kelo::demo {

// The avatar's overall measures after a build.
struct BodyMeasures {
    float height = 0;  // metres
    float radius = 0;  // metres
    float mass = 0;    // kilograms
};

struct DnaChange {
    int frame = 0;
    std::string name;
    float from = 0, to = 0;
    BodyMeasures after;
};

// One stored form of the saved avatar.
struct SavedForm {
    std::string form;
    int32_t bytes = 0;    // the size the save component records for it
    bool loaded = false;  // whether it was loaded back
    bool equal = false;   // whether the loaded avatar equals the saved one
};

struct DemoReport {
    uint32_t seed = 0;
    std::string race;
    std::vector<std::string> wardrobe;  // "slot: recipe"
    std::vector<std::string> colors;    // "name #rrggbb"
    BodyMeasures start;
    std::vector<DnaChange> dnaChanges;
    std::vector<std::string> panels;  // what the player pressed on the wardrobe and colour panels
    std::string pageBefore, pageAfter;
    std::vector<std::string> pagesShown;  // every page shown, in order
    int pageChangeFrames = 0;  // frames the change to the last page took
    std::string phoneClock;    // the phone's time and date at the end
    std::vector<SavedForm> saves;
    std::vector<std::string> motion;  // jiggle, sway and camera summaries
    std::vector<std::string> crowd;   // one line per member
    int frames = 0;
    float fps = 60;
    double seconds = 0;  // wall-clock time the frames took
};

// The report as text for a terminal: short sections of aligned lines.
std::string formatReport(const DemoReport& report);

}  // namespace kelo::demo

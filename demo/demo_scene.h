#pragma once
// The customisation scene of the game, run headless: a random avatar dressed from the built-in
// wardrobe walks and jumps on the player's stick, its soft parts jiggling and its hair swaying,
// and is reshaped by a scripted player while the orbit camera is dragged and pinched, the
// minimap follows, the HUD changes page and the phone shows the time; a crowd stands beside it;
// it is saved and loaded through every stored form.
//
// The script is laid out over the run as shares of its length, so a short run shows every
// step too. Frames are stepped one by one; the scene records what the pictures and the replay
// page show into storage sized for the whole run before the first frame, so a frame without a
// scripted step allocates nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo_recording.h"
#include "demo/demo_report.h"

namespace kelo {

class Slider;
class World;

namespace demo {

struct DemoSettings {
    int frames = 600;   // frames to run, 1 to kMaxFrames
    uint32_t seed = 7;  // seeds the random avatar (7 gives a woman with long hair)
    float fps = 60;     // frames per second of the run, kMinFps to kMaxFps

    static constexpr int kMaxFrames = 36000;  // ten minutes at 60 frames a second
    static constexpr float kMinFps = 1;
    static constexpr float kMaxFps = 240;
};

class DemoScene {
public:
    // Builds the scene: the built-in assets, the asset context, the player and the HUD, and
    // runs the first frame (the avatar's first build). Throws std::invalid_argument for
    // settings outside their ranges.
    explicit DemoScene(const DemoSettings& settings);
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    // Runs the scripted steps due at the next frame, steps the world one frame and records it.
    // Does nothing once every frame has run.
    void step();
    // Steps until every frame has run.
    void run();
    int framesRun() const { return framesRun_; }
    bool finished() const { return framesRun_ >= settings_.frames; }

    const DemoSettings& settings() const { return settings_; }
    const DemoRecording& recording() const { return recording_; }
    const DemoReport& report() const { return report_; }
    World& world();

private:
    struct Scene;
    // Set-up, in this order.
    void buildHud();
    void buildPlayer();
    void buildCustomisationPanels();
    void buildCameras();
    void dressPlayer();
    void describePlayer();
    void addSecondaryMotion();
    void buildCrowd();
    void prepareRecording();
    void writeScript();
    // Every frame.
    void runScriptFor(int frame);
    void applyGestures(int frame);
    void keepSwayChain();
    void record();
    void summarise();
    // The scripted player's hands on the HUD.
    Slider* dnaSlider(size_t step);
    void pressWardrobe(const std::string& slot);
    void pressColor(const std::string& color, int swatch);

    DemoSettings settings_;
    std::unique_ptr<Scene> scene_;
    DemoRecording recording_;
    DemoReport report_;
    int framesRun_ = 0;
    size_t nextScriptStep_ = 0;
};

}  // namespace demo
}  // namespace kelo

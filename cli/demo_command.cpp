// kelo demo: the game's customisation scene run headless, with its report, pictures and replay
// page.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "cli/output_folder.h"
#include "demo/demo_scene.h"
#include "demo/pictures.h"
#include "demo/replay_page.h"

namespace kelo::cli {

namespace {

// Without `out` no folder is made and no pictures are drawn; the run only prints its report.
struct DemoOptions {
    demo::DemoSettings settings;
    std::optional<std::string> out;
};

using Clock = std::chrono::steady_clock;

// Shows "frame N of M" on a terminal once a run has taken a second, at most ten times a second.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    void show(int frame, int frames) {
        if (!terminal_) return;
        const auto now = Clock::now();
        // Both conditions must hold: a frame at 0.5 s prints nothing, and after a line at 1.02 s a
        // frame at 1.05 s is passed over while one at 1.13 s is shown.
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        shown_ = true;
        // The carriage return goes back to the start of the line, so each count overwrites the
        // last. The flush is needed because no line feed follows.
        err_ << "\rkelo demo: frame " << frame << " of " << frames << std::flush;
    }
    // Erases the line, also when a step throws, so that the report or error message starts on an
    // empty line. Nothing is sent if no progress was shown.
    ~ProgressLine() {
        if (shown_) err_ << "\r\033[K" << std::flush;
    }

private:
    std::ostream& err_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

void runDemo(const DemoOptions& o, Io& io) {
    // The range check lets NaN through: it fails every comparison.
    const float fps = o.settings.fps;
    if (!(fps >= demo::DemoSettings::kMinFps && fps <= demo::DemoSettings::kMaxFps))
        throw UsageError("--fps: " + std::to_string(fps) + " is not a number of frames per second from " +
                         std::to_string(int(demo::DemoSettings::kMinFps)) + " to " +
                         std::to_string(int(demo::DemoSettings::kMaxFps)));
    // The folder is checked and its temporary twin made before the run, so a bad --out fails
    // at once.
    std::optional<OutputFolder> folder;
    // If anything below throws before commit, the folder's destructor removes the temporary files.
    if (o.out) folder.emplace(*o.out);

    demo::DemoScene scene(o.settings);
    const auto start = Clock::now();
    {
        // The terminal test asks about descriptor 2, which says nothing about another stream
        // passed as err, so the stream must be std::cerr itself. The enclosing block ends the
        // progress line before any report is printed.
        ProgressLine progress(io.err, &io.err == &std::cerr && ::isatty(STDERR_FILENO));
        while (!scene.finished()) {
            scene.step();
            progress.show(scene.framesRun(), o.settings.frames);
        }
    }
    demo::DemoReport report = scene.report();
    // Taken before the pictures are drawn, so the time covers the simulation and not the PNG and
    // SVG work.
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string text = demo::formatReport(report);

    if (folder) {
        const std::vector<demo::Picture> pictures = demo::drawPictures(scene.recording(), report);
        for (const demo::Picture& p : pictures) {
            folder->write(p.name + ".png", p.png);
            folder->write(p.name + ".svg", p.svg);
        }
        folder->write("report.txt", text);
        folder->write("index.html", demo::replayPage(scene.recording(), text, pictures));
        // Commit comes before the first byte on standard output: if the files cannot be put in
        // place, no report claims success.
        folder->commit();
    }
    io.out << text;
    if (folder) io.out << "\nPictures and the replay page: " << (folder->target() / "index.html").string() << "\n";
}

void addDemoCommands(CLI::App& app, Io& io) {
    auto options = std::make_shared<DemoOptions>();
    // The reference stays valid during parsing because the callback below shares ownership of the
    // options.
    demo::DemoSettings& s = options->settings;
    CLI::App* demo = app.add_subcommand("demo", "Run the game's customisation scene headless and report what happened");
    demo->add_option("--frames", s.frames, "Frames to run")
        ->capture_default_str()
        ->check(CLI::Range(1, demo::DemoSettings::kMaxFrames));
    demo->add_option("--seed", s.seed, "Seed of the random avatar")->capture_default_str();
    demo->add_option("--fps", s.fps, "Frames per second")
        ->capture_default_str()
        ->check(CLI::Range(demo::DemoSettings::kMinFps, demo::DemoSettings::kMaxFps));
    demo->add_option("--out", options->out, "Write the pictures (PNG and SVG) and index.html, a replay page, here");
    demo->callback([options, &io] { runDemo(*options, io); });
}

// Registers the group before main runs.
const bool registered = registerCommandGroup("demo", addDemoCommands);

}  // namespace

}  // namespace kelo::cli

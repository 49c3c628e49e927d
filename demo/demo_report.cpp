/*
 * Turns a DemoReport into the text a terminal shows. formatReport walks the report section by
 * section and appends each line through one helper, reading the report without changing it.
 * Sections about panels, motion and crowd disappear when they have nothing to say, while body
 * shape and saves print a line that says so.
 */
#include "demo/demo_report.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace kelo::demo {

namespace {

// The format attribute lets the compiler check every report line's arguments against its format.
[[gnu::format(printf, 2, 3)]] void line(std::string& out, const char* format, ...) {
    // A line holds at most 511 characters; vsnprintf cuts the rest and still ends the text with a
    // zero.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
    out += '\n';
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    // An empty list prints as "none", which keeps its label from standing alone.
    return out.empty() ? "none" : out;
}

std::string measuresText(const BodyMeasures& m) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "height %.3f m, radius %.3f m, mass %.1f kg", m.height, m.radius, m.mass);
    return buffer;
}

}  // namespace

std::string formatReport(const DemoReport& r) {
    std::string out;
    line(out, "kelo demo: the customisation scene, seed %u", unsigned(r.seed));
    out += '\n';
    line(out, "Avatar");
    line(out, "  race      %s", r.race.c_str());
    line(out, "  wardrobe  %s", joined(r.wardrobe, ", ").c_str());
    line(out, "  colours   %s", joined(r.colors, ", ").c_str());
    line(out, "  body      %s", measuresText(r.start).c_str());

    out += '\n';
    line(out, "Body shape (DNA changes)");
    if (r.dnaChanges.empty()) line(out, "  none in this run");
    for (const DnaChange& c : r.dnaChanges)
        line(out, "  frame %4d  %-12s %.2f -> %.2f   %s", c.frame, c.name.c_str(), c.from, c.to,
             measuresText(c.after).c_str());

    if (!r.panels.empty()) {
        out += '\n';
        line(out, "Wardrobe and colour panels");
        for (const std::string& p : r.panels) line(out, "  %s", p.c_str());
    }

    out += '\n';
    line(out, "HUD");
    // Falls back to the final page when no page was logged. Body, Wardrobe and Phone come out as
    // "Body -> Wardrobe -> Phone".
    const std::string pages = joined(r.pagesShown.empty() ? std::vector<std::string>{r.pageAfter} : r.pagesShown, " -> ");
    // Zero frames means the last page change was never seen to finish, so no duration is printed.
    if (r.pageChangeFrames > 0)
        line(out, "  pages     %s, the last change in %d frames", pages.c_str(), r.pageChangeFrames);
    else
        line(out, "  pages     %s (the last change had not finished)", pages.c_str());
    line(out, "  phone     %s", r.phoneClock.empty() ? "(not shown)" : r.phoneClock.c_str());

    out += '\n';
    line(out, "Save and load (sizes as the save component records them)");
    for (const SavedForm& f : r.saves)
        line(out, "  %-16s %6d bytes   %s", f.form.c_str(), int(f.bytes),
             !f.loaded ? "not loaded" : f.equal ? "loaded avatar equals the saved one" : "loaded avatar DIFFERS");
    if (r.saves.empty()) line(out, "  no save in this run");

    if (!r.motion.empty()) {
        out += '\n';
        line(out, "Motion");
        for (const std::string& m : r.motion) line(out, "  %s", m.c_str());
    }
    if (!r.crowd.empty()) {
        out += '\n';
        line(out, "Crowd");
        for (const std::string& c : r.crowd) line(out, "  %s", c.c_str());
    }

    out += '\n';
    // Guards the division when no frame ran. 600 frames in 1.2 s give 2.000 ms a frame, and at 60
    // per second they cover 10.0 s of game time.
    const double perFrame = r.frames > 0 ? 1000.0 * r.seconds / r.frames : 0.0;
    line(out, "Frames    %d at %g per second (%.1f s of game time) in %.3f s, %.3f ms a frame", r.frames,
         double(r.fps), r.frames / double(r.fps), r.seconds, perFrame);
    return out;
}

}  // namespace kelo::demo

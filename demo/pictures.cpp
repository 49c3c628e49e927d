/*
 * Turns a recorded run into pictures, each kept as both PNG and SVG. drawPictures() picks the
 * pictures the recording has data for; each builder works out its ranges, opens a chart inside the
 * drawing callback given to render(), and paints axes, data and legend in that order. Skeletons
 * and paths pass through a View, which flattens metres in space to two page axes, while time plots
 * turn frame numbers into seconds. The recording and the report are only read.
 */
#include "demo/pictures.h"

#include <cmath>
#include <cstdio>

#include "demo/plot.h"

namespace kelo::demo {

namespace {

constexpr Rgb kBefore{0.55, 0.55, 0.6};
constexpr Rgb kAfter{0.12, 0.42, 0.75};

// The pattern may hold one or two floating-point conversions; printf ignores a surplus argument,
// so b can be left out. Text beyond 127 bytes is cut off.
std::string format(const char* pattern, double a, double b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// How a view puts a point on the page: the page's x and y for a point in metres.
struct View {
    // The point (1, 2, 3) lands at (1, 2) from the front, (3, 2) from the side and (1, 3) from the
    // top.
    enum Kind { Front, Side, Top } kind;
    double x(Vector3 p) const { return kind == Side ? p.z : p.x; }
    double y(Vector3 p) const { return kind == Top ? p.z : p.y; }
};

// A skeleton's bones as lines, its joints as dots and its head as a circle.
void drawSkeleton(Chart& chart, View view, const SkeletonPose& pose, Rgb color, bool dashed, double width = 2.5) {
    const SkeletonLayout& layout = pose.layout;
    for (int i = 0; i < layout.size(); ++i) {
        const Vector3 p = pose.positions[size_t(i)];
        // A negative parent marks a root, which gets a dot but no line.
        if (const int parent = layout.parents[size_t(i)]; parent >= 0) {
            const Vector3 q = pose.positions[size_t(parent)];
            chart.segment(view.x(q), view.y(q), view.x(p), view.y(p), color, width, dashed);
        }
        // For solid skeletons the dot grows with the line, so a wide outline drawn underneath
        // still shows around the joints of a narrower one on top.
        chart.dot(view.x(p), view.y(p), dashed ? 2.5 : 0.5 + width, color);
    }
    if (layout.head >= 0) {
        // The centre sits one radius above the head joint, so the circle rests on the joint
        // instead of surrounding it.
        const Vector3 head = pose.positions[size_t(layout.head)] + Vector3{0, pose.headRadius, 0};
        chart.circle(view.x(head), view.y(head), pose.headRadius, color, width, dashed);
    }
}

// Finds the span of all the poses along one page axis, with room for the head circles, so that
// poses drawn together share one scale.
Range rangeOf(const std::vector<const SkeletonPose*>& poses, bool horizontal, View view) {
    // Starts inside out so that the first point sets both ends; if it is still inside out after
    // the loop, there were no points.
    Range r{1e9, -1e9};
    for (const SkeletonPose* pose : poses)
        for (const Vector3& p : pose->positions) {
            const double v = horizontal ? view.x(p) : view.y(p);
            r.include(v - pose->headRadius);
            // The head circle reaches two radii above its joint, so upwards 2.2 are allowed. A
            // head joint at 1.55 m with radius 0.1 tops out at 1.75 and the range goes to 1.77.
            // The allowance is given to each joint, which spares looking up the head.
            r.include(v + pose->headRadius * (horizontal ? 1 : 2.2));
        }
    if (r.lo > r.hi) r = {0, 1};
    // The fixed 5 cm keeps the range from collapsing when the points share one value. The fallback
    // 0 to 1 becomes -0.13 to 1.13.
    const double margin = 0.08 * r.span() + 0.05;
    return {r.lo - margin, r.hi + margin};
}

// Joins the changes into one subtitle line, such as "height 0.50→0.70, belly 0.40→0.90"; with no
// changes it is empty.
std::string dnaSummary(const DemoReport& report) {
    std::string out;
    for (const DnaChange& c : report.dnaChanges) {
        if (!out.empty()) out += ", ";
        out += c.name + format(" %.2f", c.from) + format("\u2192%.2f", c.to);
    }
    return out;
}

Picture skeletonPicture(const DemoRecording& rec, const DemoReport& report, View::Kind kind) {
    const bool front = kind == View::Front;
    Picture picture;
    picture.name = front ? "skeleton_front" : "skeleton_side";
    picture.title = std::string("The player's skeleton from the ") + (front ? "front" : "side") +
                    ", before and after the DNA changes";
    const View view{kind};
    const double before = report.start.height;
    // Each change records the measurements after it, so the last one holds the final height.
    // Without changes both legend entries show the same height.
    const double after = report.dnaChanges.empty() ? before : report.dnaChanges.back().after.height;
    RenderedPicture r = render(900, 900, [&](cairo_t* cr) {
        drawTitle(cr, 900, picture.title, dnaSummary(report));
        const std::vector<const SkeletonPose*> poses{&rec.beforeDna, &rec.afterDna};
        Chart chart(cr, {20, 70, 860, 810}, rangeOf(poses, true, view), rangeOf(poses, false, view), true);
        // Someone facing the avatar sees its left side on the right, so x is flipped. The side
        // view runs along z and needs no flip.
        if (front) chart.mirrorX();
        chart.axes(front ? "x (m), seen from the front: the avatar's left is on the right"
                         : "z (m), the avatar faces right",
                   "height above the ground (m)");
        // The earlier pose goes first, so the solid later one lies on top where they overlap.
        drawSkeleton(chart, view, rec.beforeDna, kBefore, true);
        drawSkeleton(chart, view, rec.afterDna, kAfter, false);
        chart.legend({{format("before the DNA changes: height %.3f m", before), kBefore, true},
                      {format("after the DNA changes: height %.3f m", after), kAfter}},
                     true);
    });
    picture.png = std::move(r.png);
    picture.svg = std::move(r.svg);
    return picture;
}

// One chart of quantities over the frames [from, to], with the script's steps marked.
void drawTimeChart(cairo_t* cr, Rect area, const DemoRecording& rec, int from, int to,
                   const std::vector<TimeSeries>& series, const std::string& yTitle, double scale) {
    const double fps = double(rec.fps);
    // Starting at zero keeps the rest position on the axis even when no sample comes near it.
    Range y{0, 0};
    for (const TimeSeries& s : series)
        for (int f = from; f <= to && f < int(s.values.size()); ++f) y.include(double(s.values[size_t(f)]) * scale);
    // A tenth of headroom above the highest sample: a peak of 40 mm gives an axis up to 44.
    y.hi += 0.1 * y.span();
    // The last frame is inclusive and lasts 1 / fps, hence the + 1: frames 0 to 599 at 60 frames a
    // second span 0 to 10 s.
    Chart chart(cr, area, {from / fps, (to + 1) / fps}, y);
    chart.axes("time (s)", yTitle);
    bool loadsMarked = false;
    for (const ScriptMark& m : rec.marks) {
        // The loads follow each other closely: one mark stands for them all.
        const bool load = m.label.starts_with("load ");
        if (load && loadsMarked) continue;
        loadsMarked = loadsMarked || load;
        // Steps outside the stretch shown are left out, which matters for the close-up.
        if (m.frame >= from && m.frame <= to) chart.markX(m.frame / fps, load ? "load every form" : m.label);
    }
    std::vector<LegendEntry> legend;
    for (size_t i = 0; i < series.size(); ++i) {
        std::vector<double> xs, ys;
        for (int f = from; f <= to && f < int(series[i].values.size()); ++f) {
            xs.push_back(f / fps);
            // Must use the same scale as the range above, or the lines would leave the chart. The
            // callers pass 1000 to turn metres into millimetres.
            ys.push_back(double(series[i].values[size_t(f)]) * scale);
        }
        // Left and right sides move alike: the right side's line is dashed so both show.
        const bool dashed = series[i].name.starts_with("right");
        // The colour follows the series' index, so a part keeps its colour in the whole-run chart
        // and the close-up.
        chart.polyline(xs, ys, paletteColor(i), 1.8, dashed);
        legend.push_back({series[i].name, paletteColor(i), dashed});
    }
    chart.legend(legend);
}

// Quantities over the run, and below, close up, the stretch of walking and jumping.
Picture timePlot(const DemoRecording& rec, std::string name, std::string title, std::string subtitle,
                 const std::vector<TimeSeries>& series, const std::string& yTitle, double scale) {
    Picture picture{std::move(name), std::move(title), {}, {}};
    // The close-up needs a stretch of more than one frame that ends on a recorded frame. Otherwise
    // the page is shortened to 560, enough for the first chart, which ends at 540.
    const bool closeUp = rec.movingTo > rec.movingFrom && rec.movingTo < rec.frames;
    const int height = closeUp ? 1000 : 560;
    RenderedPicture r = render(1200, height, [&](cairo_t* cr) {
        drawTitle(cr, 1200, picture.title, subtitle);
        drawTimeChart(cr, {20, 70, 1160, 470}, rec, 0, rec.frames - 1, series, yTitle, scale);
        if (closeUp) {
            // Colour and font are set afresh because this heading is drawn directly with cairo, in
            // the gap between the two charts, and does not rely on what the first one left set.
            cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, 15);
            cairo_move_to(cr, 90, 570);
            cairo_show_text(cr, "Close up: walking, turning, stopping and jumping, with no rebuild in between");
            drawTimeChart(cr, {20, 585, 1160, 400}, rec, rec.movingFrom, rec.movingTo, series, yTitle, scale);
        }
    });
    picture.png = std::move(r.png);
    picture.svg = std::move(r.svg);
    return picture;
}

Picture cameraPathPicture(const DemoRecording& rec) {
    Picture picture{"camera_path", "The camera's path seen from above", {}, {}};
    const View top{View::Top};
    Range x{1e9, -1e9}, z{1e9, -1e9};
    auto include = [&](const std::vector<Vector3>& path) {
        // Stops at the recorded frames as well as at the storage's end, so entries not yet filled
        // cannot stretch the ranges.
        for (int f = 0; f < rec.frames && f < int(path.size()); ++f) {
            x.include(top.x(path[size_t(f)]));
            z.include(top.y(path[size_t(f)]));
        }
    };
    include(rec.cameraPositions);
    include(rec.playerPositions);
    include(rec.minimapPositions);
    // Half a metre on each side also gives a path that never moves a range 1 m wide.
    x = {x.lo - 0.5, x.hi + 0.5};
    z = {z.lo - 0.5, z.hi + 0.5};
    RenderedPicture r = render(1000, 900, [&](cairo_t* cr) {
        drawTitle(cr, 1000, picture.title, "the orbit camera and the minimap camera follow the walking player");
        Chart chart(cr, {20, 70, 960, 810}, x, z, true);
        chart.axes("x (m)", "z (m)");
        std::vector<LegendEntry> legend;
        auto path = [&](const std::vector<Vector3>& points, Rgb color, const std::string& label, bool dashed = false,
                        double width = 2) {
            // Leaves early because front() and back() below need at least one point.
            if (points.empty() || rec.frames == 0) return;
            std::vector<double> xs, ys;
            for (int f = 0; f < rec.frames && f < int(points.size()); ++f) {
                xs.push_back(top.x(points[size_t(f)]));
                ys.push_back(top.y(points[size_t(f)]));
            }
            chart.polyline(xs, ys, color, width, dashed);
            chart.dot(xs.front(), ys.front(), 5, color);
            // The offset is in the chart's own units, so the word sits 12 cm further along z than
            // the dot.
            chart.label(xs.front(), ys.front() + 0.12, "start", color, 11);
            chart.circle(xs.back(), ys.back(), 0.06, color, 2);
            legend.push_back({label, color, dashed});
        };
        // The minimap hangs straight above the player: its wide dashes run along the player's path.
        path(rec.minimapPositions, paletteColor(1), "minimap camera, 30 m above the player", true, 5);
        // Drawn after the minimap's path, so the narrower line stays visible on top of the wide
        // dashes.
        path(rec.playerPositions, paletteColor(2), "player");
        path(rec.cameraPositions, paletteColor(0), "orbit camera");
        legend.push_back({"start (dot) and end (ring) of each path", kInk, false, true});
        chart.legend(legend, true);
    });
    picture.png = std::move(r.png);
    picture.svg = std::move(r.svg);
    return picture;
}

Picture lineUpPicture(const DemoRecording& rec) {
    Picture picture{"crowd_lineup", "The crowd in a line-up, each skeleton in its skin colour", {}, {}};
    const View front{View::Front};
    std::vector<const SkeletonPose*> poses;
    // The loop variable must stay a reference: the pointers have to lead into rec.crowd, not to a
    // copy that ends with each turn.
    for (const SkeletonPose& p : rec.crowd) poses.push_back(&p);
    RenderedPicture r = render(1400, 700, [&](cairo_t* cr) {
        drawTitle(cr, 1400, picture.title, "seen from the front; each label names the member's race");
        Range x = rangeOf(poses, true, front), y = rangeOf(poses, false, front);
        Chart chart(cr, {20, 70, 1360, 610}, x, y, true);
        // Flipped as in the front view of the player, so members with larger x stand further left
        // on the page.
        chart.mirrorX();
        chart.axes("x (m), seen from the front", "height above the ground (m)");
        for (const SkeletonPose& p : rec.crowd) {
            // A dark outline keeps pale skin visible on the white page.
            drawSkeleton(chart, front, p, {0.25, 0.25, 0.28}, false, 5.5);
            drawSkeleton(chart, front, p, rgb(p.color), false, 3);
            // The first joint stands in for the member's place; just its x is used, and the label
            // goes 15 cm below the ground line. A pose without joints is labelled at x = 0.
            const Vector3 feet = p.positions.empty() ? Vector3{} : p.positions.front();
            chart.label(feet.x, -0.15, p.label, kInk, 11);
        }
    });
    picture.png = std::move(r.png);
    picture.svg = std::move(r.svg);
    return picture;
}

// A series that has a name but no samples does not count, so a list of empty series gives no plot.
bool hasData(const std::vector<TimeSeries>& series) {
    for (const TimeSeries& s : series)
        if (!s.values.empty()) return true;
    return false;
}

}  // namespace

// The pictures come in a fixed order, and one without data is left out rather than drawn empty, so
// callers should go by name, not by index.
std::vector<Picture> drawPictures(const DemoRecording& rec, const DemoReport& report) {
    std::vector<Picture> pictures;
    // Both poses are needed, since the two pictures compare them.
    if (!rec.beforeDna.positions.empty() && !rec.afterDna.positions.empty()) {
        pictures.push_back(skeletonPicture(rec, report, View::Front));
        pictures.push_back(skeletonPicture(rec, report, View::Side));
    }
    if (hasData(rec.jiggle))
        pictures.push_back(timePlot(rec, "jiggle_displacement", "Jiggle of the breast, butt and belly bones",
                                    "how far each jiggle point swings from where it hangs at rest; every rebuild "
                                    "(a slider, a load) starts it afresh",
                                    rec.jiggle, "displacement (mm)", 1000));
    if (hasData(rec.sway))
        pictures.push_back(timePlot(rec, "sway_distance", "The hair's sway bones, distance from rest",
                                    "each sway bone's distance from where it would hang at rest", rec.sway,
                                    "distance from rest (mm)", 1000));
    if (rec.frames > 0) pictures.push_back(cameraPathPicture(rec));
    if (!rec.crowd.empty()) pictures.push_back(lineUpPicture(rec));
    return pictures;
}

}  // namespace kelo::demo

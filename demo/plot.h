#pragma once
// Small plotting helpers on cairo for the demo's pictures: a chart panel that maps data to
// pixels, with axes, tick labels, units, a legend and marks, and the rendering of one drawing
// as PNG and SVG bytes.

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace kelo::demo {

struct Range {
    double lo = 0, hi = 1;
    // The range widened to hold v.
    void include(double v);
    double span() const { return hi - lo; }
};

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// A colour of the pictures' palette, 0 to 1.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
inline constexpr Rgb kInk{0.13, 0.13, 0.16};
inline constexpr Rgb kGrid{0.88, 0.88, 0.9};
inline constexpr Rgb kPalette[] = {{0.12, 0.42, 0.75}, {0.85, 0.33, 0.1},  {0.2, 0.63, 0.24},
                                   {0.58, 0.3, 0.7},   {0.9, 0.62, 0.05},  {0.1, 0.65, 0.7},
                                   {0.75, 0.2, 0.45},  {0.45, 0.45, 0.45}};
inline Rgb paletteColor(size_t i) { return kPalette[i % std::size(kPalette)]; }
inline Rgb rgb(Color c) { return {c.r, c.g, c.b}; }

struct LegendEntry {
    std::string label;
    Rgb color;
    bool dashed = false;
    bool dot = false;  // a dot instead of a line sample
};

// One chart in a rectangle of the picture. With equal scale, one metre is as long on both axes
// (the ranges grow to fill the rectangle).
class Chart {
public:
    Chart(cairo_t* cr, Rect area, Range x, Range y, bool equalScale = false);

    // Grid, axes with tick labels at round numbers, and the axis titles (with their units).
    void axes(const std::string& xTitle, const std::string& yTitle);
    // Shows x growing to the left (a view from the front).
    void mirrorX() { mirrorX_ = true; }

    double px(double x) const;
    double py(double y) const;

    void polyline(const std::vector<double>& xs, const std::vector<double>& ys, Rgb color, double width = 1.6,
                  bool dashed = false);
    void segment(double x0, double y0, double x1, double y1, Rgb color, double width = 2, bool dashed = false);
    void dot(double x, double y, double radius, Rgb color);
    void circle(double x, double y, double dataRadius, Rgb color, double width = 2, bool dashed = false);
    // A thin vertical line at x with a label at its top.
    void markX(double x, const std::string& label);
    void label(double x, double y, const std::string& text, Rgb color, double size = 12, bool centred = true);
    // A framed legend in the top-right (or, with left, top-left) corner of the chart.
    void legend(const std::vector<LegendEntry>& entries, bool left = false);

    const Rect& plotArea() const { return plot_; }

private:
    cairo_t* cr_;
    Rect plot_;
    Range x_, y_;
    bool mirrorX_ = false;
};

// The picture's title across its top, with a smaller line below it.
void drawTitle(cairo_t* cr, double width, const std::string& title, const std::string& subtitle);

// A drawing rendered both ways.
struct RenderedPicture {
    std::string png;
    std::string svg;
};
RenderedPicture render(int width, int height, const std::function<void(cairo_t*)>& draw);

// Round tick values across the range, about `count` of them.
std::vector<double> niceTicks(Range range, int count);

}  // namespace kelo::demo

/*
 * Turns data values into positions on a cairo surface and runs one drawing routine twice to get
 * PNG and SVG bytes. A Chart settles its plot rectangle and ranges in its constructor; its axes,
 * lines, dots, circles and labels then share the px and py mapping. Mirroring changes that mapping
 * for later calls only, so it has to be set before anything is drawn. The text helpers work on
 * cairo's current state, so a font must be chosen before text is measured or placed.
 */
#include "demo/plot.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// Cairo's text goes through fontconfig, which keeps its font caches for the life of the process
// and never frees them; the leak checker is told so rather than every run reporting them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace kelo::demo {

namespace {

constexpr const char* kFont = "DejaVu Sans";

void setColor(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// A dash count of 0 tells cairo to draw solid lines again, whatever the pattern holds.
void setDash(cairo_t* cr, bool dashed) {
    static const double pattern[] = {6, 4};
    cairo_set_dash(cr, pattern, dashed ? 2 : 0, 0);
}

void font(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Measures with the font currently set on cr and returns the advance, not the inked width, so
// trailing spaces count.
double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
}

// Text with its left end (align 0), centre (0.5) or right end (1) at x, its baseline at y.
void text(cairo_t* cr, double x, double y, const std::string& t, double align = 0) {
    // For a text 40 wide, align 0.5 starts it 20 left of x and align 1 starts it 40 left.
    cairo_move_to(cr, x - align * textWidth(cr, t), y);
    cairo_show_text(cr, t.c_str());
}

std::string tickText(double v, double step) {
    char buffer[32];
    // The decimals come from the step's power of ten: 0.2 gives 1 and 0.05 gives 2. Taking off
    // 1e-9 keeps a step of 0.01 at 2 when the logarithm comes out a hair above 2.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    // Repeated adding can leave a tick at something like -3e-17, which would print as a negative
    // zero.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(v) < step * 1e-6 ? 0.0 : v);
    return buffer;
}

// Cairo's write callback for both formats: closure is the output string, and each call adds its
// chunk at the end.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Only widens. A default Range already spans 0 to 1, so including 0.3 changes nothing and
// including 5 gives 0 to 5. A NaN fails both comparisons and is ignored.
void Range::include(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
}

// The step is the first of 1, 2, 2.5, 5 or 10 times a power of ten that is at least span / count.
// For 0 to 7 with count 5, the raw step 1.4 becomes 2 and the ticks are 0, 2, 4 and 6.
std::vector<double> niceTicks(Range range, int count) {
    std::vector<double> ticks;
    const double span = range.span();
    // Written as a negation so that NaN is caught along with empty and reversed ranges, before the
    // logarithm.
    if (!(span > 0) || !std::isfinite(span)) return {range.lo};
    // A small plot can ask for 0 ticks, which would divide by zero here.
    const double raw = span / std::max(count, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    // Starts at the first multiple of the step inside the range. The slack saves ticks at the ends
    // from rounding: 0.1 added three times lands just above 0.3 but still counts.
    for (double v = std::ceil(range.lo / step - 1e-9) * step; v <= range.hi + step * 1e-9; v += step) ticks.push_back(v);
    return ticks;
}

// The margins take 86 across (70 left, 16 right) and 62 down (12 above, 50 below), so the area
// must be larger than that. The context is borrowed and must outlive the chart.
Chart::Chart(cairo_t* cr, Rect area, Range x, Range y, bool equalScale) : cr_(cr), x_(x), y_(y) {
    // Room for the tick labels and axis titles on the left and below.
    plot_ = {area.x + 70, area.y + 12, area.w - 86, area.h - 62};
    // px and py divide by the span, so a range without one gets a unit around its low end: 3 to 3
    // becomes 2.5 to 3.5.
    if (!(x_.span() > 0)) x_ = {x_.lo - 0.5, x_.lo + 0.5};
    if (!(y_.span() > 0)) y_ = {y_.lo - 0.5, y_.lo + 0.5};
    if (equalScale) {
        // The tighter axis sets the scale and the other range grows evenly on both sides. In a 400
        // by 200 plot with spans 4 and 1, the scale is 100 and y gains 0.5 at each end.
        const double scale = std::min(plot_.w / x_.span(), plot_.h / y_.span());
        const double growX = (plot_.w / scale - x_.span()) / 2, growY = (plot_.h / scale - y_.span()) / 2;
        x_ = {x_.lo - growX, x_.hi + growX};
        y_ = {y_.lo - growY, y_.hi + growY};
    }
}

// Nothing is clamped: a value outside the range lands outside the plot, and callers that care must
// clip or test first.
double Chart::px(double x) const {
    const double t = (x - x_.lo) / x_.span();
    return plot_.x + (mirrorX_ ? 1 - t : t) * plot_.w;
}

// Cairo's y grows downwards, so the low end of the range sits at the bottom edge.
double Chart::py(double y) const { return plot_.y + plot_.h - (y - y_.lo) / y_.span() * plot_.h; }

void Chart::axes(const std::string& xTitle, const std::string& yTitle) {
    cairo_t* cr = cr_;
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    font(cr, 12);
    const std::vector<double> xt = niceTicks(x_, int(plot_.w / 90)), yt = niceTicks(y_, int(plot_.h / 60));
    // Recovers the step for tickText from the first two ticks; a lone tick falls back to 1 and is
    // written without decimals.
    const double xStep = xt.size() > 1 ? xt[1] - xt[0] : 1, yStep = yt.size() > 1 ? yt[1] - yt[0] : 1;
    for (double v : xt) {
        setColor(cr, kGrid);
        cairo_move_to(cr, std::round(px(v)) + 0.5, plot_.y);
        cairo_line_to(cr, std::round(px(v)) + 0.5, plot_.y + plot_.h);
        cairo_stroke(cr);
        setColor(cr, kInk);
        text(cr, px(v), plot_.y + plot_.h + 18, tickText(v, xStep), 0.5);
    }
    for (double v : yt) {
        setColor(cr, kGrid);
        cairo_move_to(cr, plot_.x, std::round(py(v)) + 0.5);
        cairo_line_to(cr, plot_.x + plot_.w, std::round(py(v)) + 0.5);
        cairo_stroke(cr);
        setColor(cr, kInk);
        text(cr, plot_.x - 8, py(v) + 4, tickText(v, yStep), 1);
    }
    setColor(cr, kInk);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, plot_.x, plot_.y, plot_.w, plot_.h);
    cairo_stroke(cr);
    font(cr, 13);
    text(cr, plot_.x + plot_.w / 2, plot_.y + plot_.h + 40, xTitle, 0.5);
    cairo_save(cr);
    // Moves the origin to the title's centre first, so that the quarter turn pivots there and the
    // text reads upwards.
    cairo_translate(cr, plot_.x - 52, plot_.y + plot_.h / 2);
    cairo_rotate(cr, -kPi / 2);
    text(cr, 0, 0, yTitle, 0.5);
    cairo_restore(cr);
    cairo_restore(cr);
}

void Chart::polyline(const std::vector<double>& xs, const std::vector<double>& ys, Rgb color, double width,
                     bool dashed) {
    // Surplus values in the longer list are ignored. A single point draws nothing, as it gives no
    // line to stroke.
    const size_t n = std::min(xs.size(), ys.size());
    if (n == 0) return;
    cairo_save(cr_);
    // The clip cuts lines at the frame instead of dropping points outside it, and lasts until the
    // restore.
    cairo_rectangle(cr_, plot_.x, plot_.y, plot_.w, plot_.h);
    cairo_clip(cr_);
    setColor(cr_, color);
    setDash(cr_, dashed);
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr_, px(xs[0]), py(ys[0]));
    for (size_t i = 1; i < n; ++i) cairo_line_to(cr_, px(xs[i]), py(ys[i]));
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Chart::segment(double x0, double y0, double x1, double y1, Rgb color, double width, bool dashed) {
    polyline({x0, x1}, {y0, y1}, color, width, dashed);
}

void Chart::dot(double x, double y, double radius, Rgb color) {
    setColor(cr_, color);
    // Without a new sub-path, cairo would join the arc to a current point left by earlier text.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, px(x), py(y), radius, 0, 2 * kPi);
    cairo_fill(cr_);
}

void Chart::circle(double x, double y, double dataRadius, Rgb color, double width, bool dashed) {
    cairo_save(cr_);
    setColor(cr_, color);
    setDash(cr_, dashed);
    cairo_set_line_width(cr_, width);
    cairo_new_sub_path(cr_);
    // The radius is measured along y, so it fits x distances only with equal scale. With 200
    // pixels for a span of 2, a radius of 0.5 is 50 pixels.
    cairo_arc(cr_, px(x), py(y), std::fabs(py(0) - py(dataRadius)), 0, 2 * kPi);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Chart::markX(double x, const std::string& labelText) {
    if (x < x_.lo || x > x_.hi) return;
    cairo_save(cr_);
    cairo_set_source_rgba(cr_, 0.4, 0.4, 0.45, 0.6);
    cairo_set_line_width(cr_, 1);
    setDash(cr_, true);
    cairo_move_to(cr_, std::round(px(x)) + 0.5, plot_.y);
    cairo_line_to(cr_, std::round(px(x)) + 0.5, plot_.y + plot_.h);
    cairo_stroke(cr_);
    font(cr_, 10);
    cairo_set_source_rgb(cr_, 0.35, 0.35, 0.4);
    cairo_move_to(cr_, px(x) + 3, plot_.y + 4);
    // Turning after the move leaves the start point where it is and only makes the text run
    // downwards.
    cairo_rotate(cr_, kPi / 2);
    cairo_show_text(cr_, labelText.c_str());
    cairo_restore(cr_);
}

void Chart::label(double x, double y, const std::string& t, Rgb color, double size, bool centred) {
    cairo_save(cr_);
    font(cr_, size);
    setColor(cr_, color);
    text(cr_, px(x), py(y), t, centred ? 0.5 : 0);
    cairo_restore(cr_);
}

void Chart::legend(const std::vector<LegendEntry>& entries, bool left) {
    if (entries.empty()) return;
    cairo_t* cr = cr_;
    cairo_save(cr);
    font(cr, 12);
    double width = 0;
    for (const LegendEntry& e : entries) width = std::max(width, textWidth(cr, e.label));
    // The 52 is the 42 before the text plus 10 after it; two entries make a box 46 high.
    const double rowHeight = 18, boxW = width + 52, boxH = rowHeight * double(entries.size()) + 10;
    const double x = left ? plot_.x + 10 : plot_.x + plot_.w - boxW - 10, y = plot_.y + 10;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_rectangle(cr, x, y, boxW, boxH);
    cairo_fill_preserve(cr);
    setColor(cr, kGrid);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        const double rowY = y + 5 + rowHeight * (double(i) + 0.5);
        setColor(cr, e.color);
        if (e.dot) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + 20, rowY, 4, 0, 2 * kPi);
            cairo_fill(cr);
        } else {
            setDash(cr, e.dashed);
            cairo_set_line_width(cr, 2.5);
            cairo_move_to(cr, x + 8, rowY);
            cairo_line_to(cr, x + 34, rowY);
            cairo_stroke(cr);
            setDash(cr, false);
        }
        setColor(cr, kInk);
        text(cr, x + 42, rowY + 4, e.label);
    }
    cairo_restore(cr);
}

void drawTitle(cairo_t* cr, double width, const std::string& title, const std::string& subtitle) {
    cairo_save(cr);
    setColor(cr, kInk);
    font(cr, 20, true);
    text(cr, width / 2, 32, title, 0.5);
    if (!subtitle.empty()) {
        font(cr, 13);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.4);
        text(cr, width / 2, 54, subtitle, 0.5);
    }
    cairo_restore(cr);
}

// Calls draw once per surface, so it must produce the same drawing each time and not use up what
// it captures.
RenderedPicture render(int width, int height, const std::function<void(cairo_t*)>& draw) {
    auto paint = [&](cairo_surface_t* surface) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        draw(cr);
        // A cairo context keeps its first error and ignores later calls, so one check covers the
        // whole drawing. It has to be read before the context is destroyed.
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
    };
    RenderedPicture out;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    paint(image);
    const cairo_status_t pngStatus = cairo_surface_write_to_png_stream(image, appendBytes, &out.png);
    cairo_surface_destroy(image);
    if (pngStatus != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(pngStatus));

    cairo_surface_t* svg = cairo_svg_surface_create_for_stream(appendBytes, &out.svg, width, height);
    paint(svg);
    // Finishing writes out the rest of the SVG, so the status read afterwards also covers those
    // writes.
    cairo_surface_finish(svg);
    const cairo_status_t svgStatus = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    if (svgStatus != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(svgStatus));
    return out;
}

}  // namespace kelo::demo

#pragma once
// The renderer's drawing operations written the slow, plain way: every algorithm step by step,
// every pixel through the renderer's checked set_pixel. Differential tests compare the real
// renderer's fast paths against these on random inputs.
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/low_level_render.h"

class LiteralRenderer {
public:
    explicit LiteralRenderer(LowLevelRenderer& target) : target(target) {}

    // When set, the fills draw their row lines with the real renderer's draw_line (itself
    // compared against `line`), so that fills with many off-screen rows stay cheap to check.
    bool rows_through_renderer = false;

    void line(int x0, int y0, int x1, int y1, bool color, int thickness);
    void rectangle(int x, int y, int width, int height, bool color, int thickness);
    void filled_rectangle(int x, int y, int width, int height, bool color, int thickness);

    void circle(int cx, int cy, int radius, bool color);
    void filled_circle(int cx, int cy, int radius, bool color);
    void corner_arc(int cx, int cy, int radius, int quadrant, bool color);
    void arc(int cx, int cy, int radius, int start_angle, int end_angle, bool color);
    void rounded_rectangle(int x, int y, int width, int height, int radius, bool color,
                           bool filled);
    void ellipse(int cx, int cy, int rx, int ry, bool color);
    // 32-bit products: radii with rx^2 * ry^2 below 2^31 only.
    void filled_ellipse(int cx, int cy, int rx, int ry, bool color);

    void triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void filled_triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void fill_bottom_flat(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void fill_top_flat(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void polygon(const std::vector<std::pair<int, int>>& points, bool color);
    void filled_polygon(const std::vector<std::pair<int, int>>& points, bool color);

    void bitmap(const uint8_t* data, int x, int y, int width, int height, bool invert);

    // Text in the target's current font and text colour; the diagnostics are not repeated.
    void set_font(const Font* font) { target.set_font(font); }
    int char_vcol(int x, int y, char c);
    void string(int x, int y, const char* text, int spacing);
    int char_scaled(int x, int y, char c, int scale);
    int string_scaled(int x, int y, const char* text, int scale, int spacing);

private:
    // Visits (a, b) of the midpoint walk of the given radius.
    template <class Visit>
    void midpoint_walk(int radius, Visit visit);
    void row_line(int x0, int x1, int y, bool color);

    LowLevelRenderer& target;
};

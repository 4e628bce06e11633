#include <algorithm>
#include <cstdlib>

#include "graphics/low_level_render.h"

namespace {

// Arm length of the plus-shaped brush; thickness 0 or 1 (or negative) is a single pixel.
int brush_arm(int thickness) {
    return std::max(0, thickness / 2);
}

using wide = __int128;

bool fits_64(wide v) {
    return v >= INT64_MIN && v <= INT64_MAX;
}

// Quotients rounded down and up, for a positive divisor; 64-bit division when it suffices.
int64_t floor_div(wide n, wide d) {
    if (fits_64(n) && fits_64(d)) {
        const int64_t a = int64_t(n), b = int64_t(d);
        return a / b - (a % b != 0 && a < 0);
    }
    wide q = n / d;
    if (n % d != 0 && n < 0) --q;
    return int64_t(q);
}

int64_t ceil_div(wide n, wide d) {
    if (fits_64(n) && fits_64(d)) {
        const int64_t a = int64_t(n), b = int64_t(d);
        return a / b + (a % b != 0 && a > 0);
    }
    wide q = n / d;
    if (n % d != 0 && n > 0) ++q;
    return int64_t(q);
}

}  // namespace

// The Bresenham walk from (x0, y0) takes one step along the longer axis per point (length L =
// the longer extent, m = the shorter one), and after k steps its offset along the shorter axis
// is floor((2 m k + L) / (2 L)). Its error term is a function of the position only, which makes
// this closed form exact, ties included. Every row (or column) of the walk is therefore one run
// of points that can be computed directly, and only the runs and stamps that can show are drawn.
void LowLevelRenderer::draw_line_runs(int x0, int y0, int x1, int y1, bool color, int arm) {
    const int64_t dx = std::llabs(int64_t(x1) - x0);
    const int64_t dy = std::llabs(int64_t(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const bool x_major = dx >= dy;
    const int64_t length = x_major ? dx : dy;
    const int64_t minor = x_major ? dy : dx;
    if (length == 0) {
        fill_span(int64_t(x0) - arm, int64_t(x0) + arm, y0, color);
        fill_block(x0, int64_t(y0) - arm, x0, int64_t(y0) + arm, color);
        return;
    }
    const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    const int major_step = x_major ? sx : sy, minor_step = x_major ? sy : sx;
    // Offset along the shorter axis after k steps, and the first step of minor offset j.
    auto offset_at = [&](int64_t k) {
        return floor_div(wide(2) * minor * k + length, wide(2) * length);
    };
    auto first_step = [&](int64_t j) -> int64_t {
        return j == 0 ? 0 : ceil_div(wide(length) * (2 * j - 1), wide(2) * minor);
    };
    auto last_step = [&](int64_t j) { return j == minor ? length : first_step(j + 1) - 1; };
    // Visible range along each axis of the walk.
    const int64_t major_lo = x_major ? visible_left() : visible_top();
    const int64_t major_hi = x_major ? visible_right() : visible_bottom();
    const int64_t minor_lo = x_major ? visible_top() : visible_left();
    const int64_t minor_hi = x_major ? visible_bottom() : visible_right();

    // Runs: the points that share one minor coordinate, with the brush arms along the run.
    const int64_t minor_end = minor0 + minor_step * minor;
    for (int64_t c = std::max(minor_lo, std::min(minor0, minor_end)),
                 c_end = std::min(minor_hi, std::max(minor0, minor_end));
         c <= c_end; ++c) {
        const int64_t j = (c - minor0) * minor_step;
        const int64_t a = major0 + major_step * first_step(j);
        const int64_t b = major0 + major_step * last_step(j);
        const int64_t lo = std::min(a, b) - arm, hi = std::max(a, b) + arm;
        if (x_major)
            fill_span(lo, hi, c, color);
        else
            fill_block(c, lo, c, hi, color);
    }
    if (arm == 0) return;
    // Stamps: one per major coordinate, each with its arm across the line.
    const int64_t major_end = major0 + major_step * length;
    for (int64_t p = std::max(major_lo, std::min(major0, major_end)),
                 p_end = std::min(major_hi, std::max(major0, major_end));
         p <= p_end; ++p) {
        const int64_t k = (p - major0) * major_step;
        const int64_t c = minor0 + minor_step * offset_at(k);
        if (x_major)
            fill_block(p, c - arm, p, c + arm, color);
        else
            fill_span(c - arm, c + arm, p, color);
    }
}

void LowLevelRenderer::draw_line(int x0, int y0, int x1, int y1, bool color, int thickness) {
    const int arm = brush_arm(thickness);
    const int64_t left = int64_t(std::min(x0, x1)), right = int64_t(std::max(x0, x1));
    const int64_t top = int64_t(std::min(y0, y1)), bottom = int64_t(std::max(y0, y1));
    if (y0 == y1) {
        // The stamps' horizontal arms make one long run; their vertical arms a block.
        fill_span(left - arm, right + arm, y0, color);
        fill_block(left, top - arm, right, bottom + arm, color);
        return;
    }
    if (x0 == x1) {
        fill_block(left - arm, top, right + arm, bottom, color);
        fill_block(left, top - arm, right, bottom + arm, color);
        return;
    }
    // Nothing of a line whose brushed bounding box misses the visible area can show.
    if (right + arm < visible_left() || left - arm > visible_right() ||
        bottom + arm < visible_top() || top - arm > visible_bottom())
        return;
    draw_line_runs(x0, y0, x1, y1, color, arm);
}

void LowLevelRenderer::draw_rectangle(int x, int y, int w, int h, bool color, int thickness) {
    // Corner arithmetic wraps like the device's 32-bit ints.
    const int x2 = int(uint32_t(x) + uint32_t(w) - 1u);
    const int y2 = int(uint32_t(y) + uint32_t(h) - 1u);
    draw_line(x, y, x2, y, color, thickness);
    draw_line(x, y2, x2, y2, color, thickness);
    draw_line(x, y, x, y2, color, thickness);
    draw_line(x2, y, x2, y2, color, thickness);
}

void LowLevelRenderer::draw_filled_rectangle(int x, int y, int w, int h, bool color,
                                             int thickness) {
    if (h <= 0) return;
    const int arm = brush_arm(thickness);
    const int64_t x2 = int64_t(x) + w - 1;
    const int64_t left = std::min<int64_t>(x, x2), right = std::max<int64_t>(x, x2);
    const int64_t last_row = int64_t(y) + h - 1;
    // Union of one brushed horizontal line per row.
    fill_block(left - arm, y, right + arm, last_row, color);
    fill_block(left, int64_t(y) - arm, right, last_row + arm, color);
}

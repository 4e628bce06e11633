#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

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

void LowLevelRenderer::draw_line_walk(int x0, int y0, int x1, int y1, bool color, int arm) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    for (;;) {
        if (arm > 0) {
            fill_span(int64_t(x) - arm, int64_t(x) + arm, y, color);
            fill_block(x, int64_t(y) - arm, x, int64_t(y) + arm, color);
        } else {
            set_pixel(x, y, color);
        }
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The Bresenham walk from (x0, y0) takes one step along the longer axis per point (length L =
// the longer extent, m = the shorter one), and after k steps its offset along the shorter axis
// is floor((2 m k + L) / (2 L)). Its error term is a function of the position only, which makes
// this closed form exact, ties included. On each row the brush stamps then leave one span: the
// horizontal arms of the stamps on that row, joined with the vertical arms of the stamps
// within `arm` rows of it (both contain the stamps on the row, so they overlap). Only the
// visible rows are computed.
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
    // Offset along the shorter axis after k steps, and the first and last step at offset j.
    auto offset_at = [&](int64_t k) {
        return floor_div(wide(2) * minor * k + length, wide(2) * length);
    };
    auto first_step = [&](int64_t j) -> int64_t {
        return j == 0 ? 0 : ceil_div(wide(length) * (2 * j - 1), wide(2) * minor);
    };
    auto last_step = [&](int64_t j) { return j == minor ? length : first_step(j + 1) - 1; };
    auto column_at = [&](int64_t k) { return x0 + sx * (x_major ? k : offset_at(k)); };
    // Columns of the stamps on rows [row_a, row_b]; false when there are none.
    const int64_t row_min = std::min(y0, y1), row_max = std::max(y0, y1);
    auto columns_of_rows = [&](int64_t row_a, int64_t row_b, int64_t& lo, int64_t& hi) {
        row_a = std::max(row_a, row_min);
        row_b = std::min(row_b, row_max);
        if (row_a > row_b) return false;
        int64_t ja = (row_a - y0) * sy, jb = (row_b - y0) * sy;
        if (ja > jb) std::swap(ja, jb);
        const int64_t ka = x_major ? first_step(ja) : ja;
        const int64_t kb = x_major ? last_step(jb) : jb;
        const int64_t ca = column_at(ka), cb = column_at(kb);
        lo = std::min(ca, cb);
        hi = std::max(ca, cb);
        return true;
    };
    const int64_t first_row = std::max<int64_t>(visible_top(), row_min - arm);
    const int64_t last_row = std::min<int64_t>(visible_bottom(), row_max + arm);
    for (int64_t y = first_row; y <= last_row; ++y) {
        int64_t lo = INT64_MAX, hi = INT64_MIN, a = 0, b = 0;
        if (columns_of_rows(y, y, a, b)) {
            lo = a - arm;
            hi = b + arm;
        }
        if (arm > 0 && columns_of_rows(y - arm, y + arm, a, b)) {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
        if (lo <= hi) fill_span(lo, hi, y, color);
    }
}

void LowLevelRenderer::draw_line(int x0, int y0, int x1, int y1, bool color, int thickness) {
    const int arm = brush_arm(thickness);
    const int64_t left = int64_t(std::min(x0, x1)), right = int64_t(std::max(x0, x1));
    const int64_t top = int64_t(std::min(y0, y1)), bottom = int64_t(std::max(y0, y1));
    if (y0 == y1 || x0 == x1) {
        draw_axis_line(left, top, right, bottom, color, arm);
        return;
    }
    // Nothing of a line whose brushed bounding box misses the visible area can show.
    if (right + arm < visible_left() || left - arm > visible_right() ||
        bottom + arm < visible_top() || top - arm > visible_bottom())
        return;
    // Short lines are cheaper to walk than to compute row by row.
    if (right - left <= 2048 && bottom - top <= 2048 && arm <= 16)
        draw_line_walk(x0, y0, x1, y1, color, arm);
    else
        draw_line_runs(x0, y0, x1, y1, color, arm);
}

void LowLevelRenderer::draw_axis_line(int64_t left, int64_t top, int64_t right, int64_t bottom,
                                      bool color, int arm) {
    // Along a row or a column the stamps' arms across the line make one block, and their arms
    // along it another.
    fill_block(left - arm, top, right + arm, bottom, color);
    if (arm > 0) fill_block(left, top - arm, right, bottom + arm, color);
}

void LowLevelRenderer::draw_rectangle(int x, int y, int w, int h, bool color, int thickness) {
    // Far corners in 64 bits: a rectangle reaching past the int range stays where it is
    // instead of wrapping round to the other side of the screen.
    const int arm = brush_arm(thickness);
    const int64_t x2 = int64_t(x) + w - 1, y2 = int64_t(y) + h - 1;
    const int64_t left = std::min<int64_t>(x, x2), right = std::max<int64_t>(x, x2);
    const int64_t top = std::min<int64_t>(y, y2), bottom = std::max<int64_t>(y, y2);
    draw_axis_line(left, y, right, y, color, arm);
    draw_axis_line(left, y2, right, y2, color, arm);
    draw_axis_line(x, top, x, bottom, color, arm);
    draw_axis_line(x2, top, x2, bottom, color, arm);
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
    if (arm > 0) fill_block(left, int64_t(y) - arm, right, last_row + arm, color);
}

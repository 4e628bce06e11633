#include "lua/script_shapes.h"

#include <algorithm>
#include <cstdint>

#include "graphics/low_level_render.h"

namespace {

using wide = __int128;

// A walk with at most this many brush pixels is cheaper through the renderer itself.
constexpr int64_t SMALL_WALK = 2048;

wide floor_div(wide a, wide b) {
    wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

wide ceil_div(wide a, wide b) {
    return -floor_div(-a, b);
}

int clamp_to(int64_t v, int lo, int hi) {
    return int(std::min<int64_t>(std::max<int64_t>(v, lo), hi));
}

// A line as its walk sees it. Step k (0 <= k <= dm) moves the major coordinate k pixels from
// the start and the minor one q(k) = floor((2 * dn * k + dm) / (2 * dm)) pixels: the walk's
// error term in closed form.
struct Walk {
    bool x_major;
    int64_t x0, y0;
    int sx, sy;
    int64_t dm, dn;

    int64_t q(int64_t k) const { return int64_t(floor_div(wide(2) * dn * k + dm, wide(2) * dm)); }
    int64_t x_at(int64_t k) const { return x0 + sx * (x_major ? k : q(k)); }
    int64_t y_at(int64_t k) const { return y0 + sy * (x_major ? q(k) : k); }

    // Steps whose minor offset lies in [lo, hi], as [first, last] (empty when first > last);
    // the line is neither horizontal nor vertical, so dn > 0.
    void steps_with_minor(int64_t lo, int64_t hi, int64_t& first, int64_t& last) const {
        first = int64_t(std::max<wide>(0, ceil_div(wide(2) * dm * lo - dm, wide(2) * dn)));
        last = int64_t(std::min<wide>(dm, ceil_div(wide(2) * dm * hi + dm, wide(2) * dn) - 1));
    }
    // Steps whose offset along y lies in [lo, hi].
    void steps_with_y_offset(int64_t lo, int64_t hi, int64_t& first, int64_t& last) const {
        if (x_major) {
            steps_with_minor(lo, hi, first, last);
        } else {
            first = std::max<int64_t>(lo, 0);
            last = std::min<int64_t>(hi, dm);
        }
    }
};

}  // namespace

// Each walk pixel stamps a horizontal arm [x - arm, x + arm] on its own row and a vertical arm
// [y - arm, y + arm] in its own column. On one row, the horizontal arms come from the steps on
// that row and the vertical arms from the steps within arm rows of it; both sets of steps are
// consecutive and the walk's x moves by at most one per step, so each set covers one run of
// columns. Every screen row is therefore at most two spans.
void draw_line_on_screen(LowLevelRenderer& renderer, int x0, int y0, int x1, int y1, bool color,
                         int thickness) {
    const int64_t arm = std::max(0, thickness / 2);
    const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
    if (dx == 0 || dy == 0) {
        renderer.draw_line(x0, y0, x1, y1, color, thickness);
        return;
    }
    Walk w;
    w.x_major = dx >= dy;
    w.x0 = x0;
    w.y0 = y0;
    w.sx = x0 < x1 ? 1 : -1;
    w.sy = y0 < y1 ? 1 : -1;
    w.dm = w.x_major ? dx : dy;
    w.dn = w.x_major ? dy : dx;
    const int width = renderer.get_width();

    auto fill_steps = [&](int64_t first, int64_t last, int64_t reach, int y) {
        if (first > last) return;
        const int64_t xa = w.x_at(first), xb = w.x_at(last);
        const int lo = clamp_to(std::min(xa, xb) - reach, -1, width);
        const int hi = clamp_to(std::max(xa, xb) + reach, -1, width);
        renderer.draw_line(lo, y, hi, y, color, 1);
    };
    for (int y = 0; y < renderer.get_height(); ++y) {
        const int64_t t = (int64_t(y) - w.y0) * w.sy;  // offset of this row from the start
        int64_t first = 0, last = -1;
        w.steps_with_y_offset(t, t, first, last);
        fill_steps(first, last, arm, y);
        if (arm == 0) continue;
        w.steps_with_y_offset(t - arm, t + arm, first, last);
        fill_steps(first, last, 0, y);
    }
}

void draw_script_line(LowLevelRenderer& renderer, int x0, int y0, int x1, int y1, bool color,
                      int thickness) {
    const int64_t length =
        std::max(std::llabs(int64_t(x1) - x0), std::llabs(int64_t(y1) - y0));
    const int64_t arm = std::max(0, thickness / 2);
    if (length <= SMALL_WALK && (length + 1) * (2 * arm + 1) <= SMALL_WALK)
        renderer.draw_line(x0, y0, x1, y1, color, thickness);
    else
        draw_line_on_screen(renderer, x0, y0, x1, y1, color, thickness);
}

void draw_script_circle(LowLevelRenderer& renderer, int cx, int cy, int radius, bool color,
                        bool filled) {
    // Both circle rasterisers already visit only the rows and columns on screen.
    if (filled) renderer.draw_filled_circle(cx, cy, radius, color);
    else        renderer.draw_circle(cx, cy, radius, color);
}

void draw_script_triangle(LowLevelRenderer& renderer, int x0, int y0, int x1, int y1, int x2,
                          int y2, bool color, bool filled) {
    // The fill walks only on-screen rows; the outline is the renderer's three lines.
    if (filled) {
        renderer.draw_filled_triangle(x0, y0, x1, y1, x2, y2, color);
        return;
    }
    draw_script_line(renderer, x0, y0, x1, y1, color, 1);
    draw_script_line(renderer, x1, y1, x2, y2, color, 1);
    draw_script_line(renderer, x2, y2, x0, y0, color, 1);
}

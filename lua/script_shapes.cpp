#include "lua/script_shapes.h"

#include <algorithm>
#include <cstdint>

#include "graphics/low_level_render.h"

namespace {

using wide = __int128;

// Lines this short (with a thin brush) cost less through the renderer's own walk.
constexpr int64_t SHORT_LINE = 1024;
constexpr int SHORT_ARM = 16;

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

// A line as its walk sees it: `major` steps by one each pixel, `minor` by the rounded slope.
// Pixel k (0 <= k <= dm) lies at major m0 + sm * k and minor n0 + sn * q(k), with
// q(k) = floor((2 * dn * k + dm) / (2 * dm)) -- the walk's error term in closed form.
struct Walk {
    bool x_major;
    int64_t m0, n0;
    int sm, sn;
    int64_t dm, dn;
    int extent_m, extent_n;  // screen size along each axis

    int64_t minor_at(int64_t k) const {
        return n0 + sn * int64_t(floor_div(wide(2) * dn * k + dm, wide(2) * dm));
    }
    // Steps k whose major coordinate lies in [0, extent_m - 1], as [first, last].
    void visible_steps(int64_t& first, int64_t& last) const {
        if (sm > 0) {
            first = -m0;
            last = extent_m - 1 - m0;
        } else {
            first = m0 - (extent_m - 1);
            last = m0;
        }
        first = std::max<int64_t>(first, 0);
        last = std::min<int64_t>(last, dm);
    }
    // The block of major coordinates [m_a, m_b] by minor coordinates [n_lo, n_hi], on screen.
    void block(LowLevelRenderer& r, int64_t m_a, int64_t m_b, int n_lo, int n_hi,
               bool color) const {
        const int m_lo = int(std::min(m_a, m_b)), m_len = int(std::llabs(m_b - m_a) + 1);
        if (x_major) r.draw_filled_rectangle(m_lo, n_lo, m_len, n_hi - n_lo + 1, color, 1);
        else         r.draw_filled_rectangle(n_lo, m_lo, n_hi - n_lo + 1, m_len, color, 1);
    }
    void run(LowLevelRenderer& r, int64_t n, int64_t m_lo, int64_t m_hi, bool color) const {
        const int n_i = int(n);
        const int lo = clamp_to(m_lo, -1, extent_m), hi = clamp_to(m_hi, -1, extent_m);
        if (x_major) r.draw_line(lo, n_i, hi, n_i, color, 1);
        else         r.draw_line(n_i, lo, n_i, hi, color, 1);
    }
};

}  // namespace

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
    w.m0 = w.x_major ? x0 : y0;
    w.n0 = w.x_major ? y0 : x0;
    w.sm = (w.x_major ? x0 < x1 : y0 < y1) ? 1 : -1;
    w.sn = (w.x_major ? y0 < y1 : x0 < x1) ? 1 : -1;
    w.dm = w.x_major ? dx : dy;
    w.dn = w.x_major ? dy : dx;
    w.extent_m = w.x_major ? renderer.get_width() : renderer.get_height();
    w.extent_n = w.x_major ? renderer.get_height() : renderer.get_width();

    // Each pixel's brush arm across the walk shows only where its major coordinate is on
    // screen. Neighbouring arms that cover the same on-screen range are filled as one block.
    int64_t first = 0, last = -1;
    w.visible_steps(first, last);
    int64_t run_start = 0;
    int run_lo = 0, run_hi = -1;
    for (int64_t k = first; k <= last; ++k) {
        const int64_t n = w.minor_at(k);
        const int lo = clamp_to(n - arm, -1, w.extent_n), hi = clamp_to(n + arm, -1, w.extent_n);
        if (k > first && lo == run_lo && hi == run_hi) continue;
        if (k > first) w.block(renderer, w.m0 + w.sm * run_start, w.m0 + w.sm * (k - 1), run_lo, run_hi, color);
        run_start = k;
        run_lo = lo;
        run_hi = hi;
    }
    if (first <= last) w.block(renderer, w.m0 + w.sm * run_start, w.m0 + w.sm * last, run_lo, run_hi, color);
    // Along the walk, the pixels sharing one on-screen minor coordinate form one run; their
    // arms merge into one span.
    for (int n = 0; n < w.extent_n; ++n) {
        const int64_t j = (int64_t(n) - w.n0) * w.sn;
        if (j < 0 || j > w.dn) continue;
        const wide k_first = std::max<wide>(0, ceil_div(wide(2) * w.dm * j - w.dm, wide(2) * w.dn));
        const wide k_last =
            std::min<wide>(w.dm, ceil_div(wide(2) * w.dm * j + w.dm, wide(2) * w.dn) - 1);
        if (k_first > k_last) continue;
        const int64_t m_a = w.m0 + w.sm * int64_t(k_first), m_b = w.m0 + w.sm * int64_t(k_last);
        w.run(renderer, n, std::min(m_a, m_b) - arm, std::max(m_a, m_b) + arm, color);
    }
}

void draw_script_line(LowLevelRenderer& renderer, int x0, int y0, int x1, int y1, bool color,
                      int thickness) {
    const int64_t length =
        std::max(std::llabs(int64_t(x1) - x0), std::llabs(int64_t(y1) - y0));
    if (length <= SHORT_LINE && thickness / 2 <= SHORT_ARM)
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

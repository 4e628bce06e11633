#include <algorithm>
#include <cstdlib>

#include "graphics/low_level_render.h"

namespace {

// Arm length of the plus-shaped brush; thickness 0 or 1 (or negative) is a single pixel.
int brush_arm(int thickness) {
    return std::max(0, thickness / 2);
}

}  // namespace

void LowLevelRenderer::draw_line_literal(int x0, int y0, int x1, int y1, bool color, int arm) {
    // 64-bit error terms: end points may be anywhere in the int range.
    const int64_t dx = std::llabs(int64_t(x1) - x0);
    const int64_t dy = -std::llabs(int64_t(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    int64_t x = x0;
    int64_t y = y0;
    for (;;) {
        if (arm > 0) {
            fill_span(x - arm, x + arm, y, color);
            for (int i = -arm; i <= arm; ++i)
                if (y + i >= INT32_MIN && y + i <= INT32_MAX) set_pixel(int(x), int(y + i), color);
        } else {
            set_pixel(int(x), int(y), color);
        }
        if (x == x1 && y == y1) break;
        const int64_t e2 = 2 * err;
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
    draw_line_literal(x0, y0, x1, y1, color, arm);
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

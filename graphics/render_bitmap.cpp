/*
 * Stencils a packed one-bit image onto the framebuffer, narrowing the loop ranges up front instead
 * of testing each pixel.
 */
#include <algorithm>
#include <cstdint>

#include "graphics/low_level_render.h"

void LowLevelRenderer::draw_bitmap(const uint8_t* data, int x, int y, int width, int height,
                                   bool invert) {
    if (!data || width <= 0 || height <= 0) return;
    const int64_t stride = (int64_t(width) + 7) / 8;
    // Only the part of the image over the visible window is read.
    const int64_t first_row = std::max<int64_t>(0, int64_t(visible_top()) - y);
    const int64_t last_row = std::min<int64_t>(height - 1, int64_t(visible_bottom()) - y);
    // With x = -3 and no clipping this starts at column 3; an image wholly off one side gets an
    // empty range.
    const int64_t first_col = std::max<int64_t>(0, int64_t(visible_left()) - x);
    const int64_t last_col = std::min<int64_t>(width - 1, int64_t(visible_right()) - x);
    for (int64_t i = first_row; i <= last_row; ++i) {
        const uint8_t* row = data + i * stride;
        for (int64_t j = first_col; j <= last_col; ++j) {
            // Column 10, for example, is bit 5 of byte 1.
            const bool bit = (row[j / 8] >> (7 - j % 8)) & 1;
            // put_pixel checks nothing itself, so it relies on the ranges above staying within the
            // screen and clip.
            if (bit != invert) put_pixel(int(x + j), int(y + i), text_color);
        }
    }
}

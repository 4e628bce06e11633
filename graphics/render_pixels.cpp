#include <algorithm>
#include <cstring>

#include "graphics/low_level_render.h"

LowLevelRenderer::LowLevelRenderer(uint8_t* buffer, int width, int height)
    : buffer(buffer), width(width), height(height), current_font(&font_5x5_obj),
      clip_enabled(false), clip_x(0), clip_y(0), clip_width(width), clip_height(height),
      text_color(true) {}

void LowLevelRenderer::set_clip_rect(int x, int y, int w, int h) {
    clip_x = x;
    clip_y = y;
    clip_width = w;
    clip_height = h;
    clip_enabled = true;
}

void LowLevelRenderer::reset_clip_rect() {
    clip_enabled = false;
    clip_x = 0;
    clip_y = 0;
    clip_width = width;
    clip_height = height;
}

bool LowLevelRenderer::is_point_in_clip_rect(int x, int y) const {
    if (!clip_enabled) return true;
    return clip_x <= x && int64_t(x) < int64_t(clip_x) + clip_width && clip_y <= y &&
           int64_t(y) < int64_t(clip_y) + clip_height;
}

void LowLevelRenderer::clear_buffer() {
    memset(buffer, 0, size_t(buffer_size()));
}

void LowLevelRenderer::invert_buffer() {
    const int bytes = buffer_size();
    for (int i = 0; i < bytes; ++i) buffer[i] = uint8_t(~buffer[i]);
}

void LowLevelRenderer::put_pixel(int x, int y, bool color) {
    const int n = y * width + x;
    const uint8_t mask = uint8_t(0x80 >> (n & 7));
    if (color)
        buffer[n >> 3] |= mask;
    else
        buffer[n >> 3] &= uint8_t(~mask);
}

void LowLevelRenderer::set_pixel(int x, int y, bool color) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    if (!is_point_in_clip_rect(x, y)) return;
    put_pixel(x, y, color);
}

void LowLevelRenderer::set_pixel_wide(int64_t x, int64_t y, bool color) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    set_pixel(int(x), int(y), color);
}

bool LowLevelRenderer::get_pixel(int x, int y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return false;
    const int n = y * width + x;
    return (buffer[n >> 3] & (0x80 >> (n & 7))) != 0;
}

int LowLevelRenderer::visible_left() const {
    return clip_enabled ? std::max(0, clip_x) : 0;
}

int LowLevelRenderer::visible_right() const {
    if (!clip_enabled) return width - 1;
    // Clamped at -1 so that a clip edge far to the left cannot wrap round to a large int.
    return int(std::clamp<int64_t>(int64_t(clip_x) + clip_width - 1, -1, width - 1));
}

int LowLevelRenderer::visible_top() const {
    return clip_enabled ? std::max(0, clip_y) : 0;
}

int LowLevelRenderer::visible_bottom() const {
    if (!clip_enabled) return height - 1;
    return int(std::clamp<int64_t>(int64_t(clip_y) + clip_height - 1, -1, height - 1));
}

void LowLevelRenderer::fill_span(int64_t x0_wide, int64_t x1_wide, int64_t y_wide, bool color) {
    if (y_wide < visible_top() || y_wide > visible_bottom()) return;
    // Rejected before narrowing: a span wholly beyond the int range must not wrap onto the screen.
    if (x0_wide > visible_right() || x1_wide < visible_left()) return;
    const int x0 = int(std::max<int64_t>(x0_wide, visible_left()));
    const int x1 = int(std::min<int64_t>(x1_wide, visible_right()));
    const int y = int(y_wide);
    if (x0 > x1) return;
    // The span is a contiguous run of the bit stream, also across row ends.
    long first = long(y) * width + x0;
    const long last = long(y) * width + x1;
    while (first <= last && (first & 7)) {
        put_pixel(int(first % width), y, color);
        ++first;
    }
    const long whole = (last + 1 - first) / 8;
    if (whole > 0) {
        memset(buffer + first / 8, color ? 0xFF : 0x00, size_t(whole));
        first += whole * 8;
    }
    for (; first <= last; ++first) put_pixel(int(first % width), y, color);
}

void LowLevelRenderer::fill_block(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool color) {
    y0 = std::max<int64_t>(y0, visible_top());
    y1 = std::min<int64_t>(y1, visible_bottom());
    for (int64_t y = y0; y <= y1; ++y) fill_span(x0, x1, y, color);
}

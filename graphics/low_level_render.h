#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/font.h"
#include "graphics/fonts.h"

// The one software renderer over a one-bit framebuffer it does not own. Pixel (x, y) is bit
// n = y * width + x of a continuous bit stream, most significant bit first, no row padding.
// Bit 1 is colour true (shown white). Every pixel goes through the bounds and clip tests.
class LowLevelRenderer {
public:
    LowLevelRenderer(uint8_t* buffer, int width, int height);

    int get_width() const { return width; }
    int get_height() const { return height; }
    uint8_t* get_buffer() const { return buffer; }
    int buffer_size() const { return (width * height + 7) / 8; }

    // Clip rectangle: left/top inclusive, right/bottom exclusive; not validated.
    void set_clip_rect(int x, int y, int width, int height);
    void reset_clip_rect();
    bool is_clipping_enabled() const { return clip_enabled; }
    bool is_point_in_clip_rect(int x, int y) const;

    // Whole-buffer operations ignore the clip rectangle.
    void clear_buffer();
    void invert_buffer();

    // Inline: scripts call it once per pixel.
    void set_pixel(int x, int y, bool color) {
        if (x < 0 || x >= width || y < 0 || y >= height) return;
        if (clip_enabled && !is_point_in_clip_rect(x, y)) return;
        put_pixel(x, y, color);
    }
    bool get_pixel(int x, int y) const;

    // Bresenham line with a plus-shaped brush of arm thickness / 2.
    void draw_line(int x0, int y0, int x1, int y1, bool color, int thickness);
    void draw_rectangle(int x, int y, int width, int height, bool color, int thickness);
    void draw_filled_rectangle(int x, int y, int width, int height, bool color, int thickness);

    // Shapes; every line drawn here has thickness 1.
    void draw_rounded_rectangle(int x, int y, int width, int height, int radius, bool color,
                                bool filled);
    void draw_corner_arc(int cx, int cy, int radius, int quadrant, bool color);
    void draw_triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void draw_filled_triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void fill_bottom_flat_triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void fill_top_flat_triangle(int x1, int y1, int x2, int y2, int x3, int y3, bool color);
    void draw_circle(int cx, int cy, int radius, bool color);
    void draw_filled_circle(int cx, int cy, int radius, bool color);
    void draw_ellipse(int cx, int cy, int rx, int ry, bool color);
    void draw_filled_ellipse(int cx, int cy, int rx, int ry, bool color);
    void draw_polygon(const std::vector<std::pair<int, int>>& points, bool color);
    void draw_filled_polygon(const std::vector<std::pair<int, int>>& points, bool color);
    void draw_arc(int cx, int cy, int radius, int start_angle, int end_angle, bool color);
    // Rows of (width + 7) / 8 bytes, MSB first; set bits (after `invert`) are drawn in the text
    // colour, the others are left untouched.
    void draw_bitmap(const uint8_t* data, int x, int y, int width, int height, bool invert);

    // Text state and text.
    void set_font(const Font* font) { current_font = font; }
    const Font* get_current_font() const { return current_font; }
    void set_text_color(bool color) { text_color = color; }
    bool get_current_text_color() const { return text_color; }
    int draw_char_vcol(int x, int y, char c);
    void draw_string(int x, int y, const char* text, int spacing);
    int draw_char_scaled(int x, int y, char c, int scale);
    int draw_string_scaled(int x, int y, const char* text, int scale, int spacing);

private:
    // Callers have checked bounds and clip.
    void put_pixel(int x, int y, bool color) {
        const int n = y * width + x;
        const uint8_t mask = uint8_t(0x80 >> (n & 7));
        if (color)
            buffer[n >> 3] |= mask;
        else
            buffer[n >> 3] &= uint8_t(~mask);
    }
    // Fills the inclusive run [x0, x1] of row y, clipped once. 64-bit so that callers can pass
    // coordinates computed from far-off arguments without overflow.
    void fill_span(int64_t x0, int64_t x1, int64_t y, bool color);
    // Fills the inclusive block [x0, x1] x [y0, y1], clipped once.
    void fill_block(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool color);
    // Sets (or clears) the bits of `mask` in framebuffer byte `index`.
    void write_byte(long index, uint8_t mask, bool color);
    // Writes the set bits of a row pattern (pixel x at the most significant bit), clipped once.
    void write_bits(int x, int y, uint64_t bits, int count, bool color);
    // Writes an unclipped run starting at bit `first` of the buffer; false (nothing written)
    // when the run could reach past the buffer's end.
    bool write_word(long first, uint64_t bits, bool color);
    // One glyph's inked pixels, each as a scale x scale block; x may lie beyond the int range.
    void draw_glyph(int64_t x, int y, const uint8_t* glyph, int columns, int rows, int scale);
    // draw_char_scaled for a pen position beyond the int range; returns the exact advance.
    int64_t draw_char_scaled_at(int64_t x, int y, char c, int scale);
    // A line along a row (top == bottom) or a column (left == right), brushed.
    void draw_axis_line(int64_t left, int64_t top, int64_t right, int64_t bottom, bool color,
                        int arm);
    // The plain walk, for lines of at most a few thousand steps (no overflow in 32 bits).
    void draw_line_walk(int x0, int y0, int x1, int y1, bool color, int arm);
    // A sloped line drawn as the union of its brush stamps, row run by row run, over the
    // visible window only.
    void draw_line_runs(int x0, int y0, int x1, int y1, bool color, int arm);
    // set_pixel for coordinates that may lie beyond the int range.
    void set_pixel_wide(int64_t x, int64_t y, bool color);
    // Corner arc with a centre computed in 64-bit.
    void draw_corner_arc_wide(int64_t cx, int64_t cy, int radius, int quadrant, bool color);
    // The visible window: the screen intersected with the clip rectangle, inclusive bounds.
    int visible_left() const { return clip_enabled ? std::max(0, clip_x) : 0; }
    // Clamped at -1 so that a clip edge far to the left cannot wrap round to a large int.
    int visible_right() const {
        if (!clip_enabled) return width - 1;
        return int(std::clamp<int64_t>(int64_t(clip_x) + clip_width - 1, -1, width - 1));
    }
    int visible_top() const { return clip_enabled ? std::max(0, clip_y) : 0; }
    int visible_bottom() const {
        if (!clip_enabled) return height - 1;
        return int(std::clamp<int64_t>(int64_t(clip_y) + clip_height - 1, -1, height - 1));
    }

    uint8_t* buffer;
    int width;
    int height;
    const Font* current_font;
    bool clip_enabled;
    int clip_x;
    int clip_y;
    int clip_width;
    int clip_height;
    bool text_color;
};

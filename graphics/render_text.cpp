#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "graphics/low_level_render.h"

namespace {

// Pen positions are kept in 64 bits so that long advances cannot overflow; results are limited to
// the int range. A glyph at natural size whose pen lies beyond that range is drawn at its end,
// where it is off-screen just the same.
int to_int(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void LowLevelRenderer::draw_glyph(int64_t x, int y, const uint8_t* glyph, int columns, int rows,
                                  int scale) {
    if (rows <= 0 || columns <= 0) return;
    if (int64_t(columns) * scale > 64) {
        // Too wide for one row pattern: block by block.
        for (int column = 0; column < columns; ++column)
            for (int row = 0; row < rows; ++row)
                if (glyph[column] & (1 << row))
                    fill_block(x + int64_t(scale) * column,
                               int64_t(y) + int64_t(scale) * row,
                               x + int64_t(scale) * column + scale - 1,
                               int64_t(y) + int64_t(scale) * row + scale - 1, text_color);
        return;
    }
    // At most 64 pixels wide: nothing of it shows from beyond the int range.
    if (x < INT32_MIN || x > INT32_MAX) return;
    // The glyph's rows as patterns, each inked column widened to `scale` pixels; only the set
    // bits of each column are visited.
    const uint64_t block = scale == 64 ? ~uint64_t(0) : ((uint64_t(1) << scale) - 1);
    uint64_t row_bits[8] = {};
    for (int column = 0; column < columns; ++column) {
        const uint64_t widened = block << (64 - scale * (column + 1));
        for (unsigned bits = glyph[column] & ((1u << rows) - 1); bits; bits &= bits - 1)
            row_bits[__builtin_ctz(bits)] |= widened;
    }
    const int64_t top_visible = visible_top(), bottom_visible = visible_bottom();
    // A glyph wholly between the visible columns needs no clipping along its rows.
    const bool columns_visible = x >= visible_left() && x + columns * scale - 1 <= visible_right();
    for (int row = 0; row < rows; ++row) {
        if (!row_bits[row]) continue;
        const int64_t top = int64_t(y) + int64_t(scale) * row;
        const int64_t first = std::max(top, top_visible);
        const int64_t last = std::min(top + scale - 1, bottom_visible);
        for (int64_t screen_row = first; screen_row <= last; ++screen_row) {
            const long bit = long(screen_row) * width + x;
            if (columns_visible && write_word(bit, row_bits[row], text_color)) continue;
            write_bits(int(x), int(screen_row), row_bits[row], columns * scale, text_color);
        }
    }
}

int LowLevelRenderer::draw_char_vcol(int x, int y, char c) {
    if (!current_font) {
        fprintf(stderr, "[draw_char_vcol] current_font is null!\n");
        return 0;
    }
    const int code = static_cast<signed char>(c);
    if (code < 32 || code > 127) {
        fprintf(stderr, "[draw_char_vcol] char out of range: %d\n", code);
        return 0;
    }
    const int index = code - 32;
    if (index >= current_font->get_num_chars()) {
        fprintf(stderr, "[draw_char_vcol] font_idx out of range: %d\n", index);
        return 0;
    }
    const uint8_t* glyph = current_font->get_char_data(index);
    if (!glyph) {
        fprintf(stderr, "[draw_char_vcol] char_data is null for idx %d\n", index);
        return 0;
    }
    // A space is always zero wide, whatever its glyph holds.
    const int width = code == 32 ? 0 : current_font->drawn_width(index);
    draw_glyph(x, y, glyph, width, std::min(current_font->get_char_height(), 8), 1);
    return width;
}

void LowLevelRenderer::draw_string(int x, int y, const char* text, int spacing) {
    if (!current_font || !text) return;
    int64_t cx = x;
    for (const char* p = text; *p; ++p) cx += draw_char_vcol(to_int(cx), y, *p) + int64_t(spacing);
}

int LowLevelRenderer::draw_char_scaled(int x, int y, char c, int scale) {
    return to_int(draw_char_scaled_at(x, y, c, scale));
}

int64_t LowLevelRenderer::draw_char_scaled_at(int64_t x, int y, char c, int scale) {
    const int code = static_cast<signed char>(c);
    if (!current_font || code <= 31) return 0;
    if (scale < 1) scale = 1;
    const uint8_t* glyph = current_font->get_char_data(code - 32);
    if (!glyph) return 0;
    const int width = current_font->drawn_width(code - 32);
    draw_glyph(x, y, glyph, width, std::min(current_font->get_char_height(), 8), scale);
    return int64_t(scale) * width;
}

int LowLevelRenderer::draw_string_scaled(int x, int y, const char* text, int scale, int spacing) {
    if (!current_font) return 0;
    if (!text) return x;
    int64_t cx = x;
    for (const char* p = text; *p; ++p)
        cx += draw_char_scaled_at(cx, y, *p, scale) + int64_t(scale) * spacing;
    return to_int(cx);
}

/*
 * Draws into a one-bit framebuffer kept as one continuous bit stream, where pixel (x, y) is bit y
 * * width + x and rows are not padded to whole bytes. Spans, blocks and bit runs are first cut to
 * the visible range, then turned into byte positions. fill_block falls back on fill_span, and
 * write_bits on single bytes when write_word declines. write_byte and write_word do no clipping,
 * so their callers must pass positions already inside the buffer.
 */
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

// The rectangle is half-open: clip_x 10 with clip_width 5 accepts x from 10 to 14. The sums use 64
// bits so that a rectangle reaching past the int range does not overflow. With clipping off even
// off-screen points pass, so this does not replace a bounds check.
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

void LowLevelRenderer::set_pixel_wide(int64_t x, int64_t y, bool color) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    set_pixel(int(x), int(y), color);
}

bool LowLevelRenderer::get_pixel(int x, int y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return false;
    // With width 400, pixel (10, 1) is bit 410: byte 51, mask 0x20.
    const int n = y * width + x;
    return (buffer[n >> 3] & (0x80 >> (n & 7))) != 0;
}

void LowLevelRenderer::fill_span(int64_t x0_wide, int64_t x1_wide, int64_t y_wide, bool color) {
    if (y_wide < visible_top() || y_wide > visible_bottom()) return;
    // Rejected before narrowing: a span wholly beyond the int range must not wrap onto the screen.
    if (x0_wide > visible_right() || x1_wide < visible_left()) return;
    const int x0 = int(std::max<int64_t>(x0_wide, visible_left()));
    const int x1 = int(std::min<int64_t>(x1_wide, visible_right()));
    const int y = int(y_wide);
    if (x0 > x1) return;
    // The span is a contiguous run of the bit stream: a masked first byte, whole bytes, a
    // masked last byte.
    const long first = long(y) * width + x0;
    const long last = long(y) * width + x1;
    const long first_byte = first >> 3, last_byte = last >> 3;
    // For x 3 to 12 on row 0, head is 0x1F and tail is 0xF8. For x 2 to 5 both ends share a byte,
    // and 0x3F & 0xFC leaves 0x3C.
    const uint8_t head = uint8_t(0xFF >> (first & 7));
    const uint8_t tail = uint8_t(0xFF << (7 - (last & 7)));
    if (first_byte == last_byte) {
        write_byte(first_byte, uint8_t(head & tail), color);
        return;
    }
    write_byte(first_byte, head, color);
    if (last_byte - first_byte > 1)
        memset(buffer + first_byte + 1, color ? 0xFF : 0x00, size_t(last_byte - first_byte - 1));
    write_byte(last_byte, tail, color);
}

void LowLevelRenderer::fill_block(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool color) {
    y0 = std::max<int64_t>(y0, visible_top());
    y1 = std::min<int64_t>(y1, visible_bottom());
    if (y0 > y1) return;
    // Whole visible rows are one run of the bit stream.
    if (x0 <= 0 && x1 >= width - 1 && visible_left() == 0 && visible_right() == width - 1) {
        const long first = long(y0) * width, last = long(y1) * width + width - 1;
        // memset needs whole bytes at both ends. With width 12, rows 0 to 1 end at bit 23 and fill
        // three bytes, while row 0 alone ends at bit 11 and goes through fill_span.
        if ((first & 7) == 0 && (last & 7) == 7) {
            memset(buffer + (first >> 3), color ? 0xFF : 0x00, size_t((last - first + 1) >> 3));
            return;
        }
    }
    for (int64_t y = y0; y <= y1; ++y) fill_span(x0, x1, y, color);
}

void LowLevelRenderer::write_byte(long index, uint8_t mask, bool color) {
    if (color)
        buffer[index] |= mask;
    else
        buffer[index] &= uint8_t(~mask);
}

bool LowLevelRenderer::write_word(long first, uint64_t bits, bool color) {
    const long byte = first >> 3;
    // Too close to the buffer's end nothing is written, and the caller has to draw the run another
    // way.
    if (byte + 9 > buffer_size()) return false;
    // Nine bytes hold any 64-bit run: one big-endian word and a spill byte.
    const int offset = int(first & 7);
    uint64_t word;
    memcpy(&word, buffer + byte, 8);
    word = __builtin_bswap64(word);
    const uint64_t high = bits >> offset;
    word = color ? (word | high) : (word & ~high);
    word = __builtin_bswap64(word);
    memcpy(buffer + byte, &word, 8);
    if (offset) {
        // With offset 3, the run's lowest three bits fall past the word; shifted left by 5 they
        // become the top bits of the ninth byte.
        const uint8_t spill = uint8_t(bits << (8 - offset));
        if (spill) write_byte(byte + 8, spill, color);
    }
    return true;
}

void LowLevelRenderer::write_bits(int x, int y, uint64_t bits, int count, bool color) {
    // `bits` holds pixels x .. x + count - 1 from its most significant bit down.
    if (y < visible_top() || y > visible_bottom() || count <= 0) return;
    const int left = visible_left(), right = visible_right();
    if (x < left) {
        // With x -3, left 0 and count 8, the first three bits are dropped and five pixels remain
        // from x 0.
        const int64_t cut = int64_t(left) - x;
        if (cut >= count) return;
        bits <<= cut;
        count -= int(cut);
        x = left;
    }
    if (int64_t(x) + count - 1 > right) count = int(std::max<int64_t>(0, int64_t(right) - x + 1));
    if (count <= 0) return;
    // Clears whatever lies below the run, including pixels cut off on the right, because
    // write_word draws all 64 bits. count must be 1 to 64 for the shift to be defined.
    bits &= ~uint64_t(0) << (64 - count);
    const long first = long(y) * width + x;
    if (write_word(first, bits, color)) return;
    const int offset = int(first & 7);
    const unsigned __int128 aligned = (unsigned __int128)bits << (64 - offset);
    // Offset 3 with 10 pixels touches two bytes. Stopping there keeps the loop inside the buffer
    // on its last bytes.
    const int bytes = (offset + count + 7) >> 3;
    for (int i = 0; i < bytes; ++i) {
        const uint8_t mask = uint8_t(aligned >> (120 - 8 * i));
        if (mask) write_byte((first >> 3) + i, mask, color);
    }
}

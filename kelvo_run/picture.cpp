/*
 * Enlarges a one-bit framebuffer into a byte-per-pixel picture by stretching each source row
 * sideways once and then copying it downwards.
 */
#include "kelvo_run/picture.h"

#include <cstring>

Picture capture_framebuffer(const uint8_t* framebuffer, int width, int height, int scale) {
    Picture picture(width * scale, height * scale);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &picture.lit[size_t(y) * scale * picture.width];
        for (int x = 0; x < width; ++x)
            memset(row + x * scale, framebuffer_bit(framebuffer, width, x, y), size_t(scale));
        // At scale 3, copies 1 and 2 fill the rows below; at scale 1 nothing is copied.
        for (int copy = 1; copy < scale; ++copy)
            memcpy(row + size_t(copy) * picture.width, row, size_t(picture.width));
    }
    return picture;
}

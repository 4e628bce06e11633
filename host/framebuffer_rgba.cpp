/*
 * Expands one-bit pixels through a table built once at start-up, so that each framebuffer byte
 * costs a single 32-byte copy.
 */
#include "host/framebuffer_rgba.h"

#include <array>
#include <cstring>

namespace {

// For each byte value, the eight RGBA pixels it stands for (32 bytes).
struct ExpansionTable {
    std::array<std::array<uint32_t, 8>, 256> pixels;
    ExpansionTable() {
        const uint8_t white[4] = {255, 255, 255, 255};
        const uint8_t black[4] = {0, 0, 0, 255};
        uint32_t white_word, black_word;
        // Copying the bytes keeps them in R, G, B, A order in memory whatever the machine's byte
        // order.
        memcpy(&white_word, white, 4);
        memcpy(&black_word, black, 4);
        for (int value = 0; value < 256; ++value)
            for (int bit = 0; bit < 8; ++bit)
                pixels[value][bit] = (value & (0x80 >> bit)) ? white_word : black_word;
    }
};

const ExpansionTable table;

}  // namespace

void framebuffer_to_rgba(const uint8_t* framebuffer, int width, int height, uint8_t* rgba) {
    const long pixels = long(width) * height;
    const long whole_bytes = pixels / 8;
    for (long i = 0; i < whole_bytes; ++i)
        memcpy(rgba + i * 32, table.pixels[framebuffer[i]].data(), 32);
    // Twelve pixels give one whole byte and a tail of 4, which copies 16 bytes and stays within
    // rgba.
    const int tail = int(pixels % 8);
    if (tail) memcpy(rgba + whole_bytes * 32, table.pixels[framebuffer[whole_bytes]].data(), tail * 4);
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A screen capture, or a picture read from a file: one byte per pixel, 1 = lit (white).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> lit;

    Picture() = default;
    Picture(int width, int height) : width(width), height(height), lit(size_t(width) * height) {}
    uint8_t at(int x, int y) const { return lit[size_t(y) * width + x]; }
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && lit == other.lit;
    }
};

// A one-bit framebuffer (rows of width/8 bytes, leftmost pixel in the top bit) drawn `scale`
// times larger.
Picture capture_framebuffer(const uint8_t* framebuffer, int width, int height, int scale);

inline bool framebuffer_bit(const uint8_t* framebuffer, int width, int x, int y) {
    const int n = y * width + x;
    return (framebuffer[n >> 3] >> (7 - (n & 7))) & 1;
}

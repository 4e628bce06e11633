#include "host/framebuffer_rgba.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The literal conversion: pixel n takes bit (7 - n % 8) of byte n / 8.
std::vector<uint8_t> literal_rgba(const std::vector<uint8_t>& framebuffer, int width, int height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = y * width + x;
            const bool bit = (framebuffer[n / 8] >> (7 - n % 8)) & 1;
            const uint8_t value = bit ? 255 : 0;
            rgba[size_t(n) * 4 + 0] = value;
            rgba[size_t(n) * 4 + 1] = value;
            rgba[size_t(n) * 4 + 2] = value;
            rgba[size_t(n) * 4 + 3] = 255;
        }
    return rgba;
}

constexpr size_t GUARD = 64;
constexpr uint8_t GUARD_BYTE = 0xA5;

// Converts with guard bytes after the image, which must stay untouched.
std::vector<uint8_t> fast_rgba(const std::vector<uint8_t>& framebuffer, int width, int height) {
    const size_t size = size_t(width) * height * 4;
    std::vector<uint8_t> rgba(size + GUARD, GUARD_BYTE);
    framebuffer_to_rgba(framebuffer.data(), width, height, rgba.data());
    for (size_t i = size; i < rgba.size(); ++i)
        EXPECT_EQ(rgba[i], GUARD_BYTE) << "written past the image at byte " << i;
    rgba.resize(size);
    return rgba;
}

// The lit pixels of an RGBA image, checking that every pixel is opaque black or white.
std::vector<int> white_pixels(const std::vector<uint8_t>& rgba) {
    std::vector<int> white;
    for (size_t n = 0; n < rgba.size() / 4; ++n) {
        const uint8_t* p = &rgba[n * 4];
        const bool is_white = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
        const bool is_black = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
        EXPECT_TRUE(is_white || is_black) << "pixel " << n;
        if (is_white) white.push_back(int(n));
    }
    return white;
}

}  // namespace

TEST(FramebufferRgba, KnownFrames) {
    const int W = 400, H = 300, BYTES = W * H / 8;
    struct Case {
        const char* name;
        int byte_index;
        uint8_t value;
        std::vector<int> lit;  // pixel numbers y * W + x; all of them when `value` fills the frame
    };
    const Case cases[] = {
        {"all zero", -1, 0x00, {}},
        {"top-left pixel", 0, 0x80, {0}},
        {"x = 7 of row 0", 0, 0x01, {7}},
        {"byte 50 starts row 1", 50, 0x80, {W}},
        {"last byte", BYTES - 1, 0x01, {W * H - 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> framebuffer(BYTES, 0);
        if (c.byte_index >= 0) framebuffer[size_t(c.byte_index)] = c.value;
        EXPECT_EQ(white_pixels(fast_rgba(framebuffer, W, H)), c.lit) << c.name;
    }
    const std::vector<uint8_t> all_white(BYTES, 0xFF);
    EXPECT_EQ(white_pixels(fast_rgba(all_white, W, H)).size(), size_t(W * H));
}

TEST(FramebufferRgba, MatchesTheLiteralConversionOnRandomFrames) {
    std::mt19937 random(12345);
    // Odd sizes exercise a bit stream whose rows do not start on byte boundaries.
    const int sizes[][2] = {{400, 300}, {13, 7}, {1, 1}, {9, 3}, {64, 2}, {3, 5}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int round = 0; round < 20; ++round) {
            std::vector<uint8_t> framebuffer(size_t(w * h + 7) / 8);
            for (uint8_t& byte : framebuffer) byte = uint8_t(random());
            ASSERT_EQ(fast_rgba(framebuffer, w, h), literal_rgba(framebuffer, w, h))
                << w << " x " << h << ", round " << round;
        }
    }
}

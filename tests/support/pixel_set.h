/*
 * Tests read a renderer's lit pixels into ordered coordinate sets and compare those sets as
 * values. TestScreen supplies a zeroed buffer and the renderer drawing into it; the lit_pixels
 * functions scan that renderer, whole or within a box. EXPECT_PIXELS compares two sets and, on a
 * mismatch, attaches the picture of where they differ.
 */
#pragma once
// Helpers for pixel tests: the set of lit pixels of a framebuffer, and a readable picture of a
// difference so that a failing test shows what was drawn against what was wanted.
#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/low_level_render.h"

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

inline PixelSet lit_pixels(const LowLevelRenderer& renderer) {
    PixelSet lit;
    for (int y = 0; y < renderer.get_height(); ++y)
        for (int x = 0; x < renderer.get_width(); ++x)
            if (renderer.get_pixel(x, y)) lit.insert({x, y});
    return lit;
}

// Both corners are inclusive: x0 = 2, x1 = 4 reads three columns. A box with x1 < x0 or y1 < y0
// gives an empty set.
inline PixelSet lit_pixels_in(const LowLevelRenderer& renderer, int x0, int y0, int x1, int y1) {
    PixelSet lit;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (renderer.get_pixel(x, y)) lit.insert({x, y});
    return lit;
}

// Picture of the bounding box of both sets: '#' in both, '+' only drawn, '-' only wanted.
inline std::string pixel_diff_picture(const PixelSet& drawn, const PixelSet& wanted) {
    if (drawn.empty() && wanted.empty()) return "(both empty)\n";
    // Start inside out so the first pixel replaces all four bounds; the return above guarantees
    // there is one.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    for (const PixelSet* set : {&drawn, &wanted})
        for (const Pixel& p : *set) {
            x0 = std::min(x0, p.first);
            x1 = std::max(x1, p.first);
            y0 = std::min(y0, p.second);
            y1 = std::max(y1, p.second);
        }
    std::ostringstream out;
    out << "origin (" << x0 << "," << y0 << "); '#' both, '+' drawn only, '-' wanted only\n";
    // Boxes up to 161 columns by 81 rows are drawn; for larger ones only the differing pixels are
    // listed.
    if (x1 - x0 > 160 || y1 - y0 > 80) {
        for (const Pixel& p : drawn)
            if (!wanted.count(p)) out << "  extra (" << p.first << "," << p.second << ")\n";
        for (const Pixel& p : wanted)
            if (!drawn.count(p)) out << "  missing (" << p.first << "," << p.second << ")\n";
        return out.str();
    }
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const bool d = drawn.count({x, y}) > 0, w = wanted.count({x, y}) > 0;
            out << (d && w ? '#' : d ? '+' : w ? '-' : '.');
        }
        out << '\n';
    }
    return out.str();
}

// A framebuffer-backed renderer for tests.
struct TestScreen {
    // One bit per pixel, rounded up to whole bytes: 10 x 5 is 50 bits, so 57 / 8 = 7 bytes.
    explicit TestScreen(int width = 400, int height = 300)
        : bytes(size_t((width * height + 7) / 8), 0), renderer(bytes.data(), width, height) {}
    // Must stay declared before renderer: members initialise in declaration order, and renderer's
    // constructor takes bytes.data().
    std::vector<uint8_t> bytes;
    LowLevelRenderer renderer;
};

// Each argument is evaluated once, so an expression that draws or scans does not run again for the
// message.
#define EXPECT_PIXELS(drawn, wanted)                                                        \
    do {                                                                                    \
        const PixelSet drawn_set_ = (drawn);                                                \
        const PixelSet wanted_set_ = (wanted);                                              \
        EXPECT_TRUE(drawn_set_ == wanted_set_) << pixel_diff_picture(drawn_set_, wanted_set_); \
    } while (0)

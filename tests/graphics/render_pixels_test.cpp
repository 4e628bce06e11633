/*
 * Checks pixels, lines and rectangles bit by bit against expected results worked out by hand. Most
 * tests build a fresh TestScreen, draw on it and read the lit pixels back as a set, so the order
 * of drawing does not matter but a stray pixel counts as much as a missing one. The pixel tests
 * fix the byte layout, the clip rules and the whole-buffer operations; the line and rectangle
 * tests then go through tables of named cases. A new screen per case keeps the pixels of one case
 * out of the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/pixel_set.h"

namespace {

// Both ends are included, and x1 < x0 gives an empty set.
PixelSet row_span(int x0, int x1, int y) {
    PixelSet set;
    for (int x = x0; x <= x1; ++x) set.insert({x, y});
    return set;
}

// Takes inclusive corners, while the renderer takes a width and height: block(3, 4, 5, 5) is the 3
// x 2 rectangle at (3, 4).
PixelSet block(int x0, int y0, int x1, int y1) {
    PixelSet set;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) set.insert({x, y});
    return set;
}

TEST(RenderPixels, BitLayout) {
    struct Case {
        int x, y;
        int byte;
        uint8_t value;
    };
    // A row of 400 pixels takes 50 bytes and the leftmost pixel is the high bit. So (399, 299) is
    // in byte 299 * 50 + 399 / 8 = 14999, and as 399 % 8 = 7 it is the lowest bit, 0x01.
    const Case cases[] = {
        {0,   0,   0,     0x80},
        {7,   0,   0,     0x01},
        {8,   0,   1,     0x80},
        {0,   1,   50,    0x80},
        {399, 0,   49,    0x01},
        {399, 299, 14999, 0x01},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.set_pixel(c.x, c.y, true);
        // Scanning the whole buffer also catches a second write at a wrong address.
        for (int i = 0; i < 15000; ++i)
            ASSERT_EQ(screen.bytes[size_t(i)], i == c.byte ? c.value : 0)
                << "pixel (" << c.x << "," << c.y << ") byte " << i;
    }
}

TEST(RenderPixels, OutsideTheScreenChangesNothing) {
    TestScreen screen;
    // Without a bounds check on x, (400, 0) would land in byte 50, the start of row 1. INT_MIN is
    // written as a subtraction because 2147483648 does not fit in an int literal.
    for (auto [x, y] : std::vector<Pixel>{{-1, 0}, {400, 0}, {0, 300}, {0, -1}, {-2147483647 - 1, 5}})
        screen.renderer.set_pixel(x, y, true);
    EXPECT_PIXELS(lit_pixels(screen.renderer), PixelSet{});
}

TEST(RenderPixels, ClearingAPixelKeepsTheRestOfItsByte) {
    TestScreen screen;
    screen.bytes[3] = 0xFF;
    screen.renderer.set_pixel(26, 0, false);  // bit 5 of byte 3
    EXPECT_EQ(screen.bytes[3], 0xDF);
    // A second clear must change nothing; an implementation that toggled the bit would bring back
    // 0xFF.
    screen.renderer.set_pixel(26, 0, false);
    EXPECT_EQ(screen.bytes[3], 0xDF);
}

TEST(RenderPixels, ClipEdges) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    // The arguments are origin and size, so columns and rows 10 to 14 are inside and 15 is the
    // first one outside.
    r.set_clip_rect(10, 10, 5, 5);
    EXPECT_TRUE(r.is_clipping_enabled());
    for (int i = 0; i < 20; ++i) {
        r.set_pixel(i, 12, true);
        r.set_pixel(12, i, true);
    }
    PixelSet wanted = row_span(10, 14, 12);
    for (int y = 10; y <= 14; ++y) wanted.insert({12, y});
    EXPECT_PIXELS(lit_pixels(r), wanted);
    EXPECT_TRUE(r.is_point_in_clip_rect(14, 14));
    EXPECT_FALSE(r.is_point_in_clip_rect(15, 14));
    EXPECT_FALSE(r.is_point_in_clip_rect(9, 10));
}

TEST(RenderPixels, EmptyClipDrawsNothingUntilReset) {
    struct Clip {
        int x, y, w, h;
    };
    // A zero or negative size means an empty clip, not an absent one. The last two cases add a
    // negative size to INT_MIN, so computing x + w or y + h in int would overflow.
    const Clip clips[] = {
        {0, 0, 0, 300}, {0, 0, 400, 0}, {0, 0, -5, 300}, {50, 50, 10, -1},
        {-2147483647 - 1, 0, -10, 300}, {0, -2147483647 - 1, 400, -10},
    };
    for (const Clip& c : clips) {
        TestScreen screen;
        LowLevelRenderer& r = screen.renderer;
        r.set_clip_rect(c.x, c.y, c.w, c.h);
        r.draw_filled_rectangle(-10, -10, 500, 400, true, 1);
        r.draw_line(0, 0, 399, 299, true, 3);
        r.draw_line(0, 5, 399, 5, true, 1);
        r.draw_filled_circle(200, 150, 100, true);
        r.set_pixel(1, 1, true);
        EXPECT_PIXELS(lit_pixels(r), PixelSet{});
        // The pixel refused above must now appear, and alone: nothing drawn under the empty clip
        // may show up later.
        r.reset_clip_rect();
        EXPECT_FALSE(r.is_clipping_enabled());
        r.set_pixel(1, 1, true);
        EXPECT_PIXELS(lit_pixels(r), (PixelSet{{1, 1}}));
    }
}

TEST(RenderPixels, ClearAndInvertIgnoreTheClip) {
    // Two bytes per row, four in all. The clip admits only pixel (0, 0), so a change in any other
    // bit proves that the clip was ignored; inverting 0x12 gives 0xED.
    TestScreen screen(16, 2);
    LowLevelRenderer& r = screen.renderer;
    r.set_clip_rect(0, 0, 1, 1);
    screen.bytes = {0x12, 0x34, 0x56, 0x78};
    r.invert_buffer();
    EXPECT_EQ(screen.bytes, (std::vector<uint8_t>{0xED, 0xCB, 0xA9, 0x87}));
    r.invert_buffer();
    EXPECT_EQ(screen.bytes, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    r.clear_buffer();
    EXPECT_EQ(screen.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(r.is_clipping_enabled());
}

TEST(RenderLines, ExactPixels) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1, thickness;
        PixelSet wanted;
    };
    // Both end points are drawn, and thickness 0 or -7 acts like 1. A thick line stamps a plus
    // with arms of thickness / 2 on each point: thickness 5 gives arms of 2, hence 9 pixels. In
    // "thick shallow" the stamps with arm 1 sit on (30, 30), (31, 31) and (32, 31).
    const Case cases[] = {
        {"shallow", 0, 0, 3, 1, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"reversed", 3, 1, 0, 0, 1, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"steep", 10, 10, 11, 14, 1, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {11, 14}}},
        {"diagonal", 5, 5, 8, 2, 0, {{5, 5}, {6, 4}, {7, 3}, {8, 2}}},
        {"point", 9, 9, 9, 9, 1, {{9, 9}}},
        {"negative thickness", 20, 20, 22, 20, -7, {{20, 20}, {21, 20}, {22, 20}}},
        {"plus stamp", 50, 50, 50, 50, 5,
         {{48, 50}, {49, 50}, {50, 50}, {51, 50}, {52, 50}, {50, 48}, {50, 49}, {50, 51}, {50, 52}}},
        {"thick shallow", 30, 30, 32, 31, 2,
         {{29, 30}, {30, 30}, {31, 30}, {30, 29}, {30, 31}, {31, 31}, {32, 31}, {31, 32},
          {33, 31}, {32, 30}, {32, 32}}},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.draw_line(c.x0, c.y0, c.x1, c.y1, true, c.thickness);
        SCOPED_TRACE(testing::Message() << c.name);
        EXPECT_PIXELS(lit_pixels(screen.renderer), c.wanted);
    }
}

// The arm is an integer half, so 2 and 3 both give 1, and 4 and 5 both give 2.
TEST(RenderLines, ThicknessTwoEqualsThree) {
    const int lines[][4] = {{10, 10, 60, 25}, {100, 200, 90, 120}, {5, 5, 5, 40}, {0, 299, 399, 0}};
    for (const auto& l : lines) {
        TestScreen two, three;
        two.renderer.draw_line(l[0], l[1], l[2], l[3], true, 2);
        three.renderer.draw_line(l[0], l[1], l[2], l[3], true, 3);
        EXPECT_EQ(two.bytes, three.bytes);
        TestScreen four, five;
        four.renderer.draw_line(l[0], l[1], l[2], l[3], true, 4);
        five.renderer.draw_line(l[0], l[1], l[2], l[3], true, 5);
        EXPECT_EQ(four.bytes, five.bytes);
        // Without this check the equalities above would also hold if thickness were ignored.
        EXPECT_NE(three.bytes, five.bytes);
    }
}

TEST(RenderRectangles, Outlines) {
    struct Case {
        const char* name;
        int x, y, w, h;
        PixelSet wanted;
    };
    PixelSet frame = row_span(2, 6, 3);
    for (const Pixel& p : row_span(2, 6, 6)) frame.insert(p);
    for (int y = 3; y <= 6; ++y) {
        frame.insert({2, y});
        frame.insert({6, y});
    }
    // The left edge is at x = 10 and the right one at x + w - 1 = 9, so both columns are lit over
    // rows 4 to 6.
    PixelSet zero_width;
    for (int y = 4; y <= 6; ++y) {
        zero_width.insert({9, y});
        zero_width.insert({10, y});
    }
    const Case cases[] = {
        {"one pixel", 0, 0, 1, 1, {{0, 0}}},
        {"frame", 2, 3, 5, 4, frame},
        {"width 0 puts the right edge at x - 1", 10, 4, 0, 3, zero_width},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.draw_rectangle(c.x, c.y, c.w, c.h, true, 1);
        SCOPED_TRACE(testing::Message() << c.name);
        EXPECT_PIXELS(lit_pixels(screen.renderer), c.wanted);
    }
}

TEST(RenderRectangles, Filled) {
    struct Case {
        const char* name;
        int x, y, w, h, thickness;
        PixelSet wanted;
    };
    // The plus stamp has no diagonal reach, so the widened block lacks its four corners.
    PixelSet widened = block(4, 4, 7, 6);  // 2 x 1 rectangle at (5, 5), arm 1
    for (const Pixel& p : PixelSet{{4, 4}, {7, 4}, {4, 6}, {7, 6}}) widened.erase(p);
    // Width 0 and height 0 differ: a zero height draws nothing, while a zero width still lights
    // columns x - 1 and x in each row.
    const Case cases[] = {
        {"plain", 3, 4, 3, 2, 1, block(3, 4, 5, 5)},
        {"height 0", 3, 4, 3, 0, 1, {}},
        {"negative height", 3, 4, 3, -2, 1, {}},
        {"width 0 rows run from x to x - 1", 8, 1, 0, 2, 1, block(7, 1, 8, 2)},
        {"thickness widens by the arm", 5, 5, 2, 1, 3, widened},
        {"right edge does not wrap", 397, 10, 10, 2, 1, block(397, 10, 399, 11)},
        {"left edge", -3, 0, 5, 1, 1, block(0, 0, 1, 0)},
        {"bottom edge", 0, 298, 2, 5, 1, block(0, 298, 1, 299)},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.draw_filled_rectangle(c.x, c.y, c.w, c.h, true, c.thickness);
        SCOPED_TRACE(testing::Message() << c.name);
        EXPECT_PIXELS(lit_pixels(screen.renderer), c.wanted);
    }
}

TEST(RenderRectangles, FillClearsInColourFalse) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    r.draw_filled_rectangle(0, 0, 400, 300, true, 1);
    r.draw_filled_rectangle(10, 20, 30, 2, false, 1);
    PixelSet lit = lit_pixels(r);
    EXPECT_EQ(lit.size(), 120000u - 60u);
    // The probes sit on the first and last cleared pixels, (10, 20) and (10 + 30 - 1, 20 + 2 - 1),
    // and on their neighbours just outside.
    EXPECT_FALSE(r.get_pixel(10, 20));
    EXPECT_FALSE(r.get_pixel(39, 21));
    EXPECT_TRUE(r.get_pixel(40, 21));
    EXPECT_TRUE(r.get_pixel(9, 20));
}

}  // namespace

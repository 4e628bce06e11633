// Arguments anywhere in the int range: every primitive returns promptly, writes only inside the
// buffer (the sanitizer build checks the arithmetic), and draws what shows of the shape.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "support/pixel_set.h"

namespace {

const int kValues[] = {INT_MIN, INT_MIN + 1, -2000000000, -1, 0, 1, 150, 399, 2000000000,
                       INT_MAX - 1, INT_MAX};

TEST(RenderExtremes, EveryPrimitiveCopesWithExtremeArguments) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    const uint8_t image[16] = {0xA5, 0x5A, 0xFF, 0x00, 0x81, 0x42, 0x24, 0x18,
                               0xA5, 0x5A, 0xFF, 0x00, 0x81, 0x42, 0x24, 0x18};
    for (int a : kValues)
        for (int b : kValues) {
            r.draw_line(a, b, b, a, true, 1);
            r.draw_line(a, 0, b, 299, true, a);
            r.draw_line(~a, b, a, ~b, false, b);
            r.draw_rectangle(a, b, a, b, true, 3);
            r.draw_filled_rectangle(a, b, b, a, true, 1);
            r.draw_filled_rectangle(b, 10, a, 5, false, b);
            r.draw_circle(a, b, b, true);
            r.draw_circle(200, b, a, false);
            r.draw_filled_circle(a, 150, b, true);
            r.draw_corner_arc(a, b, a, 1, true);
            r.draw_arc(b, 150, a, a, b, true);
            r.draw_rounded_rectangle(a, b, b, a, a, true, false);
            r.draw_rounded_rectangle(a, b, b, b, b, false, true);
            r.draw_rounded_rectangle(~b, ~b, b, a, INT_MAX, true, true);
            r.draw_filled_ellipse(200, 150, a, b, true);
            r.draw_filled_ellipse(a, b, b, a, false);
            r.draw_ellipse(200, 150, a, b, true);
            r.draw_ellipse(a, b, a, b, false);
            r.draw_ellipse(a, b, b, a, true);
            r.draw_ellipse(~a, 150, b, 2000000000, true);
            r.draw_triangle(a, b, b, a, 200, 150, true);
            r.draw_filled_triangle(a, b, b, a, 200, 150, true);
            r.draw_filled_triangle(a, a, b, b, a, b, false);
            r.draw_filled_triangle(a, 0, b, 0, 7, b, true);
            r.fill_bottom_flat_triangle(a, b, b, a, a, a, true);
            r.fill_top_flat_triangle(a, b, b, b, a, a, true);
            r.draw_filled_polygon({{a, b}, {b, a}, {200, 150}, {a, a}}, true);
            r.draw_bitmap(image, a, b, 8, 2, a < 0);
            r.set_clip_rect(a, b, b, a);
            r.draw_filled_rectangle(a, b, b, a, true, 1);
            r.draw_line(a, b, 200, 150, true, 1);
            r.reset_clip_rect();
        }
    SUCCEED();
}

TEST(RenderExtremes, RectanglesPastTheIntRangeDoNotWrap) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    r.draw_rectangle(INT_MAX - 5, 10, 10, 5, true, 1);
    r.draw_rectangle(10, INT_MAX - 2, 5, 10, true, 3);
    r.draw_filled_rectangle(INT_MAX - 5, 10, 10, 5, true, 1);
    r.draw_rounded_rectangle(INT_MAX - 5, 10, 10, 8, 2, true, false);
    r.draw_rounded_rectangle(INT_MAX - 5, 10, 10, 8, 2, true, true);
    EXPECT_PIXELS(lit_pixels(r), PixelSet{});
    // Reaching past the right end of the range: the top and bottom edges cross the screen.
    r.draw_rectangle(-5, 10, INT_MAX, 3, true, 1);
    PixelSet wanted;
    for (int x = 0; x < 400; ++x) {
        wanted.insert({x, 10});
        wanted.insert({x, 12});
    }
    EXPECT_PIXELS(lit_pixels(r), wanted);
}

TEST(RenderExtremes, HugeShapesShowTheirVisiblePart) {
    TestScreen disc;
    disc.renderer.draw_filled_circle(200, 150, 2000000000, true);
    EXPECT_EQ(lit_pixels(disc.renderer).size(), 120000u);

    TestScreen rect;
    rect.renderer.draw_filled_rectangle(-1000000000, -1000000000, INT_MAX, INT_MAX, true, 1);
    EXPECT_EQ(lit_pixels(rect.renderer).size(), 120000u);

    TestScreen rounded;
    rounded.renderer.draw_rounded_rectangle(-1000000000, -1000000000, 2000000000, 2000000000,
                                            INT_MAX, true, true);
    EXPECT_EQ(lit_pixels(rounded.renderer).size(), 120000u);

    // A circle whose top point is (200, 100): its rim is symmetric about x = 200 and nothing
    // lies above row 100; every visible row below is crossed twice.
    TestScreen rim;
    rim.renderer.draw_circle(200, 2000000100, 2000000000, true);
    const PixelSet lit = lit_pixels(rim.renderer);
    EXPECT_TRUE(lit.count({200, 100}));
    for (const Pixel& p : lit) {
        EXPECT_GE(p.second, 100);
        if (p.first > 0) {
            EXPECT_TRUE(lit.count({400 - p.first, p.second})) << p.first << "," << p.second;
        }
    }

    // Rims of radius 2e9 crossing the screen diagonally: a thin curve, about one pixel per row.
    for (bool ellipse : {false, true}) {
        TestScreen diagonal;
        const int offset = 1414213562;
        if (ellipse)
            diagonal.renderer.draw_ellipse(200 - offset, 150 - offset, 2000000000, 2000000000, true);
        else
            diagonal.renderer.draw_circle(200 - offset, 150 - offset, 2000000000, true);
        EXPECT_GE(lit_pixels(diagonal.renderer).size(), 250u) << ellipse;
        for (int y = 0; y < 300; ++y) {
            int count = 0;
            for (int x = 0; x < 400; ++x) count += diagonal.renderer.get_pixel(x, y);
            EXPECT_LE(count, 2) << "row " << y << " ellipse " << ellipse;
        }
    }

    // A far-off line through the screen lights one pixel per row it crosses (it is steep).
    TestScreen line;
    line.renderer.draw_line(-1000000000, -2000000000, 1000000400, 2000000300, true, 1);
    const PixelSet line_pixels = lit_pixels(line.renderer);
    for (int y = 0; y < 300; ++y) {
        int count = 0;
        for (int x = 0; x < 400; ++x) count += line.renderer.get_pixel(x, y);
        EXPECT_LE(count, 1) << "row " << y;
    }
    EXPECT_FALSE(line_pixels.empty());
}

}  // namespace

// Far-off or enormous arguments draw what reaches the screen; these calls return at once.
TEST(RenderExtremes, HugeShapesDrawOnlyWhatShows) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    r.draw_line(-2000000000, -2000000000, 2000000000, 2000000000, true, 1);
    PixelSet diagonal;
    for (int i = 0; i < 300; ++i) diagonal.insert({i, i});
    EXPECT_PIXELS(lit_pixels(r), diagonal);

    r.clear_buffer();
    r.draw_line(-2000000000, 150, 2000000000, 151, true, 2000000000);
    EXPECT_EQ(lit_pixels(r).size(), 400u * 300u);

    r.clear_buffer();
    r.draw_circle(200, 150, 2000000000, true);
    EXPECT_TRUE(lit_pixels(r).empty());
    r.draw_filled_circle(200, 150, 2000000000, true);
    EXPECT_EQ(lit_pixels(r).size(), 400u * 300u);

    // A huge circle whose edge crosses the screen: its top row is the screen's row 100.
    r.clear_buffer();
    r.draw_circle(200, 2000000100, 2000000000, true);
    EXPECT_TRUE(lit_pixels_in(r, 0, 0, 399, 99).empty());
    EXPECT_TRUE(r.get_pixel(200, 100));

    r.clear_buffer();
    r.draw_filled_circle(2000000000, 150, 1000, true);
    r.draw_circle(-2147483647 - 1, -2147483647 - 1, 2147483647, true);
    r.draw_triangle(-2000000000, -2000000000, 2000000000, -2000000000, 0, 2000000000, true);
    EXPECT_TRUE(lit_pixels(r).empty());
}

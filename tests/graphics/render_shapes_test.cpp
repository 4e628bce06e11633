/*
 * Checks circles, arcs, rounded rectangles, triangles, ellipses, polygons and bitmaps pixel by
 * pixel on fresh in-memory screens. Small shapes are compared with sets written out by hand
 * through the helpers at the top, which build sets from offsets, row spans or half-widths. Larger
 * or composite shapes are compared with what simpler primitives draw, for example a polygon with
 * its triangles or an arc with part of a full circle. Such comparisons show that two calls agree,
 * so they rely on other tests to fix the simpler primitive's own pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "support/pixel_set.h"

namespace {

// Offsets are relative to the centre, with y growing downwards, so {0, 1} is the pixel below it.
PixelSet around(int cx, int cy, const std::vector<Pixel>& offsets) {
    PixelSet set;
    for (const Pixel& o : offsets) set.insert({cx + o.first, cy + o.second});
    return set;
}

// Both ends are included: row_span(5, 5, 6) is the single pixel (5, 6).
PixelSet row_span(int x0, int x1, int y) {
    PixelSet set;
    for (int x = x0; x <= x1; ++x) set.insert({x, y});
    return set;
}

// Parts may overlap; a pixel found in several of them is kept once.
PixelSet join(std::initializer_list<PixelSet> parts) {
    PixelSet set;
    for (const PixelSet& part : parts) set.insert(part.begin(), part.end());
    return set;
}

// Only the rim is collected, that is the points whose horizontal and vertical distances add up to
// exactly r: 12 pixels for r = 3.
PixelSet diamond(int cx, int cy, int r) {
    PixelSet set;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (std::abs(dx) + std::abs(dy) == r) set.insert({cx + dx, cy + dy});
    return set;
}

// Rows of a shape centred on (cx, cy): half-widths for the rows -n .. n.
PixelSet rows_of(int cx, int cy, const std::vector<int>& half_widths) {
    PixelSet set;
    // The list needs an odd length to be centred: five entries give n = 2 and rows cy - 2 to cy +
    // 2. A half-width of 0 is still one pixel, not an empty row.
    const int n = int(half_widths.size()) / 2;
    for (int i = 0; i < int(half_widths.size()); ++i)
        for (const Pixel& p : row_span(cx - half_widths[size_t(i)], cx + half_widths[size_t(i)], cy - n + i))
            set.insert(p);
    return set;
}

TEST(RenderCircles, Outline) {
    struct Case {
        int radius;
        PixelSet wanted;
    };
    // A negative radius draws nothing, while radius 0 is the centre pixel. At radius 3 the rounded
    // rim coincides with a diamond.
    const Case cases[] = {
        {-1, {}},
        {0, {{50, 40}}},
        {1, around(50, 40, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}})},
        {3, diamond(50, 40, 3)},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.draw_circle(50, 40, c.radius, true);
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        EXPECT_PIXELS(lit_pixels(screen.renderer), c.wanted);
    }
}

TEST(RenderCircles, Filled) {
    struct Case {
        int radius;
        PixelSet wanted;
    };
    // The disc is not just the outline filled in: for radius 3 the rows two away from the centre
    // reach 2 pixels to each side, where the outline's diamond has only 1.
    const Case cases[] = {
        {-2, {}},
        {0, {{50, 40}}},
        {1, rows_of(50, 40, {0, 1, 0})},
        {2, rows_of(50, 40, {0, 1, 2, 1, 0})},
        {3, rows_of(50, 40, {0, 2, 2, 3, 2, 2, 0})},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.draw_filled_circle(50, 40, c.radius, true);
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        EXPECT_PIXELS(lit_pixels(screen.renderer), c.wanted);
    }
}

TEST(RenderCircles, CornerArcs) {
    // The lower right quarter of the radius 3 rim, both axis points included. Neighbouring
    // quadrants therefore share a pixel, such as {3, 0} for quadrants 0 and 1.
    const std::vector<Pixel> quarter = {{3, 0}, {2, 1}, {1, 2}, {0, 3}};
    auto mirrored = [&](int sx, int sy) {
        std::vector<Pixel> out;
        for (const Pixel& p : quarter) out.push_back({sx * p.first, sy * p.second});
        return around(20, 20, out);
    };
    // Quadrants run from lower right through upper right and upper left to lower left. The numbers
    // 4 and -1 name no quadrant and must draw nothing.
    const PixelSet wanted[] = {mirrored(1, 1), mirrored(1, -1), mirrored(-1, -1), mirrored(-1, 1),
                               {}, {}};
    const int quadrants[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) {
        TestScreen screen;
        screen.renderer.draw_corner_arc(20, 20, 3, quadrants[i], true);
        SCOPED_TRACE(testing::Message() << "quadrant " << quadrants[i]);
        EXPECT_PIXELS(lit_pixels(screen.renderer), wanted[i]);
    }
}

TEST(RenderCircles, Arcs) {
    const int cx = 100, cy = 100, r = 20;
    TestScreen full;
    full.renderer.draw_circle(cx, cy, r, true);
    const PixelSet circle = lit_pixels(full.renderer);
    // Picks the pixels of the full circle whose offset from the centre satisfies the predicate.
    // The expected arcs thus take their rim from draw_circle, and the cases test only which angles
    // are kept.
    auto select = [&](auto keep) {
        PixelSet set;
        for (const Pixel& p : circle)
            if (keep(p.first - cx, p.second - cy)) set.insert(p);
        return set;
    };
    struct Case {
        int start, end;
        PixelSet wanted;
    };
    // Angles count modulo 360, so 360 to 450 equals 0 to 90, and a start beyond the end runs
    // through 0: 300 to 60 equals -60 to 60. The test dy * dy < 3 * dx * dx means less than 60
    // degrees from the x axis, as tan 60 is the square root of 3; no whole-number offset lies
    // exactly on that limit. From 0 to 360 both ends are the same angle, which leaves one pixel,
    // not a full circle.
    const Case cases[] = {
        // Clockwise on screen: from the rightmost point down to the bottom point.
        {0, 90, select([](int dx, int dy) { return dx >= 0 && dy >= 0; })},
        {360, 450, select([](int dx, int dy) { return dx >= 0 && dy >= 0; })},
        {300, 60, select([](int dx, int dy) { return dx > 0 && dy * dy < 3 * dx * dx; })},
        {-60, 60, select([](int dx, int dy) { return dx > 0 && dy * dy < 3 * dx * dx; })},
        {0, 360, {{cx + r, cy}}},
        {180, 270, select([](int dx, int dy) { return dx <= 0 && dy <= 0; })},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.draw_arc(cx, cy, r, c.start, c.end, true);
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        EXPECT_PIXELS(lit_pixels(screen.renderer), c.wanted);
    }
    // The negative radius must win even over an almost complete range of angles.
    TestScreen none;
    none.renderer.draw_arc(cx, cy, -1, 0, 359, true);
    EXPECT_PIXELS(lit_pixels(none.renderer), PixelSet{});
}

TEST(RenderRoundedRectangles, RadiusZeroIsAPlainRectangle) {
    for (bool filled : {false, true}) {
        TestScreen rounded, plain;
        rounded.renderer.draw_rounded_rectangle(5, 6, 20, 10, 0, true, filled);
        if (filled)
            plain.renderer.draw_filled_rectangle(5, 6, 20, 10, true, 1);
        else
            plain.renderer.draw_rectangle(5, 6, 20, 10, true, 1);
        SCOPED_TRACE(testing::Message() << filled);
        EXPECT_PIXELS(lit_pixels(rounded.renderer), lit_pixels(plain.renderer));
    }
}

TEST(RenderRoundedRectangles, RadiusIsClampedToHalfTheShorterSide) {
    for (bool filled : {false, true}) {
        // The shorter side is 9, so the limit is 9 / 2 = 4: the values are the limit itself, one
        // above it and one far above it.
        for (int radius : {4, 5, 1000}) {
            TestScreen big, half;
            big.renderer.draw_rounded_rectangle(5, 6, 20, 9, radius, true, filled);
            half.renderer.draw_rounded_rectangle(5, 6, 20, 9, 4, true, filled);
            SCOPED_TRACE(testing::Message() << "radius " << radius << " filled " << filled);
            EXPECT_PIXELS(lit_pixels(big.renderer), lit_pixels(half.renderer));
        }
        // At the lower end a negative radius is clamped to 0, which gives square corners.
        TestScreen negative, zero;
        negative.renderer.draw_rounded_rectangle(5, 6, 20, 9, -3, true, filled);
        zero.renderer.draw_rounded_rectangle(5, 6, 20, 9, 0, true, filled);
        EXPECT_PIXELS(lit_pixels(negative.renderer), lit_pixels(zero.renderer));
    }
}

TEST(RenderRoundedRectangles, OutlineEdgesAndCorners) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    // With radius 6 the straight part of the top edge runs from x = 6 to 30 - 6 - 1 = 23, and that
    // of the left edge from y = 6 to 16 - 6 - 1 = 9.
    r.draw_rounded_rectangle(0, 0, 30, 16, 6, true, false);
    EXPECT_PIXELS(lit_pixels_in(r, 0, 0, 29, 0), row_span(6, 23, 0));
    PixelSet left_column;
    for (int y = 6; y <= 9; ++y) left_column.insert({0, y});
    EXPECT_PIXELS(lit_pixels_in(r, 0, 0, 0, 15), left_column);
    // Corners are the radius-6 walk; the shape is symmetric about both axes.
    PixelSet lit = lit_pixels(r);
    // The mirror image of column x is 29 - x and that of row y is 15 - y, because the last column
    // and row are width - 1 and height - 1.
    for (const Pixel& p : lit) {
        EXPECT_TRUE(lit.count({29 - p.first, p.second})) << p.first << "," << p.second;
        EXPECT_TRUE(lit.count({p.first, 15 - p.second})) << p.first << "," << p.second;
    }
    // Only the upper left corner is compared with an arc; the symmetry checked above carries the
    // result over to the other three. The window ends at 6, so the straight edges add only their
    // first pixels, (6, 0) and (0, 6), which are also the ends of the arc.
    TestScreen arc;
    arc.renderer.draw_corner_arc(6, 6, 6, 2, true);
    EXPECT_PIXELS(lit_pixels_in(r, 0, 0, 6, 6), lit_pixels(arc.renderer));
}

TEST(RenderRoundedRectangles, FilledRows) {
    TestScreen screen;
    screen.renderer.draw_rounded_rectangle(0, 0, 12, 8, 3, true, true);
    // The corners follow the half-widths 0, 2, 2, 3 of the filled circle of radius 3. Subtracted
    // from 3 they give insets of 3, 1, 1 and 0, so row 0 runs from 3 to 11 - 3 = 8 and row 1 from
    // 1 to 10.
    const PixelSet wanted = join({row_span(3, 8, 0), row_span(1, 10, 1), row_span(1, 10, 2),
                                  row_span(0, 11, 3), row_span(0, 11, 4), row_span(1, 10, 5),
                                  row_span(1, 10, 6), row_span(3, 8, 7)});
    EXPECT_PIXELS(lit_pixels(screen.renderer), wanted);
}

TEST(RenderTriangles, Filled) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2, x3, y3;
        PixelSet wanted;
    };
    // Row 0 is missing although two vertices lie on it. Edge positions are rounded down: on row 1
    // they are 5 / 6 = 0.83 and 10 - 0.83 = 9.17, giving 0 to 9.
    const PixelSet flat_top = join({row_span(0, 9, 1), row_span(1, 8, 2), row_span(2, 7, 3),
                                    row_span(3, 6, 4), row_span(4, 5, 5), row_span(5, 5, 6)});
    // Unlike a flat top, a flat bottom keeps its full row, here 0 to 10 on row 6.
    const PixelSet flat_bottom = join({row_span(5, 5, 0), row_span(4, 5, 1), row_span(3, 6, 2),
                                       row_span(2, 7, 3), row_span(1, 8, 4), row_span(0, 9, 5),
                                       row_span(0, 10, 6)});
    // Vertex order must not matter, except when all three share a row: then only the first vertex
    // passed in is lit. In the split case the right edge moves out to the middle vertex and back,
    // ending at 2, 4 and 2 on rows 1 to 3, and the middle row must not get lost between the
    // halves.
    const Case cases[] = {
        {"flat top leaves its top row", 0, 0, 10, 0, 5, 6, flat_top},
        {"any vertex order", 5, 6, 10, 0, 0, 0, flat_top},
        {"one row sets the first vertex", 0, 0, 10, 0, 20, 0, {{0, 0}}},
        {"one row, first vertex last", 20, 0, 10, 0, 0, 0, {{20, 0}}},
        {"flat bottom", 5, 0, 0, 6, 10, 6, flat_bottom},
        {"split at the middle vertex", 0, 0, 4, 2, 0, 4,
         join({row_span(0, 0, 0), row_span(0, 2, 1), row_span(0, 4, 2), row_span(0, 2, 3),
               row_span(0, 0, 4)})},
    };
    for (const Case& c : cases) {
        TestScreen screen;
        screen.renderer.draw_filled_triangle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, true);
        SCOPED_TRACE(testing::Message() << c.name);
        EXPECT_PIXELS(lit_pixels(screen.renderer), c.wanted);
    }
}

TEST(RenderTriangles, OutlineIsThreeLines) {
    TestScreen triangle, lines;
    triangle.renderer.draw_triangle(3, 4, 40, 9, 17, 30, true);
    lines.renderer.draw_line(3, 4, 40, 9, true, 1);
    lines.renderer.draw_line(40, 9, 17, 30, true, 1);
    // The third line leads back to the first vertex and closes the outline.
    lines.renderer.draw_line(17, 30, 3, 4, true, 1);
    EXPECT_EQ(triangle.bytes, lines.bytes);
}

TEST(RenderEllipses, ThreeByTwo) {
    TestScreen outline;
    outline.renderer.draw_ellipse(30, 20, 3, 2, true);
    EXPECT_PIXELS(lit_pixels(outline.renderer),
                  around(30, 20, {{3, 0}, {-3, 0}, {3, 1}, {-3, 1}, {3, -1}, {-3, -1}, {2, 1},
                                  {-2, 1}, {2, -1}, {-2, -1}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2},
                                  {0, 2}, {0, -2}}));
    TestScreen filled;
    filled.renderer.draw_filled_ellipse(30, 20, 3, 2, true);
    // Half-widths are rounded down: one row from the centre, 3 * sqrt(1 - 1 / 4) = 2.6 becomes 2.
    // The outline reaches 3 there, so the filled shape does not cover its own outline.
    EXPECT_PIXELS(lit_pixels(filled.renderer), rows_of(30, 20, {0, 2, 3, 2, 0}));
}

// A zero radius is valid, unlike a negative one for circles: two zeros give the centre pixel, and
// 4 by 0 gives one row of 2 * 4 + 1 = 9 pixels.
TEST(RenderEllipses, DegenerateRadiiEnd) {
    TestScreen screen;
    screen.renderer.draw_ellipse(30, 20, 0, 0, true);
    EXPECT_PIXELS(lit_pixels(screen.renderer), (PixelSet{{30, 20}}));
    TestScreen flat;
    flat.renderer.draw_filled_ellipse(30, 20, 4, 0, true);
    EXPECT_PIXELS(lit_pixels(flat.renderer), row_span(26, 34, 20));
}

// A polygon needs three points; with fewer, the outline does not fall back to a single line, and
// an empty list is accepted.
TEST(RenderPolygons, TwoPointsDrawNothing) {
    const std::vector<std::pair<int, int>> two = {{1, 1}, {30, 20}};
    TestScreen screen;
    screen.renderer.draw_polygon(two, true);
    screen.renderer.draw_filled_polygon(two, true);
    screen.renderer.draw_polygon({}, true);
    EXPECT_PIXELS(lit_pixels(screen.renderer), PixelSet{});
}

TEST(RenderPolygons, OutlineClosesAndFanFills) {
    const std::vector<std::pair<int, int>> square = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    TestScreen outline, rectangle;
    outline.renderer.draw_polygon(square, true);
    // The corner coordinates 10 and 20 are both drawn, so the matching rectangle is 11 pixels wide
    // and high, not 10.
    rectangle.renderer.draw_rectangle(10, 10, 11, 11, true, 1);
    EXPECT_EQ(outline.bytes, rectangle.bytes);

    TestScreen fan, triangles;
    fan.renderer.draw_filled_polygon(square, true);
    // The fan's triangles all start at the first point and take the remaining points in
    // consecutive pairs.
    triangles.renderer.draw_filled_triangle(10, 10, 20, 10, 20, 20, true);
    triangles.renderer.draw_filled_triangle(10, 10, 20, 20, 10, 20, true);
    EXPECT_EQ(fan.bytes, triangles.bytes);
}

TEST(RenderBitmaps, TransparentInTextColour) {
    // 10 x 2: row 0 = 1100000001, row 1 = 0011111100 (rows padded to two bytes).
    const uint8_t image[] = {0xC0, 0x40, 0x3F, 0x00};
    PixelSet ones = join({row_span(0, 1, 0), row_span(9, 9, 0), row_span(2, 7, 1)});
    // The padding bits in columns 10 to 15 are zero as well but are left out here, so an inverted
    // bitmap that drew its padding would fail.
    PixelSet zeros = join({row_span(2, 8, 0), row_span(0, 1, 1), row_span(8, 9, 1)});
    auto shifted = [](const PixelSet& set, int dx, int dy) {
        PixelSet out;
        for (const Pixel& p : set) out.insert({p.first + dx, p.second + dy});
        return out;
    };
    struct Case {
        bool invert, text_color;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        TestScreen screen;
        LowLevelRenderer& r = screen.renderer;
        // Background: every other column lit.
        PixelSet background;
        // The background is larger than the bitmap's area, columns 2 to 11 of rows 1 and 2, so
        // that writes beyond it show up too.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 14; x += 2) background.insert({x, y});
        for (const Pixel& p : background) r.set_pixel(p.first, p.second, true);
        r.set_text_color(c.text_color);
        r.draw_bitmap(image, 2, 1, 10, 2, c.invert);
        PixelSet wanted = background;
        // Only the selected bits are painted, in the text colour; the others let the background
        // through. Inverting changes which bits are selected, not the colour, so with colour false
        // the selected pixels are erased.
        for (const Pixel& p : shifted(c.invert ? zeros : ones, 2, 1)) {
            if (c.text_color)
                wanted.insert(p);
            else
                wanted.erase(p);
        }
        SCOPED_TRACE(testing::Message() << "invert " << c.invert << " colour " << c.text_color);
        EXPECT_PIXELS(lit_pixels(r), wanted);
    }
}

TEST(RenderBitmaps, ClippedAtTheScreenEdge) {
    const uint8_t image[] = {0xFF, 0xFF};
    TestScreen screen;
    // The bitmap's first row lies above the screen and columns 400 to 403 lie beyond its right
    // edge, which leaves four pixels of the second row on screen row 0.
    screen.renderer.draw_bitmap(image, 396, -1, 8, 2, false);
    EXPECT_PIXELS(lit_pixels(screen.renderer), row_span(396, 399, 0));
}

}  // namespace

/*
 * Checks line, circle and triangle drawing against the screen's edges. draw_line_on_screen() must
 * match the renderer's own draw_line() pixel for pixel, on random and on chosen lines. The
 * draw_script functions get coordinates near the limits of int, where the expected pixels follow
 * from geometry instead.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "lua/script_shapes.h"
#include "support/pixel_set.h"

namespace {

struct LineCase {
    int x0, y0, x1, y1, thickness;
};

std::string describe(const LineCase& c) {
    std::ostringstream out;
    out << "line (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ") thickness "
        << c.thickness;
    return out.str();
}

// Draws the line both ways on two fresh screens, with the same clip rectangle if asked. The raw
// buffers are compared first; pixel sets are built only to picture a difference.
void expect_same_line(const LineCase& c, bool clip = false) {
    TestScreen walked, bounded;
    if (clip) {
        walked.renderer.set_clip_rect(37, 21, 300, 200);
        bounded.renderer.set_clip_rect(37, 21, 300, 200);
    }
    walked.renderer.draw_line(c.x0, c.y0, c.x1, c.y1, true, c.thickness);
    draw_line_on_screen(bounded.renderer, c.x0, c.y0, c.x1, c.y1, true, c.thickness);
    if (walked.bytes == bounded.bytes) return;
    const PixelSet want = lit_pixels(walked.renderer), got = lit_pixels(bounded.renderer);
    ADD_FAILURE() << describe(c) << "\n" << pixel_diff_picture(got, want);
}

}  // namespace

// The screen-bounded walk gives exactly the renderer's pixels.
TEST(ScriptShapes, LineOnScreenMatchesTheWalk) {
    std::mt19937 random(20261222);
    // `near` reaches 450 pixels beyond the 400-pixel width on both sides, so lines cross, touch or
    // miss the screen.
    std::uniform_int_distribution<int> near(-450, 850), thick(0, 14), far(-120000, 120000);
    for (int i = 0; i < 3000; ++i) {
        const bool distant = i % 10 == 0;
        auto coord = [&] { return distant ? far(random) : near(random); };
        // Every third line is 0 to 14 thick; of the others, every eleventh is a multiple of 20 up
        // to 280, and the rest are 1.
        const int thickness = i % 3 == 0 ? thick(random) : i % 11 == 0 ? 20 * thick(random) : 1;
        expect_same_line({coord(), coord(), coord(), coord(), thickness}, i % 7 == 0);
        // A mismatch does not end the test by itself; stopping here avoids thousands of pictures.
        if (HasFailure()) break;
    }
    // Corner diagonals, nearly straight lines, zero and negative thickness, and lines thicker than
    // the screen.
    for (const LineCase& c : std::vector<LineCase>{
             {0, 0, 399, 299, 1}, {399, 0, 0, 299, 1}, {-5, -5, 500, 500, 3}, {10, 20, 11, 300, 1},
             {-100, 150, 500, 151, 1}, {0, 0, 1, 1, 0}, {200, 150, 203, 140, -7},
             {-1000, 50, 1000, 60, 801}, {150, -1000, 160, 1000, 1201}})
        expect_same_line(c);
}

// Far-off or enormous arguments draw what reaches the screen; these calls return at once.
TEST(ScriptShapes, HugeArgumentsDrawOnlyWhatShows) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    // The ends differ by 4000000000, more than a 32-bit int holds. The slope is 1 through (0, 0),
    // so pixel (i, i) is lit in each of the 300 rows.
    draw_script_line(r, -2000000000, -2000000000, 2000000000, 2000000000, true, 1);
    PixelSet diagonal;
    for (int i = 0; i < 300; ++i) diagonal.insert({i, i});
    EXPECT_PIXELS(lit_pixels(r), diagonal);

    r.clear_buffer();
    draw_script_line(r, -2000000000, 150, 2000000000, 151, true, 2000000000);
    EXPECT_EQ(lit_pixels(r).size(), 400u * 300u);

    r.clear_buffer();
    // The outline lies far outside the screen, while the filled circle below covers all of it.
    draw_script_circle(r, 200, 150, 2000000000, true, false);
    EXPECT_TRUE(lit_pixels(r).empty());
    draw_script_circle(r, 200, 150, 2000000000, true, true);
    EXPECT_EQ(lit_pixels(r).size(), 400u * 300u);

    // A huge circle whose edge crosses the screen: its top row is the screen's row 100.
    r.clear_buffer();
    draw_script_circle(r, 200, 2000000100, 2000000000, true, false);
    EXPECT_TRUE(lit_pixels_in(r, 0, 0, 399, 99).empty());
    EXPECT_TRUE(r.get_pixel(200, 100));

    r.clear_buffer();
    draw_script_circle(r, 2000000000, 150, 1000, true, true);
    // The centre is the smallest int; adding the radius gives -1, so the circle ends just left of
    // and above the screen.
    draw_script_circle(r, -2147483647 - 1, -2147483647 - 1, 2147483647, true, false);
    // The screen lies inside this triangle, so its outline shows nothing.
    draw_script_triangle(r, -2000000000, -2000000000, 2000000000, -2000000000, 0, 2000000000,
                         true, false);
    EXPECT_TRUE(lit_pixels(r).empty());
}

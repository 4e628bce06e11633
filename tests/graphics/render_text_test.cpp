/*
 * Checks what the renderer's text calls report, draw and return when characters fail or positions
 * leave the int range. Each case draws on a fresh TestScreen and compares its lit pixels, captured
 * stderr or returned x with values worked out by hand. A stderr capture has to be ended by
 * GetCapturedStderr before the next one starts, as GoogleTest allows one at a time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/pixel_set.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// font_5x5's first 33 glyphs (space to '@'): letters lie beyond its table.
const Font short_font(font_5x5, 33, 6, 8);

// Sets no font, so the reference uses the one a TestScreen starts with; a case with another font
// matches only if both draw the compared glyphs alike.
PixelSet drawn_alone(const char* text, int x, int y) {
    TestScreen screen;
    screen.renderer.draw_string(x, y, text, 1);
    return lit_pixels(screen.renderer);
}

}  // namespace

TEST(RenderText, FailedCharactersReportAndAdvanceBySpacingOnly) {
    struct Case {
        const char* name;
        const Font* font;
        const char* text;
        const char* log;
        const char* rest;  // what must show, drawn alone one pixel to the right
    };
    // A failed character adds no width, only the spacing of 1, so the rest starts at x = 1. 'A'
    // has index 65 - 32 = 33 in short_font, one past its last index, while '1' has 17. Byte 0xC3
    // as a signed char is 195 - 256 = -61; its literal is split because \xC3A would be one longer
    // escape.
    const Case cases[] = {
        {"tab", &font_5x5_obj, "\tA", "[draw_char_vcol] char out of range: 9\n", "A"},
        {"newline", &font_5x5_obj, "\nA", "[draw_char_vcol] char out of range: 10\n", "A"},
        {"UTF-8 lead byte", &font_5x5_obj, "\xC3" "A", "[draw_char_vcol] char out of range: -61\n", "A"},
        {"beyond the font's glyphs", &short_font, "A1", "[draw_char_vcol] font_idx out of range: 33\n", "1"},
        {"code 127 is in range", &font_5x5_obj, "\x7f", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen;
        screen.renderer.set_font(c.font);
        CaptureStderr();
        screen.renderer.draw_string(0, 0, c.text, 1);
        EXPECT_EQ(GetCapturedStderr(), c.log);
        EXPECT_PIXELS(lit_pixels(screen.renderer), drawn_alone(c.rest, 1, 0));
    }
}

TEST(RenderText, NullFontIsReportedOnlyByTheDirectGlyphCall) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    r.set_font(nullptr);
    CaptureStderr();
    r.draw_string(0, 0, "AB\t", 1);
    // Without a font the result is 0, not the starting x of 7.
    EXPECT_EQ(r.draw_string_scaled(7, 0, "AB", 2, 1), 0);
    EXPECT_EQ(r.draw_char_scaled(7, 0, 'A', 2), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    EXPECT_EQ(r.draw_char_vcol(0, 0, 'A'), 0);
    EXPECT_EQ(GetCapturedStderr(), "[draw_char_vcol] current_font is null!\n");
    EXPECT_TRUE(lit_pixels(r).empty());
}

TEST(RenderText, ScaledTextFailsSilently) {
    TestScreen screen;
    LowLevelRenderer& r = screen.renderer;
    r.set_font(&short_font);
    CaptureStderr();
    EXPECT_EQ(r.draw_char_scaled(0, 0, '\t', 2), 0);
    EXPECT_EQ(r.draw_char_scaled(0, 0, 'A', 2), 0);
    EXPECT_EQ(r.draw_char_scaled(0, 0, char(0xC3), 2), 0);
    // Each of the three failures advances by spacing times scale: 10 + 3 * 1 * 2 = 16.
    EXPECT_EQ(r.draw_string_scaled(10, 0, "\tA\xC3", 2, 1), 16);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(lit_pixels(r).empty());
}

// Positions and advances are exact even where they pass the int range on the way.
TEST(RenderText, AdvancesPastTheIntRangeStayExact) {
    {
        SCOPED_TRACE("draw_string comes back from beyond INT_MAX");
        TestScreen screen;
        // A glyph is 5 wide, so the second A starts at INT_MAX + 5 + INT_MIN = 4.
        screen.renderer.draw_string(INT_MAX, 0, "AA", INT_MIN);
        EXPECT_PIXELS(lit_pixels(screen.renderer), drawn_alone("A", 4, 0));
    }
    {
        SCOPED_TRACE("draw_string_scaled comes back from beyond INT_MAX");
        TestScreen screen;
        EXPECT_EQ(screen.renderer.draw_string_scaled(INT_MAX, 0, "AA", 1, INT_MIN), INT_MIN + 9);
        EXPECT_PIXELS(lit_pixels(screen.renderer), drawn_alone("A", 4, 0));
    }
    {
        SCOPED_TRACE("scale 2 comes back from beyond INT_MAX");
        TestScreen screen, alone;
        // The spacing is scaled too: the second A starts at INT_MAX + 10 + INT_MIN = 9, and the
        // result adds 10 + INT_MIN to that.
        EXPECT_EQ(screen.renderer.draw_string_scaled(INT_MAX, 0, "AA", 2, INT_MIN / 2), INT_MIN + 19);
        alone.renderer.draw_string_scaled(9, 0, "A", 2, 1);
        EXPECT_PIXELS(lit_pixels(screen.renderer), lit_pixels(alone.renderer));
    }
    {
        SCOPED_TRACE("results beyond the int range are limited to it");
        TestScreen screen;
        LowLevelRenderer& r = screen.renderer;
        // The exact sum is INT_MAX - 5 + 2 * (5 + 1) = INT_MAX + 7.
        EXPECT_EQ(r.draw_string_scaled(INT_MAX - 5, 0, "AB", 1, 1), INT_MAX);
        EXPECT_EQ(r.draw_string_scaled(INT_MIN + 5, 0, "A", 1, -20), INT_MIN);
        EXPECT_EQ(r.draw_string_scaled(0, 400, "A", INT_MAX, INT_MAX), INT_MAX);
        EXPECT_EQ(r.draw_char_scaled(0, 400, 'A', INT_MAX), INT_MAX);
        r.draw_string(INT_MIN, 0, "A ", -7);
        EXPECT_TRUE(lit_pixels(r).empty());
    }
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/fonts.h"
#include "support/pixel_set.h"

namespace {

// The pixels of `c`'s glyph with its cell's top-left corner at (x, y), each a scale x scale block.
PixelSet glyph_pixels(const Font& font, char c, int x, int y, int scale) {
    PixelSet pixels;
    const uint8_t* glyph = font.get_char_data(c - 32);
    for (int column = 0; column < font.get_bytes_per_char(); ++column)
        for (int row = 0; row < 8; ++row)
            if (glyph[column] & (1 << row))
                for (int r = 0; r < scale; ++r)
                    for (int s = 0; s < scale; ++s)
                        pixels.insert({x + scale * column + s, y + scale * row + r});
    return pixels;
}

struct LayoutCase {
    const char* label;
    const Font* font;
    const char* text;
    int x, y, scale, spacing;
    std::vector<int> starts;  // left edge of each character's cell
    int end_x;                // result of draw_string_scaled; unused at scale 1
};

// Every character advances by its drawn width (times the scale) plus the spacing (times the
// scale); a space and a blank glyph advance by the spacing alone.
const LayoutCase cases[] = {
    {"5x5 A space B", &font_5x5_obj, "A B", 0, 0, 1, 1, {0, 6, 7}, 0},
    {"pzim3x5 fixed three", &font_pzim3x5_obj, "I.J", 3, 5, 1, 1, {3, 7, 9}, 0},
    {"7linedigital one on the right", &font_7linedigital_obj, "1I7", 0, 10, 1, 1, {0, 5, 7}, 0},
    {"BMSPA blank caret", &font_BMSPA_obj, "A^A", 20, 0, 1, 1, {20, 29, 30}, 0},
    {"5x5 scale 2", &font_5x5_obj, "i!", 0, 0, 2, 1, {0, 12}, 16},
    {"m38 scale 2", &font_m38_obj, "WM", 5, 3, 2, 1, {5, 23}, 41},
    {"HUNTER scale 2 with space", &font_HUNTER_obj, "a b", 0, 0, 2, 2, {0, 18, 22}, 40},
    {"SUPERDIG blank tilde scale 2", &font_SUPERDIG_obj, "8~8", 1, 1, 2, 1, {1, 15, 17}, 31},
};

}  // namespace

TEST(FontTextLayout, CharactersLandWhereTheAdvanceRulesSay) {
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestScreen screen;
        screen.renderer.set_font(c.font);
        PixelSet wanted;
        const std::string text = c.text;
        ASSERT_EQ(text.size(), c.starts.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const PixelSet glyph = glyph_pixels(*c.font, text[i], c.starts[i], c.y, c.scale);
            wanted.insert(glyph.begin(), glyph.end());
        }
        if (c.scale == 1) {
            screen.renderer.draw_string(c.x, c.y, c.text, c.spacing);
        } else {
            EXPECT_EQ(screen.renderer.draw_string_scaled(c.x, c.y, c.text, c.scale, c.spacing),
                      c.end_x);
        }
        EXPECT_PIXELS(lit_pixels(screen.renderer), wanted);
    }
}

/*
 * Pins down the shape of the 5x5 font by reading its glyph bytes directly, with no drawing. A
 * glyph is a run of column bytes in which bit n stands for row n, and tables start at code 32, so
 * helpers subtract 32 from a character to find its glyph.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/fonts.h"

namespace {

// Scans from the right for the last column with ink, so blank columns on the left count towards
// the width; a blank glyph gives 0.
int drawn_width(const Font& font, char c) {
    const uint8_t* glyph = font.get_char_data(c - 32);
    for (int column = font.get_bytes_per_char() - 1; column >= 0; --column)
        if (glyph[column]) return column + 1;
    return 0;
}

bool uses_row(const Font& font, int code, int row) {
    const uint8_t* glyph = font.get_char_data(code - 32);
    for (int column = 0; column < font.get_bytes_per_char(); ++column)
        if (glyph[column] & (1 << row)) return true;
    return false;
}

// Each code is added at most once and in ascending order, so expected strings must list their
// characters by code.
std::string codes_using_rows(const Font& font, int first_row, int last_row) {
    std::string found;
    for (int code = 32; code < 128; ++code)
        for (int row = first_row; row <= last_row; ++row)
            if (uses_row(font, code, row)) {
                found += char(code);
                break;
            }
    return found;
}

}  // namespace

// Every screen's layout depends on these widths.
TEST(Font5x5, DrawnWidthOfEveryCharacter) {
    const struct {
        int width;
        std::string chars;
    } groups[] = {
        {0, " "},
        {1, "!',.:;|"},
        {2, "()[]`"},
        {3, "\"*/1<>\\{}"},
        {4, "?^~"},
        {5, "#$%&+-023456789=@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
        {6, "_"},
    };
    std::string covered;
    for (const auto& group : groups)
        for (char c : group.chars) {
            EXPECT_EQ(drawn_width(font_5x5_obj, c), group.width) << "character '" << c << "'";
            covered += c;
        }
    // Codes 32 to 126 make 95 characters, so leaving one out of the groups fails here.
    EXPECT_EQ(covered.size(), 95u) << "every printable character has a width";
    EXPECT_EQ(drawn_width(font_5x5_obj, 127), 0);
}

TEST(Font5x5, LowerCaseRepeatsTheCapitals) {
    const int bytes = font_5x5_obj.get_bytes_per_char();
    for (char c = 'a'; c <= 'z'; ++c) {
        const uint8_t* lower = font_5x5_obj.get_char_data(c - 32);
        const uint8_t* upper = font_5x5_obj.get_char_data(c - 32 - 32);
        // Copying the bytes into strings compares the contents; comparing the pointers would only
        // compare addresses.
        EXPECT_EQ(std::string(lower, lower + bytes), std::string(upper, upper + bytes))
            << "letter " << c;
    }
}

TEST(Font5x5, RowsUsedBeyondTheCapitalBand) {
    EXPECT_EQ(codes_using_rows(font_5x5_obj, 7, 7), "$,;");
    EXPECT_EQ(codes_using_rows(font_5x5_obj, 0, 1), "\"$'*^`~");
    // Capitals and digits stand on rows 2 to 6 and are exactly five rows high.
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        EXPECT_TRUE(uses_row(font_5x5_obj, c, 2) && uses_row(font_5x5_obj, c, 6)) << c;
        for (int row : {0, 1, 7}) EXPECT_FALSE(uses_row(font_5x5_obj, c, row)) << c << " row " << row;
    }
}

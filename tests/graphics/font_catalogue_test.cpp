/*
 * Holds the fonts to a table of stated measurements: cell size, rows used by the capitals, their
 * narrowest and widest drawn widths, and printable characters without ink. One test walks the
 * table and recomputes these values from the glyph bytes, so changed font data shows up as a
 * mismatch under that font's name.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/fonts.h"

namespace {

struct CatalogueRow {
    const char* name;
    const Font* font;
    const uint8_t* table;
    int cell_width;
    int top_row, bottom_row;  // rows that A to Z occupy together
    int narrowest, widest;    // drawn widths among A to Z
    std::string further_blanks;
};

// Builds the name, descriptor and glyph table from one identifier, so a row can't pair a
// descriptor with another font's name. The remaining arguments fill the fields from cell_width on,
// in declaration order.
#define ROW(name, ...) {#name, &name##_obj, name, __VA_ARGS__}
const CatalogueRow catalogue[] = {
    ROW(font_5x5,              6, 2, 6, 5, 5, ""),
    ROW(font_7linedigital,     4, 0, 6, 1, 4, ""),
    ROW(font_acme_5_outlines,  6, 0, 6, 3, 6, ""),
    ROW(font_aztech,           6, 1, 5, 4, 6, "~"),
    ROW(font_BMplain,          6, 1, 6, 3, 5, ""),
    ROW(font_BMSPA,            8, 0, 6, 2, 8, "\\^`|"),
    ROW(font_Blokus,           6, 0, 7, 4, 6, ""),
    ROW(font_bubblesstandard,  7, 0, 7, 4, 7, ""),
    ROW(font_Commo_Monospaced, 8, 0, 7, 2, 8, ""),
    ROW(font_crackers,         6, 1, 6, 3, 6, ""),
    ROW(font_formplex12,       8, 1, 5, 2, 7, ""),
    ROW(font_haiku,            6, 1, 7, 4, 6, ""),
    ROW(font_HISKYF21,         6, 2, 6, 1, 6, ""),
    ROW(font_homespun,         7, 0, 7, 3, 7, ""),
    ROW(font_HUNTER,           8, 0, 7, 7, 7, ""),
    ROW(font_m38,              8, 0, 7, 8, 8, ""),
    ROW(font_Minimum,          6, 1, 6, 3, 6, ""),
    ROW(font_Minimum_1,        7, 0, 7, 5, 7, ""),
    ROW(font_pzim3x5,          3, 1, 6, 3, 3, ""),
    ROW(font_Raumsond,         5, 1, 6, 1, 5, ""),
    ROW(font_renew,            7, 1, 7, 4, 5, ""),
    ROW(font_sloth,            6, 0, 6, 1, 6, ""),
    ROW(font_SUPERDIG,         6, 2, 6, 2, 6, "#%*^`{|}~"),
    ROW(font_tama_mini02,      5, 0, 5, 3, 5, ""),
    ROW(font_zxpix,            6, 0, 5, 6, 6, ""),
};
#undef ROW

const uint8_t* glyph(const Font& font, int code) { return font.get_char_data(code - 32); }

bool is_blank(const Font& font, int code) {
    for (int column = 0; column < font.get_bytes_per_char(); ++column)
        if (glyph(font, code)[column]) return false;
    return true;
}

// Width up to the last inked column, counting blank columns before it; 0 for a blank glyph.
int drawn_width(const Font& font, int code) {
    for (int column = font.get_bytes_per_char() - 1; column >= 0; --column)
        if (glyph(font, code)[column]) return column + 1;
    return 0;
}

}  // namespace

TEST(FontCatalogue, EveryFontKeepsItsStatedShape) {
    for (const CatalogueRow& row : catalogue) {
        SCOPED_TRACE(row.name);
        const Font& font = *row.font;
        EXPECT_EQ(font.get_num_chars(), 96);
        EXPECT_EQ(font.get_bytes_per_char(), row.cell_width);
        EXPECT_EQ(font.get_char_height(), 8);
        EXPECT_EQ(font.get_char_data(0), row.table) << "descriptor over its own table";
        // Glyph 95, for code 127, must lie 95 cells into the table, which is byte 570 for a 6-byte
        // cell; a wrong stride would miss it.
        EXPECT_EQ(font.get_char_data(95), row.table + 95 * row.cell_width);

        uint8_t rows_used = 0;
        // The starting 99 lies above every cell width in the table, so the first capital always
        // replaces it.
        int narrowest = 99, widest = 0;
        for (int code = 'A'; code <= 'Z'; ++code) {
            for (int column = 0; column < row.cell_width; ++column)
                rows_used |= glyph(font, code)[column];
            narrowest = std::min(narrowest, drawn_width(font, code));
            widest = std::max(widest, drawn_width(font, code));
        }
        // Sets one bit per stated row: rows 2 to 6 give 4 + 8 + 16 + 32 + 64 = 124. Equality means
        // the capitals together touch each of these rows and no other.
        uint8_t wanted_rows = 0;
        for (int r = row.top_row; r <= row.bottom_row; ++r) wanted_rows |= uint8_t(1 << r);
        EXPECT_EQ(rows_used, wanted_rows) << "capital rows";
        EXPECT_EQ(narrowest, row.narrowest) << "narrowest capital";
        EXPECT_EQ(widest, row.widest) << "widest capital";

        EXPECT_TRUE(is_blank(font, ' '));
        EXPECT_TRUE(is_blank(font, 127));
        // Collected in code order, so further_blanks has to be written in that order too. Space
        // and 127 are checked above and left out here.
        std::string blanks;
        for (int code = 33; code < 127; ++code)
            if (is_blank(font, code)) blanks += char(code);
        EXPECT_EQ(blanks, row.further_blanks) << "blank printable glyphs";
    }
}

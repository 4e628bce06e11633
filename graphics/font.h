#pragma once
#include <cstdint>

// Read-only descriptor over a glyph table: `num_chars` glyphs from code 32, each
// `bytes_per_char` column bytes, leftmost column first; bit k of a column is row k from the top.
class Font {
public:
    constexpr Font(const uint8_t* glyph_data, int num_chars, int bytes_per_char, int char_height)
        : glyph_data(glyph_data), num_chars(num_chars), bytes_per_char(bytes_per_char),
          char_height(char_height) {}

    int get_num_chars() const { return num_chars; }
    // Null for an index outside the table.
    const uint8_t* get_char_data(int index) const {
        if (index < 0 || index >= num_chars) return nullptr;
        return glyph_data + index * bytes_per_char;
    }
    int get_bytes_per_char() const { return bytes_per_char; }
    // Index of the glyph's last inked column plus one; 0 for a blank glyph or no glyph.
    int drawn_width(int index) const {
        const uint8_t* glyph = get_char_data(index);
        if (!glyph) return 0;
        for (int column = bytes_per_char - 1; column >= 0; --column)
            if (glyph[column]) return column + 1;
        return 0;
    }
    int get_char_height() const { return char_height; }

private:
    const uint8_t* glyph_data;
    int num_chars;
    int bytes_per_char;
    int char_height;
};

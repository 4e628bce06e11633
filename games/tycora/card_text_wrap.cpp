#include "games/tycora/card_text_wrap.h"

#include <cstring>

CardTextWrapper::CardTextWrapper(const char* text, int bytes_per_line)
    : text(text ? text : ""), length(0), bytes_per_line(bytes_per_line), position(0) {
    length = int(strlen(this->text));
    // A box too narrow for one glyph would never advance; it still shows a byte per line.
    if (this->bytes_per_line < 1) this->bytes_per_line = 1;
}

bool CardTextWrapper::next(int& start, int& line_length) {
    if (position >= length) return false;
    int n = bytes_per_line < length - position ? bytes_per_line : length - position;
    if (position + n < length) {
        while (n > 0 && text[position + n] != ' ') --n;
        if (n == 0) n = bytes_per_line;
    }
    start = position;
    line_length = n;
    position += n;
    if (position < length && text[position] == ' ') ++position;
    return true;
}

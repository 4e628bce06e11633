#pragma once

// Splits a card text into lines of at most `bytes_per_line` bytes, breaking at the last blank
// that fits (the blank is dropped) or cutting a longer word hard. Lengths are in bytes.
class CardTextWrapper {
public:
    CardTextWrapper(const char* text, int bytes_per_line);
    // The next line as (start, length) within the text; false when the text is used up.
    bool next(int& start, int& length);

private:
    const char* text;
    int length;
    int bytes_per_line;
    int position;
};

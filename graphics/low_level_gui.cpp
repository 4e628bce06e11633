/*
 * Draws the toolkit's widgets straight through the renderer and keeps no record of what it has
 * drawn. A widget method first resolves its window, falling back to one the size of the renderer,
 * then swaps in the toolkit font for the length of the call and adds the window's origin to its
 * own coordinates. Shapes are painted back to front, so the order of the draw calls decides what
 * stays visible. Text colour is shared renderer state that only some widgets set, and most of
 * those leave it at true. The helpers at the top measure labels, scale percentages and work out
 * calendar dates.
 */
#include "graphics/low_level_gui.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

namespace {

// The window a widget is placed in; a default record made for a null window lives only as long
// as this object, so one call never leaks it.
class PlacedIn {
public:
    // The parameter hides the member of the same name, hence this->window. The two pointers differ
    // only when the argument was null and a default was created; then made_here owns that default
    // and deletes it. A window supplied by the caller compares equal and is never deleted here.
    PlacedIn(const LowLevelWindow* window, LowLevelRenderer* renderer)
        : window(validate_or_create_window(window, renderer)),
          made_here(this->window != window ? this->window : nullptr) {}

    const LowLevelWindow& operator*() const { return *window; }
    const LowLevelWindow* operator->() const { return window; }

private:
    // Must stay declared before made_here: members are initialised in declaration order, and
    // made_here's initialiser reads this one.
    const LowLevelWindow* window;
    std::unique_ptr<const LowLevelWindow> made_here;
};

// Selects the toolkit font for one widget and gives the renderer its previous font back.
class FontScope {
public:
    // The previous font is read in the initialiser list, before the body replaces it; the
    // destructor then restores it on every way out of the widget.
    FontScope(LowLevelRenderer* renderer, const Font* font)
        : renderer(renderer), saved(renderer->get_current_font()) {
        renderer->set_font(font);
    }
    ~FontScope() { renderer->set_font(saved); }

private:
    LowLevelRenderer* renderer;
    const Font* saved;
};

// Widths times percentages may exceed int for far-off arguments; the pixels only need the
// result clamped back into int.
int scaled_percent(int width, int percent) {
    // Multiplying before dividing keeps the precision, and the division truncates: width 150 at 33
    // percent gives 4950 / 100 = 49.
    const int64_t value = int64_t(width) * percent / 100;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(value);
}

// The advance of `text` at scale 1 with spacing 1, as draw_string_scaled would move.
int measure_advance(const Font* font, const char* text) {
    int advance = 0;
    if (!text) return advance;
    for (const char* p = text; *p; ++p) {
        // Bytes from 128 up turn negative here and, like control codes, add only the one pixel of
        // spacing. A glyph with five drawn columns adds 6.
        const int code = static_cast<signed char>(*p);
        advance += (code > 31 ? font->drawn_width(code - 32) : 0) + 1;
    }
    return advance;
}

const char* const MONTH_NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const WEEKDAY_NAMES[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
// February holds its common-year length; days_in_month adds the leap day.
const int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table unchecked; draw_calendar rejects other
// values first.
int days_in_month(int month, int year) {
    return month == 2 && is_leap_year(year) ? 29 : MONTH_DAYS[month - 1];
}

// Day of the week (0 = Sunday) of the Gregorian date; used where the C library cannot represent
// the date. Long arithmetic keeps far-off years exact.
int weekday_by_arithmetic(int year, int month, int day) {
    // January and February count as part of the previous year, which puts the leap day at the end
    // of the counted year. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and
    // 2518 % 7 = 5, a Friday.
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    long long y = year;
    if (month < 3) y -= 1;
    // C++ division rounds toward zero, so negative years need the correction: -1 / 4 is 0, but the
    // floor wanted here is -1.
    const auto floor_div = [](long long a, long long b) { return a / b - (a % b < 0 ? 1 : 0); };
    long long w = y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) +
                  offsets[month - 1] + day;
    // The remainder takes the sign of the sum, so years far before zero can give -6 to -1; adding
    // 7 brings those back into 0 to 6.
    w %= 7;
    return int(w < 0 ? w + 7 : w);
}

// Weekday of the first of the month in local time. Noon and an unknown DST flag keep the
// conversion away from midnight daylight-saving jumps.
int first_weekday(int month, int year) {
    // tm_year counts from 1900. Subtracting in long long avoids overflow for years near the lower
    // int limit, and a result that does not fit an int goes to the arithmetic version.
    const long long tm_year = static_cast<long long>(year) - 1900;
    if (tm_year >= std::numeric_limits<int>::min() && tm_year <= std::numeric_limits<int>::max()) {
        std::tm date{};
        date.tm_year = int(tm_year);
        date.tm_mon = month - 1;
        date.tm_mday = 1;
        date.tm_hour = 12;
        date.tm_isdst = -1;
        // mktime fills in tm_wday as a side effect. A return of -1 means the date could not be
        // converted, so control falls through to the arithmetic.
        if (std::mktime(&date) != std::time_t(-1) && date.tm_wday >= 0 && date.tm_wday <= 6)
            return date.tm_wday;
    }
    return weekday_by_arithmetic(year, month, 1);
}

}  // namespace

// When the argument is null the result is a new heap object that the caller must delete; otherwise
// it is the caller's own pointer. Comparing the result with the argument tells the two apart, as
// PlacedIn does. A null renderer gives a window of size 0 by 0.
const LowLevelWindow* validate_or_create_window(const LowLevelWindow* window,
                                                LowLevelRenderer* renderer) {
    if (window) return window;
    const int width = renderer ? renderer->get_width() : 0;
    const int height = renderer ? renderer->get_height() : 0;
    return new LowLevelWindow(0, 0, width, height, "Default Window");
}

// The new window passes to the caller, who must delete it; no pointer to it is kept here.
LowLevelWindow* LowLevelGUI::draw_new_window(int x, int y, int width, int height,
                                             const char* title) {
    LowLevelWindow* window = new LowLevelWindow(x, y, width, height, title);
    draw_window(window);
    return window;
}

void LowLevelGUI::draw_window(const LowLevelWindow* window) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int x = w->x, y = w->y, width = w->width, height = w->height;
    // The shadow goes first, three pixels right and down. The cleared body then covers all but a
    // three-pixel strip of it at the right and bottom, and the outline comes last. Clearing any
    // later would wipe out the frame.
    renderer->draw_rounded_rectangle(x + 3, y + 3, width, height, 10, true, true);
    renderer->draw_rounded_rectangle(x - 2, y - 2, width + 2, height + 2, 10, false, true);
    renderer->draw_rounded_rectangle(x, y, width, height, 10, true, false);
    renderer->draw_line(x, y + 20, x + width - 1, y + 20, true, 1);
    // Two crossing diagonals form the close mark inside the title bar, whose lower edge is the
    // line at y + 20.
    renderer->draw_line(x + width - 13, y + 7, x + width - 8, y + 12, true, 1);
    renderer->draw_line(x + width - 8, y + 7, x + width - 13, y + 12, true, 1);
    renderer->draw_string_scaled(x + 10, y + 3, w->title, 2, 1);
}

void LowLevelGUI::draw_button(const LowLevelWindow* window, int x, int y, const char* label,
                              bool selected, bool rounded) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    // Saved because the label colour depends on the selection; the caller's text colour is put
    // back at the end.
    const bool saved_color = renderer->get_current_text_color();
    const int X = w->x + x, Y = w->y + y;
    const int r = rounded ? 5 : 0;
    const int h = font->get_char_height();
    // The end position is absolute, so a button's width grows with its screen x. The label's
    // first drawing only finds that end: the second one sets the very same pixels later, so
    // measuring gives the same end and the same screen.
    const int end = int(std::clamp<int64_t>(int64_t(X) + 5 + 2 * int64_t(measure_advance(font, label)),
                                            std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()));
    // Three layers: a one-pixel margin in the background colour, the body, and an outline set two
    // pixels inside it. Selecting inverts body, outline and label together, so they keep their
    // contrast. The height leaves five pixels above and below the double-size label: an eight-row
    // font gives 26.
    renderer->draw_rounded_rectangle(X - 1, Y - 1, end + 32, 2 * h + 12, r, false, true);
    renderer->draw_rounded_rectangle(X, Y, end + 30, 2 * h + 10, r, selected, true);
    renderer->draw_rounded_rectangle(X + 2, Y + 2, end + 26, 2 * h + 6, r, !selected, false);
    renderer->set_text_color(!selected);
    renderer->draw_string_scaled(X + 5, Y + 5, label, 2, 1);
    renderer->set_text_color(saved_color);
}

void LowLevelGUI::draw_checkbox(const LowLevelWindow* window, int x, int y, const char* label,
                                bool ticked) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    // The box is as tall as the double-size label. With an eight-row font c is 16, and the tick
    // runs from (2, 8) through (8, 13) to (14, 2) inside the box.
    const int c = 2 * font->get_char_height();
    renderer->draw_rectangle(X, Y, c, c, true, 1);
    if (ticked) {
        renderer->draw_line(X + 2, Y + c / 2, X + c / 2, Y + c - 3, true, 1);
        renderer->draw_line(X + c / 2, Y + c - 3, X + c - 2, Y + 2, true, 1);
    }
    // The colour is set without being saved, so it stays true after the call for widgets that do
    // not set one, such as the slider.
    renderer->set_text_color(true);
    renderer->draw_string_scaled(X + c + 5, Y - 1, label, 2, 1);
}

void LowLevelGUI::draw_radio_button(const LowLevelWindow* window, int x, int y, const char* label,
                                    bool selected) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int h = font->get_char_height();
    // x and y name the top left corner of the circle's bounding box, so the centre lies one radius
    // further in. With an eight-row font the radius is 8 and the selected dot's radius is 4.
    const int cx = w->x + x + h, cy = w->y + y + h;
    renderer->draw_circle(cx, cy, h, true);
    if (selected) renderer->draw_filled_circle(cx, cy, h - 4, true);
    renderer->set_text_color(true);
    renderer->draw_string_scaled(cx + h + 5, cy - h / 2, label, 2, 1);
}

void LowLevelGUI::draw_slider(const LowLevelWindow* window, int x, int y, int width, int height,
                              int value, const char* label) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    // A label takes the top 20 pixels and pushes the track and knob down; without one they start
    // at y.
    const int top = label ? Y + 20 : Y;
    // The clamped value drives both the knob and the printed number, so 130 shows as 100 with the
    // knob centred on the track's end.
    const int v = value < 0 ? 0 : value > 100 ? 100 : value;
    renderer->draw_filled_rectangle(X, top + height / 2 - 2, width, 4, true, 1);
    // The knob is centred on the value: width 200 at 25 puts its centre 50 pixels along, with the
    // body starting five pixels to the left.
    const int kx = X + scaled_percent(width, v);
    renderer->draw_filled_rectangle(kx - 5, top, 10, height, true, 1);
    renderer->draw_rectangle(kx - 6, top - 1, 12, height + 2, true, 1);
    char text[10];
    snprintf(text, sizeof text, "%d", v);
    renderer->draw_string_scaled(X + width + 10, top + height / 2 - 5, text, 1, 1);
    if (label) renderer->draw_string_scaled(X, Y, label, 2, 1);
}

void LowLevelGUI::draw_calendar(const LowLevelWindow* window, int x, int y, int month, int year) {
    // Other months have no name or length; nothing sensible can be drawn for them.
    if (month < 1 || month > 12) return;
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    char text[32];
    snprintf(text, sizeof text, "%s %04d", MONTH_NAMES[month - 1], year);
    renderer->draw_string_scaled(X, Y, text, 1, 1);
    for (int i = 0; i < 7; ++i) renderer->draw_string_scaled(X + 20 * i, Y + 15, WEEKDAY_NAMES[i], 1, 1);
    const int first = first_weekday(month, year);
    const int days = days_in_month(month, year);
    for (int day = 1; day <= days; ++day) {
        // Cells count from the Sunday of the first row. If the month starts on a Friday, first is
        // 5: day 1 lands in column 5 of row 0, day 3 is cell 7 and opens row 1, and day 31 is cell
        // 35 in row 5. The grid can therefore need six rows, 120 pixels.
        const int cell = first + day - 1;
        const int cx = X + 20 * (cell % 7), cy = Y + 30 + 20 * (cell / 7);
        renderer->draw_rectangle(cx, cy, 20, 20, false, 1);
        snprintf(text, sizeof text, "%d", day);
        // One-digit days start five pixels further right so that they sit nearer the middle of the
        // cell.
        renderer->draw_string_scaled(day < 10 ? cx + 7 : cx + 2, cy + 5, text, 1, 1);
    }
}

void LowLevelGUI::draw_textbox(const LowLevelWindow* window, int x, int y, int width, int height,
                               const char* text, bool filled) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    renderer->draw_filled_rectangle(X, Y, width, height, filled, 1);
    // The border lies one pixel outside the given rectangle, so the box covers width + 2 by height
    // + 2 pixels on screen.
    renderer->draw_rectangle(X - 1, Y - 1, width + 2, height + 2, !filled, 1);
    renderer->set_text_color(true);
    renderer->draw_string_scaled(X + 5, Y + 5, text, 1, 1);
}

void LowLevelGUI::draw_tab(const LowLevelWindow* window, int x, int y, int width, int height,
                           const char* label, bool active) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    renderer->draw_filled_rectangle(X, Y, width, height, active, 1);
    renderer->draw_rectangle(X - 1, Y - 1, width + 2, height + 2, !active, 1);
    renderer->set_text_color(true);
    // Three quarters of the advance, floored (the advance is never negative).
    const int narrowed = measure_advance(font, label) * 3 / 4;
    // In a tab 100 wide, an advance of 40 narrows to 30 and the label starts 35 pixels in. A label
    // too long for its tab gives a negative offset and starts left of it.
    renderer->draw_string_scaled(X + (width - narrowed) / 2, Y + (height - font->get_char_height()) / 2,
                                 label, 1, 1);
}

void LowLevelGUI::draw_status_bar(const LowLevelWindow* window, int x, int y, int width,
                                  const char* title, const char* subtitle, int percent,
                                  const char* right_text) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    renderer->draw_string_scaled(X, Y, title, 2, 1);
    renderer->draw_string_scaled(X, Y + 15, subtitle, 1, 1);
    // Right alignment reserves a flat eight pixels per character instead of measuring, so narrower
    // glyphs end short of the right edge. A null text counts as length 0.
    const int right_length = right_text ? int(strlen(right_text)) : 0;
    renderer->draw_string_scaled(X + width - 8 * right_length, Y + 15, right_text, 1, 1);
    renderer->draw_rounded_rectangle(X, Y + 30, width, 12, 6, true, false);
    const int p = scaled_percent(width, percent);
    // The bar sits two pixels inside the track on each side: width 200 at 50 percent gives p = 100
    // and a bar 96 wide. At p of 4 or less nothing would remain between the margins, so no bar is
    // drawn. The percentage is not limited here; 0 to 100 keeps the bar within the track.
    if (p > 4) renderer->draw_rounded_rectangle(X + 2, Y + 32, p - 4, 8, 4, true, true);
}

void LowLevelGUI::draw_circular_gauge(const LowLevelWindow* window, int x, int y, int width,
                                      const char* label, int percent) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    renderer->draw_rounded_rectangle(X, Y, width, 50, 25, true, false);
    renderer->draw_string_scaled(X + 20, Y + 18, label, 2, 1);
    renderer->draw_circle(X + width - 30, Y + 25, 18, true);
    // Just large enough for "100%" and its terminator; snprintf cuts anything longer.
    char text[5];
    snprintf(text, sizeof text, "%d%%", percent);
    renderer->draw_string_scaled(X + width - 40, Y + 20, text, 1, 1);
}

void LowLevelGUI::draw_notification(const LowLevelWindow* window, int x, int y, int width,
                                    const char* title, const char* message) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    const int X = w->x + x, Y = w->y + y;
    renderer->draw_rounded_rectangle(X, Y, width, 100, 15, true, true);
    // The panel is filled solid, so its text needs the opposite colour. Afterwards the colour
    // becomes true, whatever it was before the call.
    renderer->set_text_color(false);
    renderer->draw_string_scaled(X + 15, Y + 10, title, 1, 1);
    renderer->draw_string_scaled(X + width - 20, Y + 10, "x", 1, 1);
    renderer->draw_string_scaled(X + 15, Y + 30, message, 2, 1);
    renderer->set_text_color(true);
}

void LowLevelGUI::draw_large_clock(const LowLevelWindow* window, int x, int y, const char* text) {
    const PlacedIn w(window, renderer);
    const FontScope font_scope(renderer, font);
    // Scale 6 makes an eight-row font 48 pixels tall. The text is drawn as given, in the current
    // text colour, and nothing behind it is cleared first.
    renderer->draw_string_scaled(w->x + x, w->y + y, text, 6, 1);
}

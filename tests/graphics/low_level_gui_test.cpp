/*
 * Checks LowLevelGUI by drawing a picture twice and comparing pixels. The Gui fixture holds two
 * screens: a widget draws through `gui` on the first, and the test repeats the picture on another
 * screen with renderer primitives or a second LowLevelGUI. Fixed coordinates and pixel sets built
 * by hand pin down single shapes as well. Widgets must also give the renderer its font back and
 * either keep the text colour or leave it true. Screens hold their pixels between drawings, so
 * loops that compare pictures clear, refill or recreate them for each case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/low_level_gui.h"
#include "support/pixel_set.h"

namespace {

// What `text` in font_5x5 looks like on its own, drawn in colour true at (x, y).
PixelSet text_alone(int x, int y, const char* text, int scale) {
    // A screen of its own keeps other drawing out of the result, so that callers can compare it
    // with a region cut from a full picture.
    TestScreen screen;
    screen.renderer.set_font(&font_5x5_obj);
    screen.renderer.draw_string_scaled(x, y, text, scale, 1);
    return lit_pixels(screen.renderer);
}

PixelSet dark_pixels(const LowLevelRenderer& renderer) {
    PixelSet dark;
    for (int y = 0; y < renderer.get_height(); ++y)
        for (int x = 0; x < renderer.get_width(); ++x)
            if (!renderer.get_pixel(x, y)) dark.insert({x, y});
    return dark;
}

// Covers columns x to x + width - 1 and rows y to y + height - 1, so (14, 24, 62, 22) ends at
// column 75 and row 45. Corners are inserted twice, which the set absorbs. Both sizes must be at
// least 1: with width 0 the second loop would still add columns x and x - 1.
PixelSet rectangle_outline(int x, int y, int width, int height) {
    PixelSet set;
    for (int i = x; i < x + width; ++i) set.insert({i, y}), set.insert({i, y + height - 1});
    for (int j = y; j < y + height; ++j) set.insert({x, j}), set.insert({x + width - 1, j});
    return set;
}

// The order of the members matters: `r` and `e` refer into the screens and `gui` takes the first
// screen's renderer, so the screens have to be built first. GoogleTest builds a new fixture for
// each test, so pixels, fonts and colours do not carry over between tests.
struct Gui : ::testing::Test {
    TestScreen screen;
    TestScreen expected;
    LowLevelRenderer& r = screen.renderer;
    LowLevelRenderer& e = expected.renderer;
    LowLevelGUI gui{&screen.renderer, font_5x5_obj};
};

TEST_F(Gui, WindowFrame) {
    const LowLevelWindow window(10, 10, 380, 280, "Launcher");
    // A font other than the toolkit's own, so that the check after the drawing can tell a restored
    // font from one left at font_5x5.
    r.set_font(&font_zxpix_obj);
    gui.draw_window(&window);
    EXPECT_EQ(r.get_current_font(), &font_zxpix_obj);

    // The order makes the shadow: the lit body at (13, 13) reaches column 392 and row 292, the
    // dark one from (8, 8) then erases up to column 389 and row 289, and the outline goes on top.
    // What stays of the first shape is columns 390 to 392 and rows 290 to 292.
    e.draw_rounded_rectangle(13, 13, 380, 280, 10, true, true);
    e.draw_rounded_rectangle(8, 8, 382, 282, 10, false, true);
    e.draw_rounded_rectangle(10, 10, 380, 280, 10, true, false);
    e.draw_line(10, 30, 389, 30, true, 1);
    e.draw_line(377, 17, 382, 22, true, 1);
    e.draw_line(382, 17, 377, 22, true, 1);
    e.draw_string_scaled(20, 13, "Launcher", 2, 1);
    EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));

    // Three-pixel shadow beyond the frame's right and bottom edges, a dark gap inside it.
    for (int y = 40; y <= 270; ++y) {
        for (int x = 390; x <= 392; ++x) EXPECT_TRUE(r.get_pixel(x, y)) << x << "," << y;
        EXPECT_TRUE(r.get_pixel(389, y));
        EXPECT_FALSE(r.get_pixel(388, y));
        EXPECT_FALSE(r.get_pixel(393, y));
    }
    for (int x = 40; x <= 360; ++x) {
        for (int y = 290; y <= 292; ++y) EXPECT_TRUE(r.get_pixel(x, y)) << x << "," << y;
        EXPECT_FALSE(r.get_pixel(x, 293));
    }
    EXPECT_EQ(lit_pixels_in(r, 10, 30, 389, 30).size(), 380u);
    // The close mark is an X between x = 377 and 382 on rows 17 to 22.
    PixelSet mark;
    // The two diagonals span six columns, an even number, so they pass each other between i = 2
    // and i = 3 without sharing a pixel, and the mark has 12 pixels.
    for (int i = 0; i <= 5; ++i) mark.insert({377 + i, 17 + i}), mark.insert({382 - i, 17 + i});
    EXPECT_PIXELS(lit_pixels_in(r, 370, 14, 385, 28), mark);
    // The title is font_5x5 at scale 2 from (20, 13).
    EXPECT_PIXELS(lit_pixels_in(r, 20, 12, 360, 29), text_alone(20, 13, "Launcher", 2));
}

TEST_F(Gui, NewWindowDrawsAndReturnsItsRecord) {
    LowLevelWindow* window = gui.draw_new_window(5, 6, 200, 100, "T");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->x, 5);
    EXPECT_EQ(window->y, 6);
    EXPECT_EQ(window->width, 200);
    EXPECT_EQ(window->height, 100);
    EXPECT_STREQ(window->title, "T");
    LowLevelGUI reference(&e, font_5x5_obj);
    reference.draw_window(window);
    EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));
    delete window;
}

// The launcher's first row: window at (10, 10), button at (20, 60) relative to it.
TEST_F(Gui, ButtonWidthFollowsTheAbsoluteEndOfItsLabel) {
    const LowLevelWindow window(10, 10, 380, 280, "Game Launcher");
    const int Y = 70;  // on the screen
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        r.set_font(&font_zxpix_obj);
        // A lit background makes the cleared margin visible: on a dark one it could not be told
        // from pixels that were not touched.
        for (int i = 0; i < r.buffer_size(); ++i) screen.bytes[size_t(i)] = 0xFF;
        gui.draw_button(&window, 20, 60, "Tic-Tac-Toe", selected, true);
        EXPECT_EQ(r.get_current_font(), &font_zxpix_obj);

        for (int i = 0; i < e.buffer_size(); ++i) expected.bytes[size_t(i)] = 0xFF;
        e.set_font(&font_5x5_obj);
        // The label starts at 30 + 5 and its 11 characters advance 12 columns each at scale 2, so
        // the end is 35 + 132 = 167. The widths below add to that absolute column: the body is 167
        // + 30 = 197 wide, columns 30 to 226. The same button further right would therefore also
        // be wider.
        const int end = e.draw_string_scaled(35, Y + 5, "Tic-Tac-Toe", 2, 1);
        ASSERT_EQ(end, 167);
        e.draw_rounded_rectangle(29, Y - 1, 199, 28, 5, false, true);
        e.draw_rounded_rectangle(30, Y, 197, 26, 5, selected, true);
        e.draw_rounded_rectangle(32, Y + 2, 193, 22, 5, !selected, false);
        e.set_text_color(!selected);
        e.draw_string_scaled(35, Y + 5, "Tic-Tac-Toe", 2, 1);
        e.set_text_color(true);
        EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));

        // Body x = 30 .. 226, its cleared surroundings x = 29 and 227, the background beyond.
        const int mid = Y + 13;
        EXPECT_FALSE(r.get_pixel(29, mid));
        EXPECT_FALSE(r.get_pixel(227, mid));
        EXPECT_TRUE(r.get_pixel(228, mid));
        EXPECT_EQ(r.get_pixel(30, mid), selected);
        EXPECT_EQ(r.get_pixel(226, mid), selected);
        EXPECT_EQ(r.get_pixel(32, mid), !selected);
        EXPECT_EQ(r.get_pixel(224, mid), !selected);
        // Between the inner outline's corners only the label differs from the body.
        PixelSet label = selected ? dark_pixels(r) : lit_pixels(r);
        PixelSet inside;
        // The band leaves out the outline at columns 32 and 224 and its rounded corners. The text
        // it is compared with is not cut, so the whole label has to lie inside the band.
        for (const Pixel& p : label)
            if (p.first >= 33 && p.first <= 223 && p.second >= Y + 7 && p.second <= Y + 18)
                inside.insert(p);
        EXPECT_PIXELS(inside, text_alone(35, Y + 5, "Tic-Tac-Toe", 2));
    }
}

// A button drawn step by step as the toolkit describes it: the label first (to find its end),
// the three rounded rectangles, the label again.
void literal_button(LowLevelRenderer& r, int X, int Y, const char* label, bool selected,
                    bool rounded) {
    const Font* saved_font = r.get_current_font();
    const bool saved_color = r.get_current_text_color();
    r.set_font(&font_5x5_obj);
    const int radius = rounded ? 5 : 0;
    const int end = r.draw_string_scaled(X + 5, Y + 5, label, 2, 1);
    // `end` is a screen column, not a length, so these widths depend on X. The first rectangle is
    // one pixel larger than the body on each side and clears a margin around it.
    r.draw_rounded_rectangle(X - 1, Y - 1, end + 32, 28, radius, false, true);
    r.draw_rounded_rectangle(X, Y, end + 30, 26, radius, selected, true);
    r.draw_rounded_rectangle(X + 2, Y + 2, end + 26, 22, radius, !selected, false);
    r.set_text_color(!selected);
    r.draw_string_scaled(X + 5, Y + 5, label, 2, 1);
    r.set_text_color(saved_color);
    r.set_font(saved_font);
}

TEST_F(Gui, ButtonsMatchTheirStepByStepDrawing) {
    std::mt19937 rng(7u);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* labels[] = {"", "A", "Tic-Tac-Toe", "Demo Game", "W W", "\t\x80 odd"};
    for (int i = 0; i < 600; ++i) {
        TestScreen fast, slow;
        // Random pixels show both kinds of error, a pixel written that should be left alone and
        // one left that should be written. The second screen starts as a copy, so later
        // differences come from the drawing alone.
        for (uint8_t& byte : fast.bytes) byte = uint8_t(rng());
        slow.bytes = fast.bytes;
        // Buttons may lie partly or wholly off the screen. Since the body is end + 30 wide, X =
        // -260 with "Tic-Tac-Toe" gives -255 + 132 + 30 = -93, so negative widths are compared
        // too.
        const int X = uniform(-260, 420), Y = uniform(-40, 320);
        const char* label = labels[uniform(0, 5)];
        const bool selected = uniform(0, 1), rounded = uniform(0, 1), color = uniform(0, 1);
        if (uniform(0, 3) == 0) {
            const int cx = uniform(-20, 300), cy = uniform(-20, 200), cw = uniform(0, 300),
                      ch = uniform(0, 200);
            fast.renderer.set_clip_rect(cx, cy, cw, ch);
            slow.renderer.set_clip_rect(cx, cy, cw, ch);
        }
        fast.renderer.set_text_color(color);
        slow.renderer.set_text_color(color);
        LowLevelGUI toolkit(&fast.renderer, font_5x5_obj);
        toolkit.draw_button(nullptr, X, Y, label, selected, rounded);
        literal_button(slow.renderer, X, Y, label, selected, rounded);
        ASSERT_TRUE(fast.bytes == slow.bytes)
            << "button at (" << X << "," << Y << ") \"" << label << "\"\n"
            << pixel_diff_picture(lit_pixels(fast.renderer), lit_pixels(slow.renderer));
        ASSERT_EQ(fast.renderer.get_current_text_color(), color);
    }
}

TEST_F(Gui, SelectedAndUnselectedButtonsDifferOnlyInColour) {
    const LowLevelWindow window(10, 10, 380, 280, "w");
    for (bool rounded : {false, true}) {
        SCOPED_TRACE(rounded);
        TestScreen on, off;
        LowLevelGUI gui_on(&on.renderer, font_5x5_obj), gui_off(&off.renderer, font_5x5_obj);
        on.renderer.set_text_color(false);
        off.renderer.set_text_color(true);
        gui_on.draw_button(&window, 40, 50, "Demo Game", true, rounded);
        gui_off.draw_button(&window, 40, 50, "Demo Game", false, rounded);
        EXPECT_FALSE(on.renderer.get_current_text_color());
        EXPECT_TRUE(off.renderer.get_current_text_color());

        TestScreen body_area;
        body_area.renderer.set_font(&font_5x5_obj);
        // This screen becomes a mask of the body. The label is drawn at (10 + 40 + 5, 10 + 50 + 5)
        // only to learn its end and is then cleared; the filled shape that follows marks the
        // pixels where the two buttons must be opposite.
        const int end = body_area.renderer.draw_string_scaled(55, 65, "Demo Game", 2, 1);
        body_area.renderer.clear_buffer();
        body_area.renderer.draw_rounded_rectangle(50, 60, end + 30, 26, rounded ? 5 : 0, true, true);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const bool a = on.renderer.get_pixel(x, y), b = off.renderer.get_pixel(x, y);
                // Inside the body each pixel is lit in exactly one of the two pictures, label and
                // inner outline included. Outside, both stay dark, since the button only clears
                // its margin there.
                if (body_area.renderer.get_pixel(x, y))
                    EXPECT_NE(a, b) << x << "," << y;
                else
                    EXPECT_FALSE(a || b) << x << "," << y;
            }
    }
}

TEST_F(Gui, EveryWidgetRestoresTheFontAndLeavesTheTextColourAsDocumented) {
    const LowLevelWindow window(0, 0, 400, 300, "w");
    // What a widget does to the text colour: KEPT leaves the one it found, TRUE_AFTER ends with
    // true whatever it was.
    enum Colour { KEPT, TRUE_AFTER };
    struct Case {
        const char* name;
        Colour colour;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"window", KEPT, [&] { gui.draw_window(&window); }},
        {"new window", KEPT, [&] { delete gui.draw_new_window(1, 1, 50, 50, "n"); }},
        {"button", KEPT, [&] { gui.draw_button(&window, 5, 5, "b", true, true); }},
        {"checkbox", TRUE_AFTER, [&] { gui.draw_checkbox(&window, 5, 5, "c", true); }},
        {"radio", TRUE_AFTER, [&] { gui.draw_radio_button(&window, 5, 5, "r", true); }},
        {"slider", KEPT, [&] { gui.draw_slider(&window, 5, 5, 100, 10, 50, "s"); }},
        {"calendar", KEPT, [&] { gui.draw_calendar(&window, 5, 5, 3, 2025); }},
        {"textbox", TRUE_AFTER, [&] { gui.draw_textbox(&window, 5, 5, 80, 20, "t", true); }},
        {"tab", TRUE_AFTER, [&] { gui.draw_tab(&window, 5, 5, 60, 20, "tab", false); }},
        {"status bar", KEPT, [&] { gui.draw_status_bar(&window, 5, 5, 200, "a", "b", 50, "c"); }},
        {"gauge", KEPT, [&] { gui.draw_circular_gauge(&window, 5, 5, 150, "g", 30); }},
        {"notification", TRUE_AFTER, [&] { gui.draw_notification(&window, 5, 5, 150, "n", "m"); }},
        {"clock", KEPT, [&] { gui.draw_large_clock(&window, 5, 5, "12:34"); }},
    };
    for (const Case& c : cases)
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (before ? " from true" : " from false"));
            // Both are set again for each run because the widget before may have changed the
            // colour. Starting from false tells the two kinds apart; starting from true catches a
            // widget that ends with false.
            r.set_font(&font_zxpix_obj);
            r.set_text_color(before);
            c.draw();
            EXPECT_EQ(r.get_current_font(), &font_zxpix_obj);
            EXPECT_EQ(r.get_current_text_color(), c.colour == KEPT ? before : true);
        }
}

// Each widget on a window at (7, 5), against the primitives drawn in the widget's order at the
// widget's screen position.
TEST_F(Gui, WidgetsDrawTheirShapesAndTextsInOrder) {
    // The offsets 7 and 5 differ and are not zero, so a widget that ignores the window's position
    // or swaps its axes draws in the wrong place. The screen position is X = 37, Y = 45.
    const LowLevelWindow window(7, 5, 300, 200, "w");
    const int X = 7 + 30, Y = 5 + 40;
    struct Case {
        const char* name;
        std::function<void()> widget;
        std::function<void()> wanted;
    };
    const Case cases[] = {
        {"checkbox", [&] { gui.draw_checkbox(&window, 30, 40, "Sound", false); },
         [&] {
             e.draw_rectangle(X, Y, 16, 16, true, 1);
             e.draw_string_scaled(X + 21, Y - 1, "Sound", 2, 1);
         }},
        {"ticked checkbox", [&] { gui.draw_checkbox(&window, 30, 40, "Sound", true); },
         [&] {
             e.draw_rectangle(X, Y, 16, 16, true, 1);
             e.draw_line(X + 2, Y + 8, X + 8, Y + 13, true, 1);
             e.draw_line(X + 8, Y + 13, X + 14, Y + 2, true, 1);
             e.draw_string_scaled(X + 21, Y - 1, "Sound", 2, 1);
         }},
        {"radio", [&] { gui.draw_radio_button(&window, 30, 40, "Easy", false); },
         [&] {
             e.draw_circle(X + 8, Y + 8, 8, true);
             e.draw_string_scaled(X + 21, Y + 4, "Easy", 2, 1);
         }},
        {"selected radio", [&] { gui.draw_radio_button(&window, 30, 40, "Easy", true); },
         [&] {
             e.draw_circle(X + 8, Y + 8, 8, true);
             e.draw_filled_circle(X + 8, Y + 8, 4, true);
             e.draw_string_scaled(X + 21, Y + 4, "Easy", 2, 1);
         }},
        {"slider with label", [&] { gui.draw_slider(&window, 30, 40, 120, 14, 25, "Vol"); },
         [&] {
             // The label takes the top 20 rows, so the track lies at Y + 25 instead of Y + 5. The
             // knob is 10 wide and centred on the value: 25 % of 120 is 30, less 5 gives X + 25.
             e.draw_filled_rectangle(X, Y + 25, 120, 4, true, 1);
             e.draw_filled_rectangle(X + 25, Y + 20, 10, 14, true, 1);
             e.draw_rectangle(X + 24, Y + 19, 12, 16, true, 1);
             e.draw_string_scaled(X + 130, Y + 22, "25", 1, 1);
             e.draw_string_scaled(X, Y, "Vol", 2, 1);
         }},
        {"slider without label", [&] { gui.draw_slider(&window, 30, 40, 120, 14, 25, nullptr); },
         [&] {
             e.draw_filled_rectangle(X, Y + 5, 120, 4, true, 1);
             e.draw_filled_rectangle(X + 25, Y, 10, 14, true, 1);
             e.draw_rectangle(X + 24, Y - 1, 12, 16, true, 1);
             e.draw_string_scaled(X + 130, Y + 2, "25", 1, 1);
         }},
        {"textbox", [&] { gui.draw_textbox(&window, 30, 40, 90, 20, "Name", false); },
         [&] {
             e.draw_filled_rectangle(X, Y, 90, 20, false, 1);
             e.draw_rectangle(X - 1, Y - 1, 92, 22, true, 1);
             e.draw_string_scaled(X + 5, Y + 5, "Name", 1, 1);
         }},
        {"status bar", [&] { gui.draw_status_bar(&window, 30, 40, 200, "Up", "low", 50, "9:41"); },
         [&] {
             e.draw_string_scaled(X, Y, "Up", 2, 1);
             e.draw_string_scaled(X, Y + 15, "low", 1, 1);
             e.draw_string_scaled(X + 200 - 32, Y + 15, "9:41", 1, 1);
             e.draw_rounded_rectangle(X, Y + 30, 200, 12, 6, true, false);
             // Half of 200 is 100; less 4 leaves a fill 96 wide, two pixels in from the bar's left
             // edge.
             e.draw_rounded_rectangle(X + 2, Y + 32, 96, 8, 4, true, true);
         }},
        {"gauge", [&] { gui.draw_circular_gauge(&window, 30, 40, 160, "CPU", 12345); },
         [&] {
             e.draw_rounded_rectangle(X, Y, 160, 50, 25, true, false);
             e.draw_string_scaled(X + 20, Y + 18, "CPU", 2, 1);
             e.draw_circle(X + 130, Y + 25, 18, true);
             e.draw_string_scaled(X + 120, Y + 20, "1234", 1, 1);  // cut to four characters
         }},
        {"gauge at 75", [&] { gui.draw_circular_gauge(&window, 30, 40, 160, "CPU", 75); },
         [&] {
             e.draw_rounded_rectangle(X, Y, 160, 50, 25, true, false);
             e.draw_string_scaled(X + 20, Y + 18, "CPU", 2, 1);
             e.draw_circle(X + 130, Y + 25, 18, true);
             e.draw_string_scaled(X + 120, Y + 20, "75%", 1, 1);
         }},
        {"clock", [&] { gui.draw_large_clock(&window, 30, 40, "12:05"); },
         [&] { e.draw_string_scaled(X, Y, "12:05", 6, 1); }},
    };
    e.set_font(&font_5x5_obj);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.clear_buffer();
        e.clear_buffer();
        c.widget();
        c.wanted();
        EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));
    }
}

TEST_F(Gui, NotificationIsADarkTextCardOnALitPanel) {
    r.set_text_color(false);
    gui.draw_notification(nullptr, 20, 30, 200, "Mail", "Hello");
    e.draw_rounded_rectangle(20, 30, 200, 100, 15, true, true);
    e.set_text_color(false);
    e.draw_string_scaled(35, 40, "Mail", 1, 1);
    e.draw_string_scaled(200, 40, "x", 1, 1);
    e.draw_string_scaled(35, 60, "Hello", 2, 1);
    EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));
    EXPECT_TRUE(r.get_current_text_color());
    EXPECT_FALSE(r.get_pixel(35, 60 + 4));  // top-left of the scaled "H" (rows 2..6 of the glyph)
}

TEST_F(Gui, TabCentresThreeQuartersOfItsLabelAdvance) {
    // "Tab": advance 3 x (5 + 1) = 18, three quarters floored 13; (60 - 13) / 2 = 23, (20 - 8) / 2 = 6.
    const LowLevelWindow window(10, 20, 300, 200, "w");
    gui.draw_tab(&window, 5, 5, 60, 20, "Tab", false);
    // Only the pixels inside the tab, columns 15 to 74 and rows 25 to 44, count as text; the frame
    // runs one pixel outside. The label's place is 15 + 23 = 38 and 25 + 6 = 31.
    PixelSet text;
    for (const Pixel& p : lit_pixels(r))
        if (p.first >= 15 && p.first < 75 && p.second >= 25 && p.second < 45) text.insert(p);
    EXPECT_PIXELS(text, text_alone(38, 31, "Tab", 1));
    PixelSet wanted = rectangle_outline(14, 24, 62, 22);
    wanted.insert(text.begin(), text.end());
    EXPECT_PIXELS(lit_pixels(r), wanted);
}

TEST_F(Gui, SliderLimitsItsValue) {
    struct Case {
        int value;
        int shown;
    };
    for (const Case& c : {Case{-5, 0}, Case{150, 100}, Case{100, 100}}) {
        SCOPED_TRACE(c.value);
        r.clear_buffer();
        gui.draw_slider(nullptr, 50, 100, 200, 10, c.value, nullptr);
        TestScreen same;
        LowLevelGUI reference(&same.renderer, font_5x5_obj);
        reference.draw_slider(nullptr, 50, 100, 200, 10, c.shown, nullptr);
        EXPECT_PIXELS(lit_pixels(r), lit_pixels(same.renderer));
        // The number right of the track, and the knob at x = 50 + shown * 2.
        EXPECT_PIXELS(lit_pixels_in(r, 256, 90, 399, 120),
                      text_alone(260, 100, c.shown == 0 ? "0" : "100", 1));
        // The track covers rows 105 to 108, so row 109 meets only the knob. With its outline the
        // knob is 12 wide: for 0 it covers columns 44 to 55, for 100 columns 244 to 255, which is
        // why the number's region can begin at 256.
        const int kx = 50 + 2 * c.shown;
        PixelSet knob_row;
        for (int x = kx - 6; x <= kx + 5; ++x) knob_row.insert({x, 100 + 9});
        EXPECT_PIXELS(lit_pixels_in(r, 0, 109, 255, 109), knob_row);
    }
}

// Feb 1 of 2000 is a Tuesday, of 2024 and 1900 a Thursday, of 2023 a Wednesday; Mar 1 2025 is a
// Saturday. On a lit screen only the cells' dark outlines show.
TEST_F(Gui, CalendarCells) {
    struct Case {
        int month;
        int year;
        int first_weekday;
        int days;
    };
    // Weekdays count from Sunday = 0. The February rows cover the leap rules: 2000 divides by 400
    // and has 29 days, 1900 divides by 100 only and has 28.
    const Case cases[] = {
        {2, 2000, 2, 29}, {2, 2024, 4, 29}, {2, 1900, 4, 28}, {2, 2023, 3, 28}, {3, 2025, 6, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
        for (int i = 0; i < r.buffer_size(); ++i) screen.bytes[size_t(i)] = 0xFF;
        gui.draw_calendar(nullptr, 40, 10, c.month, c.year);
        PixelSet cells;
        for (int day = 1; day <= c.days; ++day) {
            // k is the cell's index counted from the Sunday of the first week. Cells are 20 wide
            // and 20 apart, so neighbours do not share an edge. For 1 Feb 2000, k = 2 puts the
            // cell at column 80, row 40.
            const int k = c.first_weekday + day - 1;
            const PixelSet cell = rectangle_outline(40 + 20 * (k % 7), 40 + 20 * (k / 7), 20, 20);
            cells.insert(cell.begin(), cell.end());
        }
        EXPECT_PIXELS(dark_pixels(r), cells);
    }
    // A 31-day month from a Saturday reaches a sixth row: day 31 sits at column 1, row 5.
    EXPECT_FALSE(r.get_pixel(60, 140));
    // Here k = 6 + 30 = 36, so the cell starts at column 40 + 20 = 60 and row 40 + 100 = 140, and
    // this is its far corner. The screen still holds the last case, March 2025.
    EXPECT_FALSE(r.get_pixel(79, 159));
}

TEST_F(Gui, CalendarTexts) {
    gui.draw_calendar(nullptr, 40, 10, 2, 2024);
    e.set_font(&font_5x5_obj);
    e.draw_string_scaled(40, 10, "Feb 2024", 1, 1);
    const char* headers[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    for (int i = 0; i < 7; ++i) e.draw_string_scaled(40 + 20 * i, 25, headers[i], 1, 1);
    for (int day = 1; day <= 29; ++day) {
        // The month starts on a Thursday, column 4. The cells' outlines are dark and do not show
        // on this dark screen, so the texts are the whole picture.
        const int k = 4 + day - 1;
        const int cx = 40 + 20 * (k % 7), cy = 40 + 20 * (k / 7);
        const std::string number = std::to_string(day);
        e.draw_string_scaled(day < 10 ? cx + 7 : cx + 2, cy + 5, number.c_str(), 1, 1);
    }
    EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));
    // Day 29 is the fifth row's Thursday.
    EXPECT_PIXELS(lit_pixels_in(r, 120, 120, 139, 139), text_alone(122, 125, "29", 1));
    // A short year keeps four digits.
    r.clear_buffer();
    gui.draw_calendar(nullptr, 40, 10, 1, 7);
    EXPECT_PIXELS(lit_pixels_in(r, 0, 0, 399, 20), text_alone(40, 10, "Jan 0007", 1));
}

TEST_F(Gui, StatusBarFillStartsAboveFourPixels) {
    struct Case {
        int width;
        int percent;
        bool filled;
    };
    for (const Case& c : {Case{100, 0, false}, Case{100, 4, false}, Case{120, 4, false},
                          Case{100, -30, false}, Case{100, 5, true}, Case{100, 50, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.percent));
        r.clear_buffer();
        e.clear_buffer();
        gui.draw_status_bar(nullptr, 20, 50, c.width, "", "", c.percent, "");
        e.draw_rounded_rectangle(20, 80, c.width, 12, 6, true, false);
        // Integer division cuts 120 * 4 / 100 = 4.8 to 4, so no fill is wanted, while 100 * 5 /
        // 100 = 5 gives one of width 1. A negative percentage leaves the bar empty.
        const int p = c.width * c.percent / 100;
        if (c.filled) {
            e.draw_rounded_rectangle(22, 82, p - 4, 8, 4, true, true);
            EXPECT_TRUE(r.get_pixel(22 + (p - 4) / 2, 86));
        }
        EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));
    }
}

// A null window must act like a window at (0, 0) of 400 by 300. The drawings overlap, so both
// sides make them in the same order.
TEST_F(Gui, NullWindowPlacesWidgetsAtTheScreenOrigin) {
    LowLevelGUI reference(&e, font_5x5_obj);
    const LowLevelWindow origin(0, 0, 400, 300, "Default Window");
    gui.draw_window(nullptr);
    gui.draw_button(nullptr, 30, 50, "Play", true, true);
    gui.draw_tab(nullptr, 30, 100, 60, 20, "Tab", true);
    reference.draw_window(&origin);
    reference.draw_button(&origin, 30, 50, "Play", true, true);
    reference.draw_tab(&origin, 30, 100, 60, 20, "Tab", true);
    EXPECT_PIXELS(lit_pixels(r), lit_pixels(e));

    // A window that is passed in comes back as the same pointer; only for null is a new one made,
    // and that one the caller has to delete.
    EXPECT_EQ(validate_or_create_window(&origin, &r), &origin);
    const LowLevelWindow* made = validate_or_create_window(nullptr, &r);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 0);
    EXPECT_EQ(made->y, 0);
    EXPECT_EQ(made->width, 400);
    EXPECT_EQ(made->height, 300);
    EXPECT_STREQ(made->title, "Default Window");
    delete made;
}

}  // namespace

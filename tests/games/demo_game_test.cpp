/*
 * Checks a small game that counts taps and asks to exit from the third one on. One test feeds a
 * fixed list of events to a single game and checks counter and exit flag after each, so every step
 * builds on those before it. The other draws the screen after a given number of taps and compares
 * it with the same texts drawn directly on a second device.
 */
#include "games/demo_game.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/device.h"
#include "support/pixel_set.h"

namespace {

InputEvent event_of(InputType type, int16_t x = 0, int16_t y = 0) {
    InputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.valid = true;
    return event;
}

}  // namespace

TEST(DemoGame, CountsTouchesAndButtonsAndExitsOnTheThird) {
    struct Step {
        InputEvent event;
        bool changed;
        int taps;
        bool exits;
    };
    // The ignored types come first, while the count is still 0. A touch at (-500, 900), far off
    // the 400 x 300 screen, still counts, so position does not matter. The fourth tap shows that
    // the count goes on and the exit request stays.
    const std::vector<Step> steps = {
        {event_of(TOUCH_MOVE, 5, 5), false, 0, false}, {event_of(TOUCH_UP), false, 0, false},
        {event_of(GESTURE), false, 0, false},         {event_of(FRAME_TICK), false, 0, false},
        {event_of(NONE), false, 0, false},            {event_of(TOUCH_DOWN, -500, 900), true, 1, false},
        {event_of(TOUCH_DOWN, 0, 0), true, 2, false},  {event_of(BUTTON_1), true, 3, true},
        {event_of(BUTTON_0), true, 4, true},
    };
    Device device;
    DemoGame game(400, 300, &device.renderer, &device.gui, &device.input);
    game.init();
    EXPECT_FALSE(game.wants_to_exit());
    EXPECT_FALSE(game.wants_frame_updates());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(game.update(steps[i].event), steps[i].changed) << "step " << i;
        EXPECT_EQ(game.get_tap_count(), steps[i].taps) << "step " << i;
        EXPECT_EQ(game.wants_to_exit(), steps[i].exits) << "step " << i;
    }
    // A second init on the same object must clear both the count and the exit request.
    game.init();
    EXPECT_EQ(game.get_tap_count(), 0);
    EXPECT_FALSE(game.wants_to_exit());
}

// The demo screen drawn directly at the positions of its 400 x 300 layout.
PixelSet expected_demo_screen(const char* taps_line, int last_x, const char* last_line) {
    Device screen;
    LowLevelRenderer& r = screen.renderer;
    // The returned window is freed at once, since only the pixels it left in the renderer are
    // needed.
    delete screen.gui.draw_new_window(10, 10, 380, 280, "Demo Game");
    r.set_font(&font_5x5_obj);
    r.draw_string(140, 110, "Demo Game!", 1);
    r.draw_string(120, 130, "This is a placeholder", 1);
    r.draw_string(160, 160, taps_line, 1);
    r.draw_string(last_x, 190, last_line, 1);
    return lit_pixels(r);
}

TEST(DemoGame, ScreenAfterEachTap) {
    struct Case {
        int taps;
        const char* taps_line;
        int last_x;
        const char* last_line;
    };
    // Two and three taps lie on either side of the exit limit, where the last line changes both
    // its text and its x position.
    const Case cases[] = {
        {0, "Taps: 0", 120, "Tap 3 times to exit"},
        {2, "Taps: 2", 120, "Tap 3 times to exit"},
        {3, "Taps: 3", 130, "Exiting to menu..."},
    };
    for (const Case& c : cases) {
        Device device;
        DemoGame game(400, 300, &device.renderer, &device.gui, &device.input);
        game.init();
        for (int i = 0; i < c.taps; ++i) game.update(event_of(TOUCH_DOWN, 10, 10));
        game.draw();
        SCOPED_TRACE(std::to_string(c.taps) + " taps");
        EXPECT_PIXELS(lit_pixels(device.renderer),
                      expected_demo_screen(c.taps_line, c.last_x, c.last_line));
    }
}

/*
 * Counts touches and button presses alike and raises the exit flag on the third. The game never
 * ends itself: update() only records the wish, and the owner learns of it through wants_to_exit().
 */
#include "games/demo_game.h"

#include <cstdio>

#include "graphics/low_level_gui.h"
#include "host/input_manager.h"

DemoGame::DemoGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                   InputManager* input)
    : Game(width, height, renderer, gui, input) {}

void DemoGame::init() {
    tap_count = 0;
    exit_requested = false;
}

bool DemoGame::update(const InputEvent& event) {
    if (event.type != TOUCH_DOWN && event.type != BUTTON_0 && event.type != BUTTON_1) return false;
    ++tap_count;
    // The threshold matches the tap_count > 2 test in draw(), so the farewell text appears with
    // the exit request.
    if (tap_count >= 3) exit_requested = true;
    return true;
}

void DemoGame::draw() {
    const int w = width;
    const int h = height;
    const int base = h / 2 - 40;
    // The window object is released at once, as the texts go straight through the renderer at
    // screen coordinates.
    delete gui->draw_new_window(10, 10, w - 20, h - 20, "Demo Game");
    renderer->set_font(&font_5x5_obj);
    renderer->draw_string(w / 2 - 60, base, "Demo Game!", 1);
    renderer->draw_string(w / 2 - 80, base + 20, "This is a placeholder", 1);
    char taps[40];
    snprintf(taps, sizeof taps, "Taps: %d", tap_count);
    renderer->draw_string(w / 2 - 40, base + 50, taps, 1);
    if (tap_count > 2)
        renderer->draw_string(w / 2 - 70, base + 80, "Exiting to menu...", 1);
    else if (input->has_buttons())
        renderer->draw_string(w / 2 - 80, base + 80, "Tap or press 3 times", 1);
    else
        renderer->draw_string(w / 2 - 80, base + 80, "Tap 3 times to exit", 1);
}

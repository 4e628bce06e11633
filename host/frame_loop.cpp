/*
 * Runs a frame in fixed steps: translation fills one shared pending event, which goes to the
 * selected game or else to the launcher, then come the tick and the drawing. Each step asks the
 * launcher again whether a game is selected, because the step before may have reset it or started
 * a game.
 */
#include "host/frame_loop.h"

#include <algorithm>
#include <cstdint>

#include "framework/game_launcher.h"
#include "graphics/low_level_render.h"
#include "host/input_manager.h"

namespace {

// Saturates rather than truncates, so that a far-off position cannot wrap onto the screen.
int16_t to_int16(int32_t value) {
    // 65546 becomes 32767, whereas truncation would turn it into 10.
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Later events overwrite earlier ones: only the last translated event of a frame is delivered.
void translate(const WindowEvent& window_event, InputEvent& pending, const InputManager& input,
               GameLauncher& launcher, bool& running) {
    switch (window_event.kind) {
    case WindowEvent::CLOSED:
        running = false;
        break;
    case WindowEvent::MOUSE_PRESSED:
        pending.type = TOUCH_DOWN;
        pending.x = to_int16(window_event.x);
        pending.y = to_int16(window_event.y);
        pending.valid = true;
        input.check_virtual_buttons(pending.x, pending.y, pending.type);
        break;
    case WindowEvent::KEY_PRESSED:
        if (window_event.key == WindowEvent::KEY_SPACE) {
            pending.type = BUTTON_0;
            pending.valid = true;
        } else if (window_event.key == WindowEvent::KEY_ENTER) {
            pending.type = BUTTON_1;
            pending.valid = true;
        } else if (window_event.key == WindowEvent::KEY_ESCAPE) {
            // Escape acts at once and leaves pending alone, so an input translated earlier in the
            // frame is still delivered, to whatever is selected by then.
            if (launcher.is_game_selected()) launcher.reset();
        }
        break;
    case WindowEvent::EXPOSED:
    case WindowEvent::OTHER:
        break;
    }
}

}  // namespace

void FrameLoop::run_frame(const std::vector<WindowEvent>& events) {
    InputEvent pending{};
    for (const WindowEvent& window_event : events)
        translate(window_event, pending, input, launcher, running);

    if (pending.valid) {
        if (launcher.is_game_selected()) {
            Game* game = launcher.get_selected_game();
            game->update(pending);
            if (game->wants_to_exit()) launcher.reset();
        } else {
            launcher.update(pending);
        }
    }

    // Checked afresh, since the game that took the input may just have been left. The tick is a
    // separate update, so a game can be updated twice in one frame.
    if (launcher.is_game_selected() && launcher.get_selected_game()->wants_frame_updates()) {
        Game* game = launcher.get_selected_game();
        InputEvent tick{};
        tick.type = FRAME_TICK;
        tick.valid = true;
        game->update(tick);
        if (game->wants_to_exit()) launcher.reset();
    }

    // The whole buffer is wiped every frame, so draw must paint the full picture and cannot build
    // on the previous one.
    renderer.clear_buffer();
    if (launcher.is_game_selected())
        launcher.get_selected_game()->draw();
    else
        launcher.draw();
}

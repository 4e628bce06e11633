/*
 * Shows a hand-over screen that names the next player and waits for BUTTON_1. update() only sets
 * dismissed, which init() clears again. The player is read whenever draw() runs, so it must stay
 * valid until then.
 */
#include "games/tycora/turn_modal_game.h"

#include <cstdio>
#include <cstring>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/modal_frame.h"
#include "graphics/low_level_render.h"

namespace {

void draw_centred(LowLevelRenderer* renderer, int x, int w, int y, const char* text, int scale) {
    // strlen() counts bytes, each taken as one glyph cell, and needs text that is not null.
    renderer->draw_string_scaled(centred_x(x, w, int(strlen(text)), scale), y, text, scale, 1);
}

}  // namespace

TurnModalGame::TurnModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                             LowLevelGUI* gui, InputManager* input, Player* player)
    : Game(width, height, renderer, gui, input), player(player), dismissed(false) {}

void TurnModalGame::init() {
    dismissed = false;
    ModalButtonHelper::set_tycora_regions(input, width, height);
}

bool TurnModalGame::update(const InputEvent& event) {
    // BUTTON_0 is ignored, although its region is drawn too.
    if (event.type != BUTTON_1) return false;
    dismissed = true;
    return true;
}

void TurnModalGame::draw() {
    if (!renderer) return;
    renderer->clear_buffer();
    // A 400 x 300 screen gives a 268 x 200 box at (66, 50).
    const int bx = width / 6, by = height / 6;
    const int bw = width - 2 * bx, bh = height - 2 * by;
    renderer->draw_filled_rectangle(bx, by, bw, bh, false, 0);
    renderer->draw_rectangle(bx, by, bw, bh, true, 2);
    renderer->draw_filled_rectangle(bx + 2, by + 2, bw - 4, 40, true, 1);
    draw_inverse_text(renderer, bx + (bw - 108) / 2, by + 15, "NEXT TURN", 2);

    char name[64];
    // A null player or name becomes an empty line, which keeps null away from strlen(); longer
    // names are cut to 63 bytes.
    snprintf(name, sizeof name, "%s", player && player->name ? player->name : "");
    draw_centred(renderer, bx, bw, by + 60, name, 3);
    draw_centred(renderer, bx, bw, by + 100, "IT'S YOUR TURN!", 2);
    draw_centred(renderer, bx, bw, by + 130, "Please hold the device", 1);
    draw_centred(renderer, bx, bw, by + bh - 30, "Press B to start", 1);
    ModalButtonHelper::draw_virtual_buttons(renderer, input);
}

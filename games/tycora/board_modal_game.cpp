/*
 * Shows a status screen computed afresh from the players' records on every draw, so it keeps no
 * totals of its own. init() must run before the first event, as it sets up the button regions and
 * clears the dismissed flag. A button press then sets that flag, which the owner reads through
 * is_dismissed(); wants_to_exit() keeps its default of false.
 */
#include "games/tycora/board_modal_game.h"

#include <cstdio>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/modal_frame.h"
#include "games/tycora/tycora_board_renderer.h"
#include "graphics/low_level_render.h"

BoardModalGame::BoardModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                               LowLevelGUI* gui, InputManager* input, Player* players,
                               int num_players, int current_player)
    : Game(width, height, renderer, gui, input), dismissed(false), players(players),
      num_players(num_players), current_player(current_player) {}

void BoardModalGame::init() {
    dismissed = false;
    ModalButtonHelper::set_tycora_regions(input, width, height);
}

bool BoardModalGame::update(const InputEvent& event) {
    // A plain TOUCH_DOWN is ignored here; only button events close the screen.
    if (event.type != BUTTON_0 && event.type != BUTTON_1) return false;
    dismissed = true;
    return true;
}

int BoardModalGame::total_worth(const Player& player) {
    int total = player.money;
    // The count is clamped to the slot array so that a bad value cannot make the loop read outside
    // it. Entries that are no valid board index add nothing. With 1500 in cash and two tiles
    // priced 60 and 200, the result is 1760.
    const int used = player.property_count < 0 ? 0
                     : player.property_count > PLAYER_PROPERTY_SLOTS ? PLAYER_PROPERTY_SLOTS
                                                                      : player.property_count;
    for (int k = 0; k < used; ++k) {
        const int tile = player.properties[k];
        if (tile >= 0 && tile < TYCORA_BOARD_SIZE) total += TYCORA_BOARD[tile].price;
    }
    return total;
}

int BoardModalGame::leading_seat(const Player* players, int num_players) {
    int leader = 0, best = -1;
    if (!players) return leader;
    for (int seat = 0; seat < num_players; ++seat) {
        const int total = total_worth(players[seat]);
        // Strict comparison lets the earlier seat keep a tie: totals of 900, 1200 and 1200 make
        // seat 1 the leader.
        if (total > best) {
            best = total;
            leader = seat;
        }
    }
    return leader;
}

void BoardModalGame::draw() {
    if (!renderer) return;
    renderer->clear_buffer();
    TycoraBoardRenderer::draw_board_perimeter(renderer, width, height, players, num_players, -1,
                                              current_player, -1, -1);
    const int tw = width / 7, th = height / 7;
    // The box clears a margin of a seventh of the screen plus 5 pixels on each side. For 400 by
    // 300 that is x 62, y 47, 276 wide and 206 high.
    const ModalBox box = {tw + 5, th + 5, width - 2 * tw - 10, height - 2 * th - 10};
    draw_double_frame(renderer, box, 30);
    // 144 is the title's 12 characters at 12 pixels each for scale 2; the prompt at the bottom
    // uses 72, as scale 1 takes 6 pixels each.
    draw_inverse_text(renderer, box.x + (box.w - 144) / 2, box.y + 10, "BOARD STATUS", 2);

    // Without a player record for the current seat there is nothing to report on.
    if (players && current_player >= 0 && current_player < num_players) {
        const Player& me = players[current_player];
        char line[128];
        int y = box.y + 45;
        snprintf(line, sizeof line, "[%c] %s", player_token_char(&me), me.name ? me.name : "");
        renderer->draw_string_scaled(box.x + 12, y, line, 2, 1);
        y += 20;
        snprintf(line, sizeof line, "CASH:  $%d", int(me.money));
        renderer->draw_string_scaled(box.x + 15, y, line, 2, 1);
        y += 20;
        snprintf(line, sizeof line, "TOTAL: $%d", total_worth(me));
        renderer->draw_string_scaled(box.x + 15, y, line, 2, 1);
        y += 25;
        renderer->draw_line(box.x + 10, y, box.x + box.w - 10, y, true, 1);
        y += 10;
        renderer->draw_string_scaled(box.x + 10, y, "STANDINGS:", 1, 1);
        y += 15;

        const int leader = leading_seat(players, num_players);
        // Rows start 135 pixels below the box's top. In a box 206 high the prompt sits at 191, so
        // four rows, at 135 to 174, fit above it.
        for (int seat = 0; seat < num_players; ++seat, y += 13) {
            const Player& p = players[seat];
            // Names are padded to six characters but not cut, so a longer one pushes its amount to
            // the right.
            snprintf(line, sizeof line, "%c%c:%-6s $%d", seat == leader ? '*' : ' ',
                     player_token_char(&p), p.name ? p.name : "", total_worth(p));
            const bool mine = seat == current_player;
            if (mine) {
                // The bar is 12 high on a pitch of 13, so it leaves the neighbouring rows alone.
                // The text colour must be put back afterwards, or the following rows and the
                // prompt would be drawn inverted.
                renderer->draw_filled_rectangle(box.x + 8, y - 2, box.w - 16, 12, true, 1);
                renderer->set_text_color(false);
            }
            renderer->draw_string_scaled(box.x + 12, y, line, 1, 1);
            if (mine) renderer->set_text_color(true);
        }
    }

    renderer->draw_string_scaled(box.x + (box.w - 72) / 2, box.y + box.h - 15, "PRESS BUTTON", 1,
                                 1);
    ModalButtonHelper::draw_virtual_buttons(renderer, input);
}

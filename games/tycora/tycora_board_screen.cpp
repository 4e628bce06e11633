// The board screen: the ring with the current player's tile highlighted and, inside it, the
// panel with whose turn it is, the balance, the tile under the token and the action menu.
#include <cstdio>
#include <cstring>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_game.h"
#include "graphics/low_level_render.h"

namespace {

// snprintf cuts longer texts at 127 characters instead of writing past the end.
constexpr int TEXT_BUFFER = 128;

int text_length(const char* text) { return static_cast<int>(strlen(text)); }

}  // namespace

// An open modal takes the whole frame; the board is not drawn beneath it.
void TycoraGame::draw() {
    if (modal) {
        modal->draw();
        return;
    }
    draw_board_screen();
}

void TycoraGame::draw_board_screen() {
    // The caller's text colour is put back at the end. In between it has to be true, because
    // draw_tile expects that on entry.
    const bool saved_color = renderer->get_current_text_color();
    renderer->set_text_color(true);
    renderer->clear_buffer();

    const Player& p = player();
    // The position indexes the table directly, which relies on each move keeping it within 0 to
    // 39.
    const BoardTile& tile = TYCORA_BOARD[p.position];
    const int w = width;
    const int h = height;
    TycoraBoardRenderer::draw_board_perimeter(renderer, w, h, players, num_players, p.position,
                                              -1, -1, -1);

    const int x0 = w / 7 + 2;
    const int y0 = h / 7 + 2;
    // Both sides give up a corner width and a 2 pixel margin: a width of 800 leaves 800 - 228 - 4
    // = 568.
    const int pw = w - 2 * (w / 7) - 4;
    const int ph = h - 2 * (h / 7) - 4;
    char text[TEXT_BUFFER];

    renderer->draw_rectangle(x0, y0, pw, ph, true, 2);
    renderer->draw_rectangle(x0 + 3, y0 + 3, pw - 6, ph - 6, true, 1);

    renderer->draw_filled_rectangle(x0 + 4, y0 + 4, pw - 8, 35, true, 1);
    renderer->set_text_color(false);
    snprintf(text, sizeof text, "%s'S TURN", p.name ? p.name : "");
    // Centring counts 6 pixels a character at scale 1, hence 12 here and 18 for the title at scale
    // 3.
    renderer->draw_string_scaled(x0 + (pw - 12 * text_length(text)) / 2, y0 + 12, text, 2, 1);
    renderer->set_text_color(true);

    const char* title = "Tycora";
    renderer->draw_string_scaled(x0 + (pw - 18 * text_length(title)) / 2, y0 + ph - 35, title, 3,
                                 1);

    snprintf(text, sizeof text, "BALANCE: $%d", static_cast<int>(p.money));
    renderer->draw_string_scaled(x0 + 10, y0 + 50, text, 2, 1);
    snprintf(text, sizeof text, "TILE: %s", tile.name);
    renderer->draw_string_scaled(x0 + 10, y0 + 75, text, 1, 1);

    if (const uint8_t* picture = tile_picture(&tile))
        renderer->draw_bitmap(picture, x0 + pw - 105, y0 + ph - 105, 100, 100, true);

    renderer->draw_line(x0 + 10, y0 + 95, x0 + pw - 10, y0 + 95, true, 1);

    const char* rows[MAX_MENU_ROWS];
    // These are the rows update_menu counts too, so the marker and the button's action agree on
    // the numbering.
    const int count = menu_rows(rows);
    for (int row = 0; row < count; ++row) {
        // While selected_option is -1 no row matches and all are indented alike.
        snprintf(text, sizeof text, "%s%s", row == selected_option ? "> " : "  ", rows[row]);
        renderer->draw_string_scaled(x0 + 15, y0 + 110 + 25 * row, text, 2, 1);
    }

    ModalButtonHelper::draw_virtual_buttons(renderer, input);
    renderer->set_text_color(saved_color);
}

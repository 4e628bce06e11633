/*
 * Shows one tile with its price, rent and owner, and records the player's answer in flags. Two
 * predicates steer both update() and draw_option_area(): charges_rent() gives a single rent bar,
 * offers_purchase() a choice of BUY and PASS, and when neither holds a lone PASS remains. The two
 * methods must test them alike, or the buttons would act on options that are not on screen. No
 * money or ownership changes here; the flags are meant to be read after is_dismissed() turns true.
 */
#include "games/tycora/property_modal_game.h"

#include <cstdio>
#include <cstring>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/modal_frame.h"
#include "games/tycora/tycora_board_renderer.h"
#include "graphics/low_level_render.h"

namespace {

constexpr int BAR_HEIGHT = 35;
// Stands in for a null tile in draw(), so the code there needs no null checks; its type matches
// none of the rent branches.
const BoardTile NO_TILE = {"", GO, false, 0, nullptr, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0};

// Any other type, including the GO of NO_TILE, is labelled "PROPERTY".
const char* kind_label(TileType type) {
    if (type == RAILROAD) return "RAILROAD";
    if (type == UTILITY) return "UTILITY";
    return "PROPERTY";
}

// The rent depends on how many railroads the owner holds: 3 give 100. One, none or an unexpected
// count gives 25.
int railroad_rent(int railroads) {
    switch (railroads) {
    case 2: return 50;
    case 3: return 100;
    case 4: return 200;
    default: return 25;
    }
}

}  // namespace

PropertyModalGame::PropertyModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                                     LowLevelGUI* gui, InputManager* input,
                                     const BoardTile* tile, bool is_owned,
                                     const char* owner_name, int owner_id, bool can_afford,
                                     Player* players, int num_players, int current_player)
    : Game(width, height, renderer, gui, input), tile(tile), dismissed(false),
      is_owned(is_owned), owner_name(owner_name), owner_id(owner_id), can_afford(can_afford),
      selected(0), buy_chosen(false), pay_rent_chosen(false), players(players),
      num_players(num_players), current_player(current_player) {
    // Set in the body, once is_owned and can_afford hold their values. An offer starts at -1, so
    // BUTTON_1 alone can neither buy nor pass.
    selected = starting_selection();
}

void PropertyModalGame::init() {
    dismissed = false;
    buy_chosen = false;
    pay_rent_chosen = false;
    selected = starting_selection();
    ModalButtonHelper::set_tycora_regions(input, width, height);
}

bool PropertyModalGame::update(const InputEvent& event) {
    if (event.type != BUTTON_0 && event.type != BUTTON_1) return false;
    // Rent leaves no choice, so either button acknowledges it. This cannot overlap with a
    // purchase, since one needs is_owned and the other its opposite.
    if (charges_rent()) {
        pay_rent_chosen = true;
        dismissed = true;
        return true;
    }
    if (offers_purchase()) {
        if (event.type == BUTTON_0) {
            // Repeated presses go from -1 to 0 (BUY), then 1 (PASS), then back to 0.
            selected = selected == -1 ? 0 : (selected + 1) % 2;
            return true;
        }
        if (selected == -1) return false;
        // PASS sets no flag of its own: it shows as dismissed with buy_chosen still false.
        if (selected == 0) buy_chosen = true;
        dismissed = true;
        return true;
    }
    // Only the lone PASS bar is left here, for a tile that cannot be afforded or one owned under
    // id -1.
    if (event.type != BUTTON_1) return false;
    dismissed = true;
    return true;
}

int PropertyModalGame::shown_rent() const {
    if (!tile) return 0;
    switch (tile->type) {
    case PROPERTY: return tile->rent[0];
    case UTILITY: return 40;
    case RAILROAD: {
        int railroads = 0;
        // Without a valid owner index the count stays 0, and the rent shown is 25.
        if (players && owner_id >= 0 && owner_id < num_players)
            railroads = count_owned_of_type(&players[owner_id], RAILROAD);
        return railroad_rent(railroads);
    }
    default: return 0;
    }
}

void PropertyModalGame::draw() {
    if (!renderer) return;
    const BoardTile& t = tile ? *tile : NO_TILE;
    renderer->clear_buffer();
    // The board is drawn before the box, which then covers its middle; without players only the
    // box appears.
    if (players && num_players > 0)
        TycoraBoardRenderer::draw_board_perimeter(renderer, width, height, players, num_players,
                                                  board_index_of(tile), current_player, -1, -1);
    const ModalBox box = ring_inset_box(width, height);
    draw_double_frame(renderer, box, BAR_HEIGHT);

    char line[128];
    snprintf(line, sizeof line, "%s", t.name ? t.name : "");
    renderer->set_text_color(false);
    renderer->draw_string_scaled(centred_x(box.x, box.w, int(strlen(line)), 2), box.y + 10, line,
                                 2, 1);
    // The kind label is placed from the screen's left edge, not the box's.
    const char* kind = kind_label(t.type);
    renderer->draw_string_scaled(box.w - 6 * int(strlen(kind)) + 20, box.y + 30, kind, 1, 1);
    renderer->set_text_color(true);

    snprintf(line, sizeof line, "PRICE: $%d", int(t.price));
    renderer->draw_string_scaled(box.x + 20, box.y + 45, line, 2, 1);

    // Other tile types leave the line empty; without this they would repeat the PRICE text still
    // in the buffer.
    line[0] = '\0';
    if (t.type == PROPERTY) snprintf(line, sizeof line, "RENT: $%d", int(t.rent[0]));
    else if (t.type == UTILITY) snprintf(line, sizeof line, "RENT: 4x DICE");
    else if (t.type == RAILROAD) snprintf(line, sizeof line, "RENT: $25");
    renderer->draw_string_scaled(box.x + 20, box.y + 70, line, 2, 1);

    // An owned tile without an owner name shows "PLAYER".
    const char* owner = is_owned ? (owner_name ? owner_name : "PLAYER") : "BANK";
    snprintf(line, sizeof line, "OWNER: %s", owner);
    renderer->draw_string_scaled(box.x + 20, box.y + 95, line, 2, 1);

    if (t.type == UTILITY) {
        const uint8_t* picture = tile_picture(&t);
        if (picture)
            renderer->draw_bitmap(picture, box.x + box.w - 105, box.y + box.h - 105, 100, 100,
                                  true);
    }

    // Two 35-pixel bars set 40 apart take 75 of these 85 pixels, leaving 10 above the box's lower
    // edge.
    draw_option_area(box.x, box.w, box.y + box.h - 85);
    ModalButtonHelper::draw_virtual_buttons(renderer, input);
}

void PropertyModalGame::draw_option_area(int x, int w, int top) {
    char line[128];
    if (charges_rent()) {
        renderer->draw_filled_rectangle(x + 20, top, w - 40, BAR_HEIGHT, true, 1);
        snprintf(line, sizeof line, ">PAY RENT ($%d)", shown_rent());
        draw_inverse_text(renderer, centred_x(x, w, int(strlen(line)), 2), top + 10, line, 2);
        return;
    }
    if (!offers_purchase()) {
        renderer->draw_filled_rectangle(x + 20, top, w - 40, BAR_HEIGHT, true, 1);
        draw_inverse_text(renderer, x + (w - 84) / 2, top + 10, ">PASS", 2);
        return;
    }
    const int price = tile ? tile->price : 0;
    for (int option = 0; option < 2; ++option) {
        const int box_y = top + 40 * option;
        const bool on = selected == option;
        if (on) renderer->draw_filled_rectangle(x + 20, box_y, w - 40, BAR_HEIGHT, true, 1);
        else renderer->draw_rectangle(x + 20, box_y, w - 40, BAR_HEIGHT, true, 1);
        // The two blanks match the width of "> ", so the text does not shift when the highlight
        // moves.
        if (option == 0) snprintf(line, sizeof line, "%sBUY ($%d)", on ? "> " : "  ", price);
        else snprintf(line, sizeof line, "%sPASS", on ? "> " : "  ");
        // Colour false on the filled bar, true inside the outline.
        renderer->set_text_color(!on);
        renderer->draw_string_scaled(x + 25, box_y + 10, line, 2, 1);
        renderer->set_text_color(true);
    }
}

/*
 * Puts two kinds of card on screen through one shared drawing routine; the classes differ only in
 * the card type they hold and the CardLook they pass. Each draw clears the buffer, paints the
 * ring, then the box over it, then the wrapped text, picture and prompt. Showing a card does not
 * apply its effect: the classes only report through their dismissed flag that a button was
 * pressed.
 */
#include "games/tycora/card_modal_games.h"

#include <cstring>

#include "games/tycora/card_text_wrap.h"
#include "games/tycora/modal_button_helper.h"
#include "games/tycora/modal_frame.h"
#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_pictures.h"
#include "graphics/low_level_render.h"

namespace {

// Holds 63 characters and the terminating zero.
constexpr int LINE_BUFFER = 64;
constexpr int LINE_PITCH = 18;

// What differs between the two decks' screens.
struct CardLook {
    const char* title;
    int title_width;  // counted for centring, not measured
    const uint8_t* picture;
};

// Widths are 12 pixels per character at scale 2: 6 characters make 72 and 15 make 180. A changed
// title needs its width changed too.
const CardLook CHANCE_LOOK = {"CHANCE", 72, epd_bitmap_Chance};
const CardLook COMMUNITY_LOOK = {"COMMUNITY CHEST", 180, epd_bitmap_CommunityChest};

void draw_card_screen(LowLevelRenderer* renderer, const InputManager* input, int width,
                      int height, const char* text, const CardLook& look, const Player* players,
                      int num_players, int position) {
    if (!renderer) return;
    // Lets the wrapper and the copy below work on a real string when a card has no text.
    if (!text) text = "";
    renderer->clear_buffer();
    // Without player records the ring is left out, but the card itself is still shown.
    if (players && num_players > 0)
        TycoraBoardRenderer::draw_board_perimeter(renderer, width, height, players, num_players,
                                                  position, -1, -1, -1);
    const ModalBox box = ring_inset_box(width, height);
    // Clears the inside before the outline and title bar are drawn over it.
    renderer->draw_filled_rectangle(box.x, box.y, box.w, box.h, false, 0);
    renderer->draw_rectangle(box.x, box.y, box.w, box.h, true, 1);
    renderer->draw_filled_rectangle(box.x + 2, box.y + 2, box.w - 4, 30, true, 1);
    draw_inverse_text(renderer, box.x + (box.w - look.title_width) / 2, box.y + 10, look.title,
                      2);

    // The column limit is the box width less 10, divided by the 12 pixels of a scale 2 character:
    // a box 276 wide gives 22 columns.
    CardTextWrapper wrapper(text, (box.w - 10) / 12);
    int start = 0, length = 0, y = box.y + 45;
    // The wrapper reports each line as an offset and a length within text, which is not split up
    // itself. The copy supplies the terminating zero that drawing needs.
    while (wrapper.next(start, length)) {
        char line[LINE_BUFFER];
        const int copied = length < LINE_BUFFER - 1 ? length : LINE_BUFFER - 1;
        memcpy(line, text + start, size_t(copied));
        line[copied] = '\0';
        // Centred by the bytes of the whole line, also when it was cut for the buffer.
        renderer->draw_string_scaled(box.x + (box.w - 12 * length) / 2, y, line, 2, 1);
        y += LINE_PITCH;
    }

    // The 100 by 100 picture keeps 5 pixels from the right and bottom edges. Its place is fixed
    // and does not depend on how many text lines came before.
    renderer->draw_bitmap(look.picture, box.x + box.w - 105, box.y + box.h - 105, 100, 100, true);
    renderer->draw_string_scaled(box.x + (box.w - 144) / 2, box.y + box.h - 20, "Press BUTTON", 2,
                                 1);
    ModalButtonHelper::draw_virtual_buttons(renderer, input);
}

}  // namespace

// The card and the player records are held by pointer and read at each draw, so they must stay
// alive as long as this screen does.
ChanceModalGame::ChanceModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                                 LowLevelGUI* gui, InputManager* input, const ChanceCard* card,
                                 Player* players, int num_players, int position)
    : Game(width, height, renderer, gui, input), card(card), dismissed(false), players(players),
      num_players(num_players), position(position) {}

// Clearing the flag lets the same object be shown again; the button regions are set here because
// update() reacts to button events alone.
void ChanceModalGame::init() {
    dismissed = false;
    ModalButtonHelper::set_tycora_regions(input, width, height);
}

bool ChanceModalGame::update(const InputEvent& event) {
    if (event.type != BUTTON_0 && event.type != BUTTON_1) return false;
    dismissed = true;
    return true;
}

void ChanceModalGame::draw() {
    // A null card is allowed and gives a screen with title and picture but no text.
    draw_card_screen(renderer, input, width, height, card ? card->text : "", CHANCE_LOOK, players,
                     num_players, position);
}

CommunityChestModalGame::CommunityChestModalGame(uint16_t width, uint16_t height,
                                                 LowLevelRenderer* renderer, LowLevelGUI* gui,
                                                 InputManager* input, const CommunityCard* card,
                                                 Player* players, int num_players, int position)
    : Game(width, height, renderer, gui, input), card(card), dismissed(false), players(players),
      num_players(num_players), position(position) {}

void CommunityChestModalGame::init() {
    dismissed = false;
    ModalButtonHelper::set_tycora_regions(input, width, height);
}

// Same rule as for the other deck: a touch that arrives as TOUCH_DOWN leaves the card open and
// returns false.
bool CommunityChestModalGame::update(const InputEvent& event) {
    if (event.type != BUTTON_0 && event.type != BUTTON_1) return false;
    dismissed = true;
    return true;
}

void CommunityChestModalGame::draw() {
    draw_card_screen(renderer, input, width, height, card ? card->text : "", COMMUNITY_LOOK,
                     players, num_players, position);
}

/*
 * Runs a quiz on a dice roll: the constructor works out the tile the dice lead to, adds two
 * different wrong tiles and hands all three to QuizChoices in random order. BUTTON_0 then moves
 * the highlight and BUTTON_1 confirms it; the right tile sets dismissed. draw() only reads this
 * state, painting the board first and the box over it. The on-screen button regions are placed in
 * init(), not in the constructor.
 */
#include "games/tycora/dice_modal_game.h"

#include <cstdio>
#include <cstdlib>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/modal_frame.h"
#include "games/tycora/tycora_board_renderer.h"
#include "graphics/low_level_render.h"

namespace {

// Tiles the board behind the box shows after the start tile: the furthest a roll can reach.
constexpr int REACH = 12;
// Bytes kept of a list row, counting the five of a prefix such as "> 1: ", which leaves 25 for the
// tile name.
constexpr int MAX_LINE = 30;

// A wrong candidate somewhere a real dice total could lead: 2 to 12 tiles ahead.
int wrong_candidate(int start) {
    // rand() % 11 gives 0 to 10, so the distance is 2 to 12; the modulo wraps past the last tile.
    return (start + rand() % 11 + 2) % TYCORA_BOARD_SIZE;
}

}  // namespace

DiceModalGame::DiceModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                             LowLevelGUI* gui, InputManager* input, int die1, int die2,
                             const BoardTile* from_tile, const BoardTile* to_tile,
                             Player* players, int num_players)
    : Game(width, height, renderer, gui, input), die1(die1), die2(die2), from_tile(from_tile),
      to_tile(to_tile), players(players), num_players(num_players), dismissed(false) {
    const int index = board_index_of(from_tile);
    // A negative index falls back to tile 0, so the sums below start on the board.
    start_index = index < 0 ? 0 : index;
    // Dice outside 1 to 6 cannot come from the game; the modulo keeps the answer on the board.
    correct_index = ((start_index + die1 + die2) % TYCORA_BOARD_SIZE + TYCORA_BOARD_SIZE) %
                    TYCORA_BOARD_SIZE;
    int first = wrong_candidate(start_index);
    // With a dice total of 7 and a draw of 7, this moves on to the tile 8 ahead.
    if (first == correct_index) first = (first + 1) % TYCORA_BOARD_SIZE;
    // Redrawn until it differs from both others: confirm() compares tile indices, so a second copy
    // of the right one would also count as right.
    int second = wrong_candidate(start_index);
    while (second == correct_index || second == first) second = wrong_candidate(start_index);
    quiz.arrange(correct_index, first, second, rand() % 3);
    quiz.reset();
}

void DiceModalGame::init() {
    dismissed = false;
    quiz.reset();
    ModalButtonHelper::set_tycora_regions(input, width, height);
}

bool DiceModalGame::update(const InputEvent& event) {
    if (event.type == BUTTON_0) {
        quiz.move_highlight();
        return true;
    }
    if (event.type == BUTTON_1) {
        const QuizPick pick = quiz.confirm(correct_index);
        if (pick == QuizPick::RIGHT) dismissed = true;
        return pick != QuizPick::NONE;
    }
    return false;
}

void DiceModalGame::draw() {
    if (!renderer) return;
    renderer->clear_buffer();
    TycoraBoardRenderer::draw_board_perimeter(renderer, width, height, players, num_players, -1,
                                              -1, start_index,
                                              (start_index + REACH) % TYCORA_BOARD_SIZE);
    const ModalBox box = ring_inset_box(width, height);
    draw_double_frame(renderer, box, 30);
    draw_inverse_text(renderer, box.x + (box.w - 168) / 2, box.y + 10, "DICE CHALLENGE", 2);

    draw_die(box.x + 20, box.y + 45, 40, die1);
    draw_die(box.x + 70, box.y + 45, 40, die2);
    renderer->draw_string_scaled(box.x + 20, box.y + 95, "WHERE WILL YOU LAND?", 1, 1);

    for (int i = 0; i < 3; ++i) {
        // A struck row leaves a gap, because the row position comes from i and the others do not
        // move up.
        if (!quiz.choice_enabled[i]) continue;
        const int row = box.y + 115 + 25 * i;
        const bool highlighted = i == quiz.selected;
        const int tile = quiz.choices[i];
        const char* name = tile >= 0 && tile < TYCORA_BOARD_SIZE ? TYCORA_BOARD[tile].name : "";
        char line[64];
        snprintf(line, sizeof line, "%s %d: %s", highlighted ? ">" : " ", i + 1, name);
        // Shorter text ends at its own terminator before this byte, so the write only cuts longer
        // lines.
        line[MAX_LINE] = '\0';
        draw_quiz_row(renderer, box.x + 15, box.w - 30, box.x + 20, row, line, highlighted);
    }

    if (quiz.show_try_again)
        renderer->draw_string_scaled(box.x + (box.w - 120) / 2, box.y + box.h - 30, "TRY AGAIN!",
                                     2, 1);
    ModalButtonHelper::draw_virtual_buttons(renderer, input);
}

void DiceModalGame::draw_die(int x, int y, int size, int value) {
    if (!renderer) return;
    renderer->draw_rounded_rectangle(x, y, size, size, 4, true, false);
    renderer->draw_line(x + size, y + 2, x + size, y + size, true, 1);
    renderer->draw_line(x + 2, y + size, x + size, y + size, true, 1);

    // A size of 40 gives 6-pixel pips centred 10, 20 and 30 pixels in.
    const int p = size / 6, c = size / 2, q = size / 4, t = 3 * size / 4;
    auto pip = [&](int dx, int dy) {
        renderer->draw_filled_rectangle(x + dx - p / 2, y + dy - p / 2, p, p, true, 1);
    };
    // The tests add up: 5 draws the centre and both diagonals, while 6 skips the centre and adds
    // the middle of the left and right sides.
    if (value % 2 != 0) pip(c, c);
    if (value > 1) {
        pip(q, q);
        pip(t, t);
    }
    if (value > 3) {
        pip(t, q);
        pip(q, t);
    }
    if (value == 6) {
        pip(q, c);
        pip(t, c);
    }
}

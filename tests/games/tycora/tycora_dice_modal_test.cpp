/*
 * Tests the dice quiz, which shows two dice and three candidate tiles and wants the tile that lies
 * their sum ahead of the start. The candidates are drawn from rand() while the object is
 * constructed, so a test that depends on their order calls srand immediately before constructing,
 * and a found seed works only with the same dice and start tile. The logic tests drive update()
 * and read the getters. The drawing tests compare lit pixels with a reference picture built from
 * literal coordinates for a 400 x 300 screen.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "games/tycora/dice_modal_game.h"
#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_test_support.h"
#include "host/input_manager.h"

namespace {

// First seed from `start` whose candidates put the right answer at `position`.
unsigned seed_with_answer_at(int position, int die1, int die2, int from, unsigned start = 1) {
    // The search has no upper bound and ends only on a match. The constructor has used up random
    // numbers by then, so the caller must call srand with the returned seed again before building
    // its own modal.
    for (unsigned seed = start;; ++seed) {
        srand(seed);
        DiceModalGame dice(400, 300, nullptr, nullptr, nullptr, die1, die2, &TYCORA_BOARD[from],
                           nullptr, nullptr, 0);
        if (dice.get_choice(position) == dice.get_correct_index()) return seed;
    }
}

TEST(TycoraDiceModal, CandidatesObeyTheRulesUnderManySeeds) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // Since 7 and 40 share no factor, any 40 consecutive seeds start once on each tile, and
        // any 36 give each pair of dice once. Seed 10 gives from 70 % 40 = 30, die1 = 5 and die2 =
        // 2, so the right answer is 37.
        const int from = int(seed * 7 % 40), die1 = int(seed % 6) + 1, die2 = int(seed / 6 % 6) + 1;
        srand(seed);
        DiceModalGame dice(400, 300, nullptr, nullptr, nullptr, die1, die2, &TYCORA_BOARD[from],
                           nullptr, nullptr, 0);
        SCOPED_TRACE(seed);
        const int correct = (from + die1 + die2) % 40;
        EXPECT_EQ(dice.get_start_index(), from);
        EXPECT_EQ(dice.get_correct_index(), correct);
        // A set drops duplicates, so a size of 3 means that no two rows offer the same tile.
        const std::set<int> distinct = {dice.get_choice(0), dice.get_choice(1), dice.get_choice(2)};
        EXPECT_EQ(distinct.size(), 3u);
        int right = 0;
        for (int i = 0; i < 3; ++i) {
            const int choice = dice.get_choice(i);
            EXPECT_TRUE(dice.is_choice_enabled(i));
            if (choice == correct) {
                ++right;
                continue;
            }
            // Adding 40 keeps the distance positive when a candidate has wrapped past Go: from 35
            // to 3 is (3 - 35 + 40) % 40 = 8. The upper bound is 13, one more than two dice can
            // give, because a wrong draw that hits a right answer of 12 moves up by one.
            const int ahead = (choice - from + 40) % 40;
            EXPECT_GE(ahead, 2);
            EXPECT_LE(ahead, 13);
        }
        EXPECT_EQ(right, 1);
        EXPECT_EQ(dice.get_selected(), -1);
        EXPECT_FALSE(dice.is_try_again_shown());
        EXPECT_FALSE(dice.is_dismissed());
    }
}

// Repeats the constructor's rand() calls by hand and expects identical candidates, which pins the
// number and order of the calls: first wrong offset, second wrong offset with its redraws, then
// the position. An extra or reordered call in the constructor breaks this test even if the
// candidates still obey the rules.
TEST(TycoraDiceModal, CandidatesFollowTheRandomSequence) {
    // From Go with 6 + 6 the right answer is 12 ahead; a first wrong draw of 12 is bumped to 13.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        srand(seed);
        // rand() % 11 + 2 covers 2 to 12, the possible sums of two dice. Starting from tile 0
        // makes offsets and tile indices the same number, and 13 is still far from wrapping.
        int a = (rand() % 11) + 2;
        if (a == 12) a = 13;
        int b = (rand() % 11) + 2;
        while (b == 12 || b == a) b = (rand() % 11) + 2;
        const int p = rand() % 3;
        // Row p has the right answer in column p, while a and b keep their drawn order in the
        // remaining places.
        const int wanted[3][3] = {{12, a, b}, {a, 12, b}, {a, b, 12}};
        // The hand calculation has advanced the sequence, so it is rewound for the constructor to
        // see the same numbers.
        srand(seed);
        DiceModalGame dice(400, 300, nullptr, nullptr, nullptr, 6, 6, &TYCORA_BOARD[0], nullptr,
                           nullptr, 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(dice.get_choice(i), wanted[p][i]) << seed;
    }
}

TEST(TycoraDiceModal, RightAnswers) {
    // Two rows cross Go: 39 + 2 + 4 = 45 becomes 5, and 33 + 6 + 1 = 40 becomes exactly 0.
    const struct {
        int from, die1, die2, correct;
    } rows[] = {{0, 3, 4, 7}, {39, 2, 4, 5}, {10, 2, 5, 17}, {33, 6, 1, 0}};
    for (const auto& row : rows) {
        DiceModalGame dice(400, 300, nullptr, nullptr, nullptr, row.die1, row.die2,
                           &TYCORA_BOARD[row.from], nullptr, nullptr, 0);
        EXPECT_EQ(dice.get_correct_index(), row.correct) << row.from;
    }
}

TEST(TycoraDiceModal, TileOffTheBoardCountsAsGo) {
    // The copy has an address of its own, so this tells a lookup by address from one by contents:
    // the start is 0 and not 20, and the answer 0 + 3 + 4 = 7.
    const BoardTile copy = TYCORA_BOARD[20];  // same contents, not a row of the board
    DiceModalGame elsewhere(400, 300, nullptr, nullptr, nullptr, 3, 4, &copy, nullptr, nullptr, 0);
    EXPECT_EQ(elsewhere.get_start_index(), 0);
    EXPECT_EQ(elsewhere.get_correct_index(), 7);
    DiceModalGame none(400, 300, nullptr, nullptr, nullptr, 1, 2, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(none.get_start_index(), 0);
    EXPECT_EQ(none.get_correct_index(), 3);
}

// One event together with the whole visible state expected after it; result is what update()
// returns.
struct Step {
    InputType type;
    bool result;
    int selected;
    bool try_again;
    bool dismissed;
    bool enabled[3];
};

TEST(TycoraDiceModal, InputTable) {
    // Right answer third: picks 1 and 2 are wrong.
    const unsigned seed = seed_with_answer_at(2, 3, 4, 0);
    srand(seed);
    DiceModalGame dice(400, 300, nullptr, nullptr, nullptr, 3, 4, &TYCORA_BOARD[0], nullptr,
                       nullptr, 0);
    // The rows form one continuous session, so each expectation builds on the rows before it and a
    // row can't be moved or removed alone. "Try again" survives a confirm with nothing highlighted
    // and goes away with the next BUTTON_0.
    const Step steps[] = {
        {BUTTON_1, false, -1, false, false, {true, true, true}},    // nothing highlighted
        {TOUCH_DOWN, false, -1, false, false, {true, true, true}},  // touches are ignored
        {FRAME_TICK, false, -1, false, false, {true, true, true}},
        {BUTTON_0, true, 0, false, false, {true, true, true}},      // from none to the first
        {BUTTON_0, true, 1, false, false, {true, true, true}},
        {BUTTON_0, true, 2, false, false, {true, true, true}},
        {BUTTON_0, true, 0, false, false, {true, true, true}},      // wraps
        {BUTTON_1, true, -1, true, false, {false, true, true}},     // wrong: struck out
        {BUTTON_1, false, -1, true, false, {false, true, true}},    // nothing highlighted now
        {BUTTON_0, true, 1, false, false, {false, true, true}},     // skips the struck row
        {BUTTON_1, true, -1, true, false, {false, false, true}},
        {BUTTON_0, true, 2, false, false, {false, false, true}},
        {BUTTON_0, true, 2, false, false, {false, false, true}},    // only the right one left
        {BUTTON_0, true, 2, false, false, {false, false, true}},
        {BUTTON_1, true, 2, false, true, {false, false, true}},     // right: dismissed
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(dice.update(event_of(step.type)), step.result);
        EXPECT_EQ(dice.get_selected(), step.selected);
        EXPECT_EQ(dice.is_try_again_shown(), step.try_again);
        EXPECT_EQ(dice.is_dismissed(), step.dismissed);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(dice.is_choice_enabled(i), step.enabled[i]) << i;
    }
    // init brings back the starting state and keeps the candidates.
    const int before[3] = {dice.get_choice(0), dice.get_choice(1), dice.get_choice(2)};
    InputManager input;
    DiceModalGame with_input(400, 300, nullptr, nullptr, &input, 3, 4, &TYCORA_BOARD[0], nullptr,
                             nullptr, 0);
    // This modal has no input manager, so init has to work without one. Both struck rows come
    // back, and the candidates stay because they are not drawn again.
    dice.init();
    EXPECT_FALSE(dice.is_dismissed());
    EXPECT_EQ(dice.get_selected(), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(dice.is_choice_enabled(i));
        EXPECT_EQ(dice.get_choice(i), before[i]);
    }
    // With an input manager, init also sets the button regions: the first starts at x = 400, just
    // past the right edge, and the second at y = 150, half the height.
    with_input.init();
    int32_t a[4], b[4];
    input.get_virtual_button_regions(a, b);
    EXPECT_EQ(a[0], 400);
    EXPECT_EQ(b[1], 150);
    EXPECT_EQ(dice.get_type(), 1);
}

void draw_reference_die(ReferenceScreen& ref, int x, int y, int value) {
    // Outline, shadow one pixel right of and below it, 6 x 6 pips around their centres.
    ref.r().draw_rounded_rectangle(x, y, 40, 40, 4, true, false);
    // The die covers x to x + 39, so x + 40 is the first column outside it. Starting 2 pixels down
    // leaves the shadow's corner open.
    ref.r().draw_line(x + 40, y + 2, x + 40, y + 40, true, 1);
    ref.r().draw_line(x + 2, y + 40, x + 40, y + 40, true, 1);
    // Indexed by the die's value; row 0 only fills the unused place, and flags left out are zero.
    // Row 2 sets just the top-left and bottom-right pips, and the centre is set for odd values
    // alone.
    const int faces[7][9] = {
        // centre, top-left, bottom-right, top-right, bottom-left, middle-left, middle-right
        {}, {1}, {0, 1, 1}, {1, 1, 1}, {0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1},
    };
    // Same order as the columns of faces; the two tables have to change together.
    const int centres[7][2] = {{20, 20}, {10, 10}, {30, 30}, {30, 10}, {10, 30}, {10, 20}, {30, 20}};
    for (int k = 0; k < 7; ++k)
        if (faces[value][k]) ref.fill(x + centres[k][0] - 3, y + centres[k][1] - 3, 6, 6, true);
}

TEST(TycoraDiceModal, DieFaces) {
    for (int value = 1; value <= 6; ++value) {
        SCOPED_TRACE(value);
        TestScreen screen;
        // The dice given here don't matter, because draw_die takes the value to draw as an
        // argument.
        DiceModalGame dice(400, 300, &screen.renderer, nullptr, nullptr, 1, 1, &TYCORA_BOARD[0],
                           nullptr, nullptr, 0);
        dice.draw_die(100, 50, 40, value);
        ReferenceScreen ref;
        draw_reference_die(ref, 100, 50, value);
        EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
    }
}

// The dice screen on 400 x 300 from literal coordinates.
void draw_reference_screen(ReferenceScreen& ref, const DiceModalGame& dice, const Player* players,
                           int num_players, int die1, int die2) {
    const int start = dice.get_start_index();
    TycoraBoardRenderer::draw_board_perimeter(&ref.r(), 400, 300, players, num_players, -1, -1,
                                              start, (start + 12) % 40);
    // Clears the part of the board under the window, so it has to come after the perimeter and
    // before the frames and texts.
    ref.r().draw_filled_rectangle(59, 44, 282, 212, false, 0);
    ref.frame(59, 44, 282, 212, 2);
    ref.frame(62, 47, 276, 206, 1);
    ref.fill(63, 48, 274, 30, true);
    ref.text(116, 54, "DICE CHALLENGE", 2, false);
    draw_reference_die(ref, 79, 89, die1);
    draw_reference_die(ref, 129, 89, die2);
    ref.text(79, 139, "WHERE WILL YOU LAND?", 1);
    const int rows[3] = {159, 184, 209};
    for (int i = 0; i < 3; ++i) {
        // A struck row is left out of the picture, and the rows below it keep their places.
        if (!dice.is_choice_enabled(i)) continue;
        char line[64];
        const bool on = dice.get_selected() == i;
        snprintf(line, sizeof line, "%s %d: %s", on ? ">" : " ", i + 1,
                 TYCORA_BOARD[dice.get_choice(i)].name);
        // The bar goes first and the text is then cut out of it in the opposite colour. For the
        // first row it covers y 157 to 178, which ends before the next row at 184.
        if (on) ref.fill(74, rows[i] - 2, 252, 22, true);
        ref.text(79, rows[i], line, 2, !on);
    }
    if (dice.is_try_again_shown()) ref.text(140, 226, "TRY AGAIN!", 2);
}

TEST(TycoraDiceModal, DrawnScreen) {
    Player players[2];
    seat_two_players(players);
    players[1].position = 5;
    InputManager input;
    // With the right answer second, the confirm on the first row is a wrong one, so the presses
    // also produce the struck row and the "try again" line.
    const unsigned seed = seed_with_answer_at(1, 3, 4, 0);
    srand(seed);
    TestScreen screen;
    DiceModalGame dice(400, 300, &screen.renderer, nullptr, &input, 3, 4, &TYCORA_BOARD[0],
                       &TYCORA_BOARD[7], players, 2);
    dice.init();
    const InputType presses[] = {NONE, BUTTON_0, BUTTON_1, BUTTON_0};
    for (InputType press : presses) {
        SCOPED_TRACE(press);
        if (press != NONE) dice.update(event_of(press));
        dice.draw();
        ReferenceScreen ref;
        // Highlight, struck rows and choices are read from the modal itself, so this compares the
        // drawing only; the rules behind that state are tested by InputTable.
        draw_reference_screen(ref, dice, players, 2, 3, 4);
        EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
        EXPECT_TRUE(screen.renderer.get_current_text_color());
    }
    // The right answer "Chance" second: two blanks before the 2, then ">" once highlighted.
    EXPECT_EQ(dice.get_selected(), 1);
    // The bar is y 182 to 203, and cutting it to the text's 16 lines leaves 184 to 199. The area
    // starts at x 63, inside the frame, so that the border doesn't count.
    EXPECT_PIXELS(lit_pixels_in(screen.renderer, 63, 184, 336, 199),
                  set_minus(rect_fill(74, 184, 252, 16), text_pixels(79, 184, "> 2: Chance", 2)));
    dice.update(event_of(BUTTON_0));  // on to the third row; the first one is struck
    EXPECT_EQ(dice.get_selected(), 2);
    dice.draw();
    EXPECT_PIXELS(clip_to(lit_pixels(screen.renderer), 63, 184, 274, 16),
                  text_pixels(79, 184, "  2: Chance", 2));
}

TEST(TycoraDiceModal, BoardBehindShowsThirteenTilesWrappingPastGo) {
    TestScreen screen;
    // The dice add up to 3, yet thirteen tiles are expected: the range runs from the start to (33
    // + 12) % 40 = 5, whatever was rolled.
    DiceModalGame dice(400, 300, &screen.renderer, nullptr, nullptr, 1, 2, &TYCORA_BOARD[33],
                       nullptr, nullptr, 0);
    dice.draw();
    // Tiles 33 to 39 lie on the right column, 0 to 5 on the bottom row, 6 and beyond are blank.
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 343, 234, 399, 299).empty());  // 39 and 0
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 188, 258, 218, 299).empty());  // 5
    EXPECT_TRUE(lit_pixels_in(screen.renderer, 0, 258, 187, 299).empty());     // 6 to 10
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 343, 90, 399, 113).empty());  // 33
    EXPECT_TRUE(lit_pixels_in(screen.renderer, 343, 0, 399, 89).empty());      // 30 to 32
    EXPECT_TRUE(lit_pixels_in(screen.renderer, 0, 0, 57, 257).empty());        // left column
}

}  // namespace

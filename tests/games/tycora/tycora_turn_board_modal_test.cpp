/*
 * Exercises the two modal screens of the board game, the turn prompt and the board status, with
 * single input events and with whole-screen pixel comparisons. A drawing test renders the modal on
 * a TestScreen, paints the expected picture on a ReferenceScreen from literal coordinates, and
 * compares the two sets of lit pixels, so a shift of one pixel fails. Tests that only look at
 * input or totals pass no renderer.
 */
#include <gtest/gtest.h>

#include <string>

#include "games/tycora/board_modal_game.h"
#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_test_support.h"
#include "games/tycora/turn_modal_game.h"
#include "host/input_manager.h"

namespace {

// Of these four events only BUTTON_1 closes the turn prompt, and update() must return the same
// value that is_dismissed() then reports.
TEST(TycoraTurnModal, InputTable) {
    const struct {
        InputType type;
        bool result;
    } rows[] = {{BUTTON_0, false}, {BUTTON_1, true}, {TOUCH_DOWN, false}, {FRAME_TICK, false}};
    Player player;
    init_player(&player, 0, "Tovan", "Top Hat");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // A new modal for each row keeps the dismissal by BUTTON_1 from leaking into the rows
        // after it.
        TurnModalGame modal(400, 300, nullptr, nullptr, nullptr, &player);
        EXPECT_EQ(modal.update(event_of(row.type, 200, 150)), row.result);
        EXPECT_EQ(modal.is_dismissed(), row.result);
    }
    TurnModalGame modal(400, 300, nullptr, nullptr, nullptr, &player);
    EXPECT_EQ(modal.get_type(), 6);
}

// Either button closes the status board, while the turn prompt ignores BUTTON_0; a touch or a
// frame tick leaves it open.
TEST(TycoraBoardModal, InputTable) {
    const struct {
        InputType type;
        bool result;
    } rows[] = {{BUTTON_0, true}, {BUTTON_1, true}, {TOUCH_DOWN, false}, {FRAME_TICK, false}};
    Player players[2];
    seat_two_players(players);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        BoardModalGame modal(400, 300, nullptr, nullptr, nullptr, players, 2, 0);
        EXPECT_EQ(modal.update(event_of(row.type, 200, 150)), row.result);
        EXPECT_EQ(modal.is_dismissed(), row.result);
    }
    InputManager input;
    BoardModalGame modal(400, 300, nullptr, nullptr, &input, players, 2, 0);
    EXPECT_EQ(modal.get_type(), 3);
    // Dismissing first gives the check after init() its meaning: a modal that was never closed
    // would pass without any reset.
    modal.update(event_of(BUTTON_0));
    modal.init();
    EXPECT_FALSE(modal.is_dismissed());
    int32_t a[4], b[4];
    input.get_virtual_button_regions(a, b);
    EXPECT_EQ(b[1], 150);
}

// The positions follow from centring on 400 by 300: the 268 by 200 box starts at (400 - 268) / 2 =
// 66 and (300 - 200) / 2 = 50. A character cell is 6 pixels wide per scale step, so the nine
// characters of "NEXT TURN" at scale 2 take 108 and start at (400 - 108) / 2 = 146.
TEST(TycoraTurnModal, DrawnScreen) {
    Player player;
    init_player(&player, 1, "Ravelo", "Racecar");
    TestScreen screen;
    InputManager input;
    TurnModalGame modal(400, 300, &screen.renderer, nullptr, &input, &player);
    modal.init();
    modal.draw();
    ReferenceScreen ref;
    ref.r().draw_filled_rectangle(66, 50, 268, 200, false, 0);
    ref.frame(66, 50, 268, 200, 2);
    ref.fill(68, 52, 264, 40, true);
    ref.text(146, 65, "NEXT TURN", 2, false);
    ref.text(66 + (268 - 18 * 6) / 2, 110, "Ravelo", 3);
    ref.text(110, 150, "IT'S YOUR TURN!", 2);
    ref.text(134, 180, "Please hold the device", 1);
    ref.text(152, 220, "Press B to start", 1);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
    // The title is drawn in false on its filled bar, so the modal has to set the text colour back
    // to true for whatever draws next.
    EXPECT_TRUE(screen.renderer.get_current_text_color());
}

// The cut name takes 63 * 18 = 1134 pixels and starts at 66 + (268 - 1134) / 2 = -367, so the
// first pixels that can show are in column 0.
TEST(TycoraTurnModal, OverLongNameIsCut) {
    const std::string long_name(300, 'L');
    Player player;
    init_player(&player, 0, long_name.c_str(), nullptr);
    TestScreen screen;
    TurnModalGame modal(400, 300, &screen.renderer, nullptr, nullptr, &player);
    modal.draw();
    // The buffer keeps 63 characters, centred as 63 cells of 18 pixels: far left of the box.
    const PixelSet name_row = lit_pixels_in(screen.renderer, 0, 110, 399, 133);
    // An assertion rather than an expectation, because begin() of an empty set must not be
    // dereferenced below.
    ASSERT_FALSE(name_row.empty());
    EXPECT_EQ(name_row.begin()->first, 0);
    // With a null player it is enough that draw() returns.
    TurnModalGame nobody(400, 300, &screen.renderer, nullptr, nullptr, nullptr);
    nobody.draw();
}

// Worth is cash plus the value of the owned tiles: tiles 39 and 5 add 600 to seat 1, giving 1500 +
// 600 = 2100.
TEST(TycoraBoardModal, TotalsAndLeader) {
    Player players[3];
    seat_two_players(players);
    init_player(&players[2], 2, "Third", "Thimble");
    EXPECT_EQ(BoardModalGame::total_worth(players[0]), 1500);
    give_tile(players[1], 39);
    give_tile(players[1], 5);
    EXPECT_EQ(BoardModalGame::total_worth(players[1]), 2100);
    EXPECT_EQ(BoardModalGame::leading_seat(players, 3), 1);
    players[0].money = 2100;
    EXPECT_EQ(BoardModalGame::leading_seat(players, 3), 0);  // a tie goes to the lower seat
    // Seat 1 keeps its 600 in tiles and stands highest at -4400, yet the answer is seat 0, the
    // fallback.
    for (Player& p : players) p.money = -5000;
    EXPECT_EQ(BoardModalGame::leading_seat(players, 3), 0);  // nobody above -1
    players[2].money = 0;
    EXPECT_EQ(BoardModalGame::leading_seat(players, 3), 2);
    EXPECT_EQ(BoardModalGame::leading_seat(nullptr, 3), 0);
}

// Paints the expected board screen for two players. The ring goes first because the box is then
// cleared on top of it. The bar moves 13 pixels per seat, from 180 to 193, and the row on it is
// drawn in false to stay readable.
void draw_reference(ReferenceScreen& ref, const Player* players, int current, const char* who,
                    const char* cash, const char* total, const char* row0, const char* row1) {
    TycoraBoardRenderer::draw_board_perimeter(&ref.r(), 400, 300, players, 2, -1, current, -1, -1);
    ref.r().draw_filled_rectangle(62, 47, 276, 206, false, 0);
    ref.frame(62, 47, 276, 206, 2);
    ref.frame(65, 50, 270, 200, 1);
    ref.fill(66, 51, 268, 30, true);
    ref.text(128, 57, "BOARD STATUS", 2, false);
    ref.text(74, 92, who, 2);
    ref.text(77, 112, cash, 2);
    ref.text(77, 132, total, 2);
    ref.r().draw_line(72, 157, 328, 157, true, 1);
    ref.text(72, 167, "STANDINGS:", 1);
    const int bar_y = current == 0 ? 180 : 193;
    ref.fill(70, bar_y, 260, 12, true);
    ref.text(74, 182, row0, 1, current != 0);
    ref.text(74, 195, row1, 1, current != 1);
    ref.text(164, 238, "PRESS BUTTON", 1);
}

TEST(TycoraBoardModal, DrawnScreen) {
    Player players[2];
    seat_two_players(players);
    TestScreen screen;
    InputManager input;
    BoardModalGame modal(400, 300, &screen.renderer, nullptr, &input, players, 2, 0);
    modal.init();
    modal.draw();
    ReferenceScreen ref;
    draw_reference(ref, players, 0, "[T] Tovan", "CASH:  $1500", "TOTAL: $1500", "*T:Tovan  $1500",
                   " R:Ravelo $1500");
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
    EXPECT_TRUE(screen.renderer.get_current_text_color());

    // The second seat asks, owning Boardwalk: its tiles fill, the other seat's carry "*".
    give_tile(players[1], 39);
    // Seat 0 is now worth 1500 + 60 = 1560 and seat 1 1100 + 400 = 1500, so the star stays with
    // the leader, seat 0, while the bar moves to the asking seat 1.
    give_tile(players[0], 1);
    players[1].money = 1100;
    // Without a token the seat's letter falls back to P, in the heading as well as in the
    // standings.
    players[1].token = nullptr;
    BoardModalGame second(400, 300, &screen.renderer, nullptr, &input, players, 2, 1);
    second.draw();
    ReferenceScreen ref2;
    draw_reference(ref2, players, 1, "[P] Ravelo", "CASH:  $1100", "TOTAL: $1500",
                   "*T:Tovan  $1560", " P:Ravelo $1500");
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref2.lit());
}

TEST(TycoraBoardModal, BadPlayersAndOverLongNames) {
    // No player array or a seat outside the count: the ring and the box, no player panel.
    TestScreen screen;
    BoardModalGame none(400, 300, &screen.renderer, nullptr, nullptr, nullptr, 2, 0);
    none.draw();
    Player players[2];
    seat_two_players(players);
    BoardModalGame outside(400, 300, &screen.renderer, nullptr, nullptr, players, 2, 5);
    outside.draw();
    EXPECT_TRUE(lit_pixels_in(screen.renderer, 74, 92, 330, 230).empty());

    const std::string long_name(250, 'Z');
    players[0].name = long_name.c_str();
    BoardModalGame modal(400, 300, &screen.renderer, nullptr, nullptr, players, 2, 0);
    modal.draw();  // every line is cut at its buffer (checked under AddressSanitizer)
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 74, 182, 330, 189).empty());
}

}  // namespace

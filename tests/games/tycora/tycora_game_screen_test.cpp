// The board screen on the 400 x 300 device, compared pixel for pixel with the same screen put
// together by hand from fixed coordinates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_game_test_support.h"
#include "games/tycora/tycora_pictures.h"

namespace {

// One row fixes the turn state written straight into the game and the text and picture expected in
// the panel. Header, rows and picture are literals, so the expectation doesn't come from the code
// that chooses them.
struct ScreenCase {
    const char* name;
    int seat;
    int position;
    int money;
    bool in_jail;
    bool has_rolled;
    int selected_option;
    const char* header;
    std::vector<const char*> rows;  // as drawn, with their prefixes
    const uint8_t* picture;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class TycoraBoardScreen : public TycoraTable, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TycoraBoardScreen, DrawsThePanelAtItsPlace) {
    const ScreenCase& c = GetParam();
    game.current_player = c.seat;
    Player& p = game.players[c.seat];
    p.position = c.position;
    p.money = c.money;
    p.in_jail = c.in_jail;
    game.has_rolled = c.has_rolled;
    game.selected_option = c.selected_option;
    // Ownership is the same in each row, whichever seat is to move, so the board edge is compared
    // with one tile held by each player.
    give_tile(game.players[0], 1);
    give_tile(game.players[1], 39);

    screen.renderer.set_text_color(false);  // whatever a previous screen left behind
    game.draw();
    EXPECT_FALSE(screen.renderer.get_current_text_color()) << "text colour is given back";
    const PixelSet drawn = lit_pixels(screen.renderer);

    // The expectation goes to a second screen. Drawing it on the first would mix both sets of
    // pixels and hide a missing or extra one.
    TestScreen wanted_screen;
    LowLevelRenderer& r = wanted_screen.renderer;
    TycoraBoardRenderer::draw_board_perimeter(&r, 400, 300, game.players, 2, c.position, -1, -1,
                                              -1);
    // The panel is centred on the 400 x 300 screen: (400 - 282) / 2 = 59 and (300 - 212) / 2 = 44.
    // The inner frame sits 3 pixels inside it on each side.
    r.draw_rectangle(59, 44, 282, 212, true, 2);
    r.draw_rectangle(62, 47, 276, 206, true, 1);
    r.draw_filled_rectangle(63, 48, 274, 35, true, 1);
    r.set_text_color(false);
    // A character at scale 2 advances 12 pixels. A 12-character header is 144 wide and starts at
    // 59 + (282 - 144) / 2 = 128; a 13-character one starts at 122.
    const int header_width = 12 * int(std::string(c.header).size());
    r.draw_string_scaled(59 + (282 - header_width) / 2, 56, c.header, 2, 1);
    r.set_text_color(true);
    r.draw_string_scaled(146, 221, "Tycora", 3, 1);
    // The sign follows the dollar mark, so a balance of -20 reads "BALANCE: $-20".
    const std::string balance = "BALANCE: $" + std::to_string(c.money);
    r.draw_string_scaled(69, 94, balance.c_str(), 2, 1);
    const std::string tile = std::string("TILE: ") + TYCORA_BOARD[c.position].name;
    r.draw_string_scaled(69, 119, tile.c_str(), 1, 1);
    if (c.picture) r.draw_bitmap(c.picture, 236, 151, 100, 100, true);
    r.draw_line(69, 139, 331, 139, true, 1);
    for (size_t i = 0; i < c.rows.size(); ++i)
        r.draw_string_scaled(74, 154 + 25 * int(i), c.rows[i], 2, 1);

    EXPECT_PIXELS(drawn, lit_pixels(r));
}

// A selected option of -1 leaves each row with the two-space prefix; otherwise the row with that
// index gets "> ". Tiles 0, 10 and 39 have no picture, which the null pointer stands for.
INSTANTIATE_TEST_SUITE_P(
    Panel, TycoraBoardScreen,
    ::testing::Values(
        ScreenCase{"FirstTurnOnGo", 0, 0, 1500, false, false, -1, "TOVAN'S TURN",
                   {"  Roll Dice", "  View Board"}, nullptr},
        ScreenCase{"NegativeBalanceOnChance", 0, 7, -20, false, true, 1, "TOVAN'S TURN",
                   {"  End Turn", "> View Board"}, epd_bitmap_Chance},
        ScreenCase{"InJail", 1, 10, 35, true, false, 1, "RAVELO'S TURN",
                   {"  Roll Dice", "> Pay $50", "  View Board"}, nullptr},
        ScreenCase{"ElectricCompany", 1, 12, 0, false, false, 0, "RAVELO'S TURN",
                   {"> Roll Dice", "  View Board"}, epd_bitmap_ElectricCompany},
        ScreenCase{"WaterWorks", 0, 28, 99999, false, true, 0, "TOVAN'S TURN",
                   {"> End Turn", "  View Board"}, epd_bitmap_WaterWorks},
        ScreenCase{"FreeParking", 0, 20, 1500, false, false, -1, "TOVAN'S TURN",
                   {"  Roll Dice", "  View Board"}, epd_bitmap_FreeParking},
        ScreenCase{"CommunityChest", 1, 33, 1500, false, false, -1, "RAVELO'S TURN",
                   {"  Roll Dice", "  View Board"}, epd_bitmap_CommunityChest},
        ScreenCase{"Boardwalk", 0, 39, 1500, false, false, -1, "TOVAN'S TURN",
                   {"  Roll Dice", "  View Board"}, nullptr}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// With a screen open the game shows it alone, with no board screen beneath.
TEST_F(TycoraTable, AnOpenModalIsAllThatIsDrawn) {
    // The highlight starts at none, so two presses bring it to index 1, the View Board row.
    press(BUTTON_0);
    press(BUTTON_0);
    press(BUTTON_1);  // View Board
    ASSERT_EQ(modal_type(game), BOARD_STATUS);
    game.draw();
    const PixelSet drawn = lit_pixels(screen.renderer);

    TestScreen wanted_screen;
    // The reference modal shares the players, gui and input of the game but draws on its own
    // renderer, so board pixels left under the game's modal would show up as a difference.
    BoardModalGame alone(400, 300, &wanted_screen.renderer, &gui, &input, game.players, 2, 0);
    alone.draw();
    EXPECT_PIXELS(drawn, lit_pixels(wanted_screen.renderer));
}

}  // namespace

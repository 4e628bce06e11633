/*
 * Checks the screen shown for a property tile, whose constructor arguments decide between a BUY
 * and PASS menu, a single rent bar and a single PASS bar. Input tests send events to update() and
 * read the outcome from is_dismissed(), wants_to_buy() and wants_to_pay_rent(). Drawing tests
 * build the expected picture on a ReferenceScreen: the board where there is one, then the box,
 * then the bars. That order matters because later shapes cover earlier ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "games/tycora/property_modal_game.h"
#include "games/tycora/tycora_board_renderer.h"
#include "games/tycora/tycora_pictures.h"
#include "games/tycora/tycora_test_support.h"
#include "host/input_manager.h"

namespace {

enum Offer { BUY_OR_PASS, RENT_BAR, PASS_ONLY, OWNED_NO_ID };

// The offers differ in the arguments after the tile: the owned flag, the owner's name and seat,
// and the flag that permits a purchase. An unowned tile gives the menu when that last flag is true
// and only PASS when it is false. An owned tile gives the rent bar with a seat such as 1, but
// falls back to PASS when the seat is -1.
PropertyModalGame make_offer(Offer offer, LowLevelRenderer* renderer = nullptr) {
    switch (offer) {
    case BUY_OR_PASS:
        return PropertyModalGame(400, 300, renderer, nullptr, nullptr, &TYCORA_BOARD[1], false,
                                 nullptr, -1, true, nullptr, 0, 0);
    case RENT_BAR:
        return PropertyModalGame(400, 300, renderer, nullptr, nullptr, &TYCORA_BOARD[1], true,
                                 "Ravelo", 1, true, nullptr, 0, 0);
    case PASS_ONLY:
        return PropertyModalGame(400, 300, renderer, nullptr, nullptr, &TYCORA_BOARD[39], false,
                                 nullptr, -1, false, nullptr, 0, 0);
    default:
        return PropertyModalGame(400, 300, renderer, nullptr, nullptr, &TYCORA_BOARD[1], true,
                                 nullptr, -1, true, nullptr, 0, 0);
    }
}

TEST(TycoraPropertyModal, InputTable) {
    // The menu starts with no highlight, -1, and BUTTON_0 takes it to 0, 1 and back to 0, so
    // BUTTON_1 buys after three presses and passes after two. Without a highlight BUTTON_1 is
    // ignored. The single bars start at 0: either button pays on the rent bar, while only BUTTON_1
    // acts on PASS.
    const struct {
        Offer offer;
        int presses_of_a;  // BUTTON_0 presses before the event
        InputType event;
        bool result;
        int selected;
        bool dismissed, buy, rent;
    } rows[] = {
        {RENT_BAR, 0, BUTTON_0, true, 0, true, false, true},
        {RENT_BAR, 0, BUTTON_1, true, 0, true, false, true},
        {RENT_BAR, 0, TOUCH_DOWN, false, 0, false, false, false},
        {BUY_OR_PASS, 0, BUTTON_0, true, 0, false, false, false},
        {BUY_OR_PASS, 1, BUTTON_0, true, 1, false, false, false},
        {BUY_OR_PASS, 2, BUTTON_0, true, 0, false, false, false},
        {BUY_OR_PASS, 0, BUTTON_1, false, -1, false, false, false},
        {BUY_OR_PASS, 1, BUTTON_1, true, 0, true, true, false},
        {BUY_OR_PASS, 3, BUTTON_1, true, 0, true, true, false},
        {BUY_OR_PASS, 2, BUTTON_1, true, 1, true, false, false},
        {BUY_OR_PASS, 1, FRAME_TICK, false, 0, false, false, false},
        {PASS_ONLY, 0, BUTTON_1, true, 0, true, false, false},
        {PASS_ONLY, 0, BUTTON_0, false, 0, false, false, false},
        {PASS_ONLY, 0, TOUCH_DOWN, false, 0, false, false, false},
        {OWNED_NO_ID, 0, BUTTON_1, true, 0, true, false, false},
        {OWNED_NO_ID, 0, BUTTON_0, false, 0, false, false, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(n++);
        PropertyModalGame modal = make_offer(row.offer);
        modal.init();
        // Only the menu offer can take these presses: a PASS bar returns false for BUTTON_0, and a
        // rent bar is dismissed by it.
        for (int k = 0; k < row.presses_of_a; ++k) EXPECT_TRUE(modal.update(event_of(BUTTON_0)));
        EXPECT_EQ(modal.update(event_of(row.event)), row.result);
        EXPECT_EQ(modal.get_selected(), row.selected);
        EXPECT_EQ(modal.is_dismissed(), row.dismissed);
        EXPECT_EQ(modal.wants_to_buy(), row.buy);
        EXPECT_EQ(modal.wants_to_pay_rent(), row.rent);
    }
}

TEST(TycoraPropertyModal, StartingStateAndResults) {
    PropertyModalGame buy = make_offer(BUY_OR_PASS);
    EXPECT_EQ(buy.get_selected(), -1);
    // Has to match PROPERTY_SCREEN in the ModalType enum of the game tests.
    EXPECT_EQ(buy.get_type(), 2);
    EXPECT_EQ(make_offer(RENT_BAR).get_selected(), 0);
    EXPECT_EQ(make_offer(PASS_ONLY).get_selected(), 0);
    buy.update(event_of(BUTTON_0));
    buy.update(event_of(BUTTON_0));
    buy.update(event_of(BUTTON_1));  // PASS
    EXPECT_TRUE(buy.is_dismissed());
    EXPECT_FALSE(buy.wants_to_buy());
    EXPECT_FALSE(buy.wants_to_pay_rent());
    EXPECT_EQ(buy.get_owner_id(), -1);
    EXPECT_EQ(make_offer(RENT_BAR).get_owner_id(), 1);

    InputManager input;
    PropertyModalGame modal(400, 300, nullptr, nullptr, &input, &TYCORA_BOARD[1], false, nullptr,
                            -1, true, nullptr, 0, 0);
    modal.update(event_of(BUTTON_0));
    modal.update(event_of(BUTTON_1));
    modal.init();  // back to the start, and the buttons placed
    EXPECT_FALSE(modal.is_dismissed());
    EXPECT_FALSE(modal.wants_to_buy());
    EXPECT_EQ(modal.get_selected(), -1);
    int32_t a[4], b[4];
    input.get_virtual_button_regions(a, b);
    // Column 400 is the first one past the right edge of a 400-wide screen, where init() places
    // the A button.
    EXPECT_EQ(a[0], 400);
}

TEST(TycoraPropertyModal, RentShownOnTheBar) {
    Player players[2];
    seat_two_players(players);
    // Railroad rent depends on how many the owner holds in the player array: these three give 100,
    // while the single one of seat 0 gives 25.
    for (int tile : {5, 15, 25}) give_tile(players[1], tile);
    give_tile(players[1], 12);
    give_tile(players[0], 35);
    const struct {
        int tile;
        int owner;
        int rent;
    } rows[] = {
        {5, 1, 100},  // the owner holds three railroads
        {35, 0, 25},  // one railroad
        {12, 1, 40},  // a utility always shows 40
        {1, 1, 2},    // a street's first rent
        {39, 1, 50},
    };
    // Tiles 1 and 39 are given to neither seat, yet their rent is shown: for a street the owner
    // passed to the constructor is enough.
    for (const auto& row : rows) {
        PropertyModalGame modal(400, 300, nullptr, nullptr, nullptr, &TYCORA_BOARD[row.tile], true,
                                players[row.owner].name, row.owner, true, players, 2, 0);
        EXPECT_EQ(modal.shown_rent(), row.rent) << row.tile;
    }
    // An owner seat outside the player count counts no railroads.
    PropertyModalGame outside(400, 300, nullptr, nullptr, nullptr, &TYCORA_BOARD[5], true, "X", 1,
                              true, players, 1, 0);
    // Seat 1 still holds three railroads in the array, but a player count of 1 puts it out of
    // range, so the rent is the base 25 and not 100.
    EXPECT_EQ(outside.shown_rent(), 25);
}

// The common part of the screen on 400 x 300, from literal coordinates.
void draw_reference_box(ReferenceScreen& ref, const char* name, const char* kind,
                        const char* price, const char* rent, const char* owner) {
    // The box is centred: (400 - 282) / 2 = 59 and (300 - 212) / 2 = 44. The clearing rectangle
    // comes first, so nothing drawn earlier shows through.
    ref.r().draw_filled_rectangle(59, 44, 282, 212, false, 0);
    ref.frame(59, 44, 282, 212, 2);
    ref.frame(62, 47, 276, 206, 1);
    ref.fill(63, 48, 274, 35, true);
    // A scale-2 character is 12 wide, so the 20 of "Mediterranean Avenue" take 240 and start at 59
    // + (282 - 240) / 2 = 80.
    ref.text(59 + (282 - 12 * int(strlen(name))) / 2, 54, name, 2, false);
    // Aligned right at column 302: "PROPERTY" starts at 254, and "UTILITY", one letter shorter, at
    // 260.
    ref.text(254 + 6 * (8 - int(strlen(kind))), 74, kind, 1, false);
    ref.text(79, 89, price, 2);
    ref.text(79, 114, rent, 2);
    ref.text(79, 139, owner, 2);
}

TEST(TycoraPropertyModal, DrawnPurchaseOffer) {
    Player players[2];
    seat_two_players(players);
    give_tile(players[0], 3);
    give_tile(players[1], 6);
    TestScreen screen;
    InputManager input;
    PropertyModalGame modal(400, 300, &screen.renderer, nullptr, &input, &TYCORA_BOARD[1], false,
                            nullptr, -1, true, players, 2, 0);
    modal.init();
    for (int selected : {-1, 0, 1}) {
        SCOPED_TRACE(selected);
        // One press per later pass moves the highlight from -1 to 0 and then to 1. All three
        // pictures come from the same modal and screen, so draw() also has to erase the previous
        // bar.
        if (selected != -1) modal.update(event_of(BUTTON_0));
        modal.draw();
        ReferenceScreen ref;
        // The reference board comes from TycoraBoardRenderer itself, so this comparison pins the
        // arguments and the drawing order, not the board's own look. The 1 after the player count
        // is the index of the offered tile.
        TycoraBoardRenderer::draw_board_perimeter(&ref.r(), 400, 300, players, 2, 1, 0, -1, -1);
        draw_reference_box(ref, "Mediterranean Avenue", "PROPERTY", "PRICE: $60", "RENT: $2",
                           "OWNER: BANK");
        for (int option = 0; option < 2; ++option) {
            const int y = option == 0 ? 171 : 211;
            const bool on = selected == option;
            // The highlighted option is a filled bar with dark text, the other an outline with lit
            // text. Both texts begin with two characters, an arrow or blanks, so the label does
            // not shift when the highlight moves.
            if (on) ref.fill(79, y, 242, 35, true);
            else ref.frame(79, y, 242, 35, 1);
            const std::string text =
                std::string(on ? "> " : "  ") + (option == 0 ? "BUY ($60)" : "PASS");
            ref.text(84, y + 10, text.c_str(), 2, !on);
        }
        EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
        EXPECT_TRUE(screen.renderer.get_current_text_color());
    }
}

TEST(TycoraPropertyModal, DrawnRentBarWithUtilityPicture) {
    Player players[2];
    seat_two_players(players);
    give_tile(players[1], 12);
    TestScreen screen;
    PropertyModalGame modal(400, 300, &screen.renderer, nullptr, nullptr, &TYCORA_BOARD[12], true,
                            "Ravelo", 1, true, players, 2, 0);
    modal.init();
    modal.draw();
    ReferenceScreen ref;
    TycoraBoardRenderer::draw_board_perimeter(&ref.r(), 400, 300, players, 2, 12, 0, -1, -1);
    // The box states the utility's rent as a rule, while the bar below shows the fixed 40 that
    // shown_rent() gives.
    draw_reference_box(ref, "Electric Company", "UTILITY", "PRICE: $150", "RENT: 4x DICE",
                       "OWNER: Ravelo");
    ref.r().draw_bitmap(epd_bitmap_ElectricCompany, 236, 151, 100, 100, true);
    // The bar is drawn after the picture and hides its lower left part.
    ref.fill(79, 171, 242, 35, true);
    // The 15 characters take 180 of the bar's 242 columns: 79 + (242 - 180) / 2 = 110.
    ref.text(110, 181, ">PAY RENT ($40)", 2, false);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
}

TEST(TycoraPropertyModal, DrawnPassOnlyAndRailroad) {
    TestScreen screen;
    // No player array: the board is left out. An owned tile without a name shows PLAYER.
    PropertyModalGame pass(400, 300, &screen.renderer, nullptr, nullptr, &TYCORA_BOARD[39], false,
                           nullptr, -1, false, nullptr, 2, 0);
    // Drawn without init(): the constructor alone has to leave the modal ready to show.
    pass.draw();
    ReferenceScreen ref;
    draw_reference_box(ref, "Boardwalk", "PROPERTY", "PRICE: $400", "RENT: $50", "OWNER: BANK");
    ref.fill(79, 171, 242, 35, true);
    ref.text(158, 181, ">PASS", 2, false);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());

    Player players[2];
    seat_two_players(players);
    // A player array with a count of 0 leaves the board out as well. The tile is owned but the
    // seat is -1, so the bar offers PASS instead of rent, and with no seat to count railroads for,
    // the rent is the base 25.
    PropertyModalGame railroad(400, 300, &screen.renderer, nullptr, nullptr, &TYCORA_BOARD[15],
                               true, nullptr, -1, true, players, 0, 0);
    railroad.draw();
    ReferenceScreen ref2;
    draw_reference_box(ref2, "Pennsylvania Railroad", "RAILROAD", "PRICE: $200", "RENT: $25",
                       "OWNER: PLAYER");
    ref2.fill(79, 171, 242, 35, true);
    ref2.text(158, 181, ">PASS", 2, false);
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref2.lit());
}

TEST(TycoraPropertyModal, OverLongOwnerNameIsCut) {
    // At 12 columns a letter this name would need 4800, far more than the 282 of the box.
    const std::string long_name(400, 'W');
    TestScreen screen;
    PropertyModalGame modal(400, 300, &screen.renderer, nullptr, nullptr, &TYCORA_BOARD[1], true,
                            long_name.c_str(), 1, true, nullptr, 0, 0);
    modal.draw();
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 79, 139, 340, 154).empty());
    // With a null tile there is no price, name or rent to read, so draw() has to cope with that
    // and shown_rent() gives 0.
    PropertyModalGame no_tile(400, 300, &screen.renderer, nullptr, nullptr, nullptr, false,
                              nullptr, -1, true, nullptr, 0, 0);
    no_tile.draw();
    EXPECT_EQ(no_tile.shown_rent(), 0);
}

}  // namespace

// Rules of the board game, one scenario per row: the players are seated on chosen tiles with
// chosen money and holdings, the dice are chosen by seed, and everything else goes through
// TycoraGame::update with BUTTON_0 and BUTTON_1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "games/tycora/tycora_game_test_support.h"

namespace {

// One answered screen: its type and, for a payment, the sum it took.
struct Step {
    int type;
    int amount;
    // EXPECT_EQ on whole lists of steps needs this, so one comparison covers the order, number and
    // sums of the screens.
    bool operator==(const Step& other) const {
        return type == other.type && amount == other.amount;
    }
};

// Must stay in the namespace of Step, where googletest finds it by argument-dependent lookup and
// prints readable steps when lists differ.
std::ostream& operator<<(std::ostream& out, const Step& step) {
    return out << "{" << step.type << "," << step.amount << "}";
}

// Adds shortcuts to the table fixture: seat() writes a starting state, resolve() plays through the
// screens that follow, and menu() reads back what the board screen then offers.
class TycoraRules : public TycoraTable {
protected:
    // Answers every open screen (quizzes right, purchases passed, cards and rent acknowledged)
    // until the board screen returns; lists the screens on the way.
    std::vector<Step> resolve() {
        std::vector<Step> steps;
        // The limit of ten screens makes a modal that refuses to close end in a failed list
        // comparison instead of an endless loop.
        for (int guard = 0; game.modal && guard < 10; ++guard) {
            const int type = modal_type(game);
            int amount = 0;
            // The sum has to be read before the answer, while the money is still uncharged: with
            // 1500 held and a correct balance of 1300, the step records 200.
            if (auto* payment = dynamic_cast<PaymentModalGame*>(game.modal))
                amount = current().money - payment->get_correct_balance();
            steps.push_back({type, amount});
            if (type == DICE || type == PAYMENT) {
                answer();
            } else if (auto* property = dynamic_cast<PropertyModalGame*>(game.modal)) {
                // With no choice selected yet, the offer is refused through decide(false). A
                // property screen that already has a selection needs only the confirming button.
                if (property->get_selected() == -1)
                    decide(false);
                else
                    press(BUTTON_1);
            } else {
                press(BUTTON_1);
            }
        }
        return steps;
    }

    // Writes the fields directly, so nothing is landed on or paid. It leaves has_rolled and the
    // jail state alone; a test that seats the player again after an ordinary roll must clear
    // has_rolled itself.
    void seat(int position, int money = 1500) {
        current().position = position;
        current().money = money;
    }

    std::vector<std::string> menu() {
        const char* rows[TycoraGame::MAX_MENU_ROWS];
        const int count = game.menu_rows(rows);
        // Only the first count entries are filled in. Copying them into strings makes later
        // comparisons go by text and not by pointer.
        return std::vector<std::string>(rows, rows + count);
    }
};

const std::vector<std::string> BEFORE_ROLL = {"Roll Dice", "View Board"};
const std::vector<std::string> AFTER_ROLL = {"End Turn", "View Board"};
const std::vector<std::string> IN_JAIL = {"Roll Dice", "Pay $50", "View Board"};

TEST_F(TycoraRules, InitSeatsThePlayersSeedsOnceAndShowsTheTurnScreen) {
    // The second pass calls init() on a game already in use, so it also checks that a restart
    // gives the full starting state.
    for (unsigned int seed : {1u, 777u}) {
        FixedSeed fixed(seed);
        // An odd balance beforehand makes the later check for 1500 prove that init() resets the
        // money.
        game.players[0].money = 3;
        game.init();
        EXPECT_EQ(modal_type(game), NEXT_TURN);
        EXPECT_STREQ(game.players[0].name, "Tovan");
        EXPECT_STREQ(game.players[0].token, "Top Hat");
        EXPECT_STREQ(game.players[1].name, "Ravelo");
        EXPECT_STREQ(game.players[1].token, "Racecar");
        EXPECT_EQ(game.players[0].money, 1500);
        EXPECT_EQ(game.num_players, 2);
        EXPECT_EQ(game.current_player, 0);

        // The chance deck is shuffled first, then the community deck, right after srand.
        int32_t chance[CHANCE_DECK_SIZE], community[COMMUNITY_DECK_SIZE], index = 0;
        // Seeding again restarts the rand() sequence, so these shuffles consume the numbers that
        // init() should have used. Changing their order, or calling rand() before them, would give
        // different decks.
        srand(seed);
        shuffle_deck(chance, CHANCE_DECK_SIZE, &index);
        shuffle_deck(community, COMMUNITY_DECK_SIZE, &index);
        EXPECT_EQ(std::vector<int32_t>(chance, chance + CHANCE_DECK_SIZE),
                  std::vector<int32_t>(game.chance_order, game.chance_order + CHANCE_DECK_SIZE));
        EXPECT_EQ(std::vector<int32_t>(community, community + COMMUNITY_DECK_SIZE),
                  std::vector<int32_t>(game.community_order,
                                       game.community_order + COMMUNITY_DECK_SIZE));
        EXPECT_EQ(game.chance_index, 0);
        EXPECT_EQ(game.community_index, 0);
    }
    // Both button regions start at x = 400, just right of the screen, and are 80 wide. At 150 high
    // each, one above the other, they span the 300 pixels of height.
    int32_t region0[4], region1[4];
    input.get_virtual_button_regions(region0, region1);
    EXPECT_EQ(std::vector<int32_t>(region0, region0 + 4), (std::vector<int32_t>{400, 0, 80, 150}));
    EXPECT_EQ(std::vector<int32_t>(region1, region1 + 4),
              (std::vector<int32_t>{400, 150, 80, 150}));
}

TEST(TycoraSeed, TheProgramSeedsFromTheClock) {
    EXPECT_EQ(TycoraGame::seed_source, &TycoraGame::clock_seed);
    // The clock is read first and may tick over before the seed is taken, hence the allowance of
    // one second.
    const unsigned int before = static_cast<unsigned int>(time(nullptr));
    const unsigned int seed = TycoraGame::clock_seed();
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, before + 1);
}

TEST_F(TycoraRules, ActionMenuHighlightAndUnusedEvents) {
    EXPECT_EQ(menu(), BEFORE_ROLL);
    EXPECT_FALSE(press(BUTTON_1)) << "nothing highlighted yet";
    EXPECT_FALSE(press(TOUCH_DOWN));
    EXPECT_FALSE(press(FRAME_TICK));
    // From -1 the first press highlights row 0, and with two rows the third press wraps back to
    // it.
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(press(BUTTON_0));
        seen.push_back(game.selected_option);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));

    // Jail adds a third row, so the highlight now wraps after index 2. It is put back to -1 first
    // to make the count start from nothing highlighted.
    current().in_jail = true;
    current().position = TILE_JAIL;
    game.selected_option = -1;
    EXPECT_EQ(menu(), IN_JAIL);
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        press(BUTTON_0);
        seen.push_back(game.selected_option);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
    // in_jail is still true here: having rolled takes precedence over jail when the rows are
    // chosen, so the bail row disappears.
    game.has_rolled = true;
    EXPECT_EQ(menu(), AFTER_ROLL);
}

TEST_F(TycoraRules, ViewBoardAndEndTurn) {
    choose("View Board");
    EXPECT_EQ(modal_type(game), BOARD_STATUS);
    EXPECT_FALSE(press(TOUCH_DOWN)) << "a touch off the buttons is not used";
    EXPECT_TRUE(press(BUTTON_0));
    EXPECT_EQ(modal_type(game), NO_MODAL);
    EXPECT_EQ(game.selected_option, -1);
    EXPECT_FALSE(game.has_rolled);

    // 1 and 2 are no pair, so has_rolled stays set after the landing on 23 and the menu offers End
    // Turn.
    seat(20);
    roll(1, 2);
    resolve();
    EXPECT_EQ(menu(), AFTER_ROLL);
    game.doubles_count = 1;  // left over from an earlier doubles; a new turn starts afresh
    choose("End Turn");
    EXPECT_EQ(modal_type(game), NEXT_TURN);
    EXPECT_EQ(game.current_player, 1);
    EXPECT_FALSE(game.has_rolled);
    EXPECT_EQ(game.doubles_count, 0);
    EXPECT_FALSE(press(BUTTON_0)) << "only B starts the turn";
    EXPECT_EQ(modal_type(game), NEXT_TURN);
    EXPECT_TRUE(press(BUTTON_1));
    EXPECT_EQ(modal_type(game), NO_MODAL);
    EXPECT_EQ(menu(), BEFORE_ROLL);

    // The second seat also needs a roll without doubles, or its menu would have no End Turn row.
    // Ending this turn wraps the player index from 1 back to 0.
    roll(1, 2);
    resolve();
    choose("End Turn");
    EXPECT_EQ(game.current_player, 0) << "two seats take turns";
}

// Describes one roll at two moments: the state while the first screen is still open, and the
// balance once the listed screens have been answered.
struct RollCase {
    const char* name;
    int from;
    int doubles_before;
    int die1, die2;
    int position;          // where the token ends
    int money_after_roll;  // before any screen is answered
    int first_screen;
    bool in_jail;
    bool has_rolled;
    int doubles_after;
    std::vector<Step> screens;  // every screen until the board screen returns
    int money_at_end;
};

void PrintTo(const RollCase& c, std::ostream* out) { *out << c.name; }

class TycoraRoll : public TycoraRules, public ::testing::WithParamInterface<RollCase> {};

TEST_P(TycoraRoll, MovesLandsAndShowsItsScreens) {
    const RollCase& c = GetParam();
    seat(c.from);
    game.doubles_count = c.doubles_before;
    // Both decks are primed with cards that change nothing, so a row that stops on a card tile has
    // a fixed outcome whatever the shuffle.
    put_chance_on_top(game, 9);      // repairs: nothing happens
    put_community_on_top(game, 12);  // repairs: nothing happens
    roll(c.die1, c.die2);
    // These checks run before anything is answered. The token has moved and money for Go is paid
    // by then, while a tax is still only asked for: the income tax row has 1500 here and 1300 at
    // the end.
    EXPECT_EQ(current().position, c.position);
    EXPECT_EQ(current().money, c.money_after_roll);
    EXPECT_EQ(modal_type(game), c.first_screen);
    EXPECT_EQ(current().in_jail, c.in_jail);
    EXPECT_EQ(game.has_rolled, c.has_rolled);
    EXPECT_EQ(game.doubles_count, c.doubles_after);
    EXPECT_EQ(game.last_die1, c.die1);
    EXPECT_EQ(game.last_die2, c.die2);
    // A tax tile opens its payment in place of the dice quiz, so the cast gives null for those
    // rows and the quiz checks are skipped.
    if (auto* dice = dynamic_cast<DiceModalGame*>(game.modal)) {
        // The quiz always asks where the dice lead from the start, even when jail intervened.
        EXPECT_EQ(dice->get_start_index(), c.from);
        // The board has 40 tiles: from 36, a roll of 4 and 5 gives 45, which wraps to 5. For the
        // third doubles from 35 the quiz expects 43 % 40 = 3 though the token is on 10.
        EXPECT_EQ(dice->get_correct_index(), (c.from + c.die1 + c.die2) % 40);
    }
    EXPECT_EQ(resolve(), c.screens);
    EXPECT_EQ(current().money, c.money_at_end);
    EXPECT_EQ(other().money, 1500);
    // has_rolled is tested first because a player sent to jail by this roll is in jail but has no
    // roll left, so the menu is the one after rolling.
    EXPECT_EQ(menu(), c.has_rolled ? AFTER_ROLL : (c.in_jail ? IN_JAIL : BEFORE_ROLL));
}

// The jail rows cover two routes. 25 + 5 and 26 + 4 reach tile 30, which sends the token to 10; a
// third pair sends it there from wherever it stood, without the 200 for Go even from 35 with 4 and
// 4. Both routes clear the doubles count and end the rolling.
INSTANTIATE_TEST_SUITE_P(
    Landings, TycoraRoll,
    ::testing::Values(
        RollCase{"ExactlyOnGo", 35, 0, 2, 3, 0, 1700, DICE, false, true, 0, {{DICE, 0}}, 1700},
        RollCase{"StartingOnGo", 0, 0, 3, 4, 7, 1500, DICE, false, true, 0,
                 {{DICE, 0}, {CHANCE_CARD, 0}}, 1500},
        RollCase{"PastGoOntoRailroad", 36, 0, 4, 5, 5, 1700, DICE, false, true, 0,
                 {{DICE, 0}, {PROPERTY_SCREEN, 0}}, 1700},
        RollCase{"IncomeTaxSkipsTheDice", 0, 0, 1, 3, 4, 1500, PAYMENT, false, true, 0,
                 {{PAYMENT, 200}}, 1300},
        RollCase{"LuxuryTaxSkipsTheDice", 35, 0, 1, 2, 38, 1500, PAYMENT, false, true, 0,
                 {{PAYMENT, 100}}, 1400},
        RollCase{"GoToJail", 25, 0, 2, 3, 10, 1500, DICE, true, true, 0, {{DICE, 0}}, 1500},
        RollCase{"GoToJailOnDoubles", 26, 1, 2, 2, 10, 1500, DICE, true, true, 0, {{DICE, 0}},
                 1500},
        RollCase{"DoublesRollAgain", 0, 0, 3, 3, 6, 1500, DICE, false, false, 1,
                 {{DICE, 0}, {PROPERTY_SCREEN, 0}}, 1500},
        RollCase{"SecondDoubles", 0, 1, 3, 3, 6, 1500, DICE, false, false, 2,
                 {{DICE, 0}, {PROPERTY_SCREEN, 0}}, 1500},
        RollCase{"ThirdDoublesGoesToJail", 5, 2, 2, 2, 10, 1500, DICE, true, true, 0,
                 {{DICE, 0}}, 1500},
        RollCase{"ThirdDoublesPastGoPaysNothing", 35, 2, 4, 4, 10, 1500, DICE, true, true, 0,
                 {{DICE, 0}}, 1500},
        RollCase{"NoDoublesResetsTheCount", 20, 2, 1, 2, 23, 1500, DICE, false, true, 0,
                 {{DICE, 0}, {PROPERTY_SCREEN, 0}}, 1500}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return std::string(info.param.name); });

TEST_F(TycoraRules, ThreeDoublesInARowFromTheMenu) {
    // The first two pairs lead from 20 to 22 and on to 26, each leaving has_rolled false so that
    // the menu offers another roll.
    seat(20);
    put_chance_on_top(game, 5);  // a dividend, should the token stop on a chance tile
    roll(1, 1);                  // 22 Chance
    resolve();
    EXPECT_EQ(current().position, 22);
    EXPECT_EQ(menu(), BEFORE_ROLL);
    roll(2, 2);  // 26 Atlantic Avenue
    resolve();
    EXPECT_EQ(game.doubles_count, 2);
    // The third pair would have led to 32, but the token goes to jail instead and the turn can
    // only be ended.
    roll(3, 3);
    EXPECT_EQ(current().position, TILE_JAIL);
    EXPECT_TRUE(current().in_jail);
    resolve();
    EXPECT_EQ(menu(), AFTER_ROLL);
    // 1500 plus the 50 of the dividend drawn on 22; the offer on 26 was passed and going to jail
    // cost nothing.
    EXPECT_EQ(current().money, 1550);
}

// The outcome depends on how many jail rolls came before and on whether the dice match. As in the
// roll table, the state is checked before the screens are answered and the money after.
struct JailCase {
    const char* name;
    int jail_turns_before;
    int die1, die2;
    int position;
    bool in_jail;
    int jail_turns_after;
    bool has_rolled;
    std::vector<Step> screens;
    int money_at_end;
};

void PrintTo(const JailCase& c, std::ostream* out) { *out << c.name; }

class TycoraJail : public TycoraRules, public ::testing::WithParamInterface<JailCase> {};

TEST_P(TycoraJail, RollsInJail) {
    const JailCase& c = GetParam();
    seat(TILE_JAIL);
    current().in_jail = true;
    current().jail_turns = c.jail_turns_before;
    put_community_on_top(game, 7);  // Income Tax refund, $20
    roll(c.die1, c.die2);
    EXPECT_EQ(current().position, c.position);
    EXPECT_EQ(current().in_jail, c.in_jail);
    EXPECT_EQ(current().jail_turns, c.jail_turns_after);
    EXPECT_EQ(game.has_rolled, c.has_rolled);
    EXPECT_EQ(game.doubles_count, 0) << "a pair rolled in jail is not counted";
    auto* dice = dynamic_cast<DiceModalGame*>(game.modal);
    // Stops the test here if another screen is open, since the next line dereferences the pointer.
    ASSERT_NE(dice, nullptr);
    // The quiz asks for the tile the dice point to even when the player stays: 2 and 3 give 15
    // while the token remains on 10. No wrap is needed, as two dice reach 22 at most.
    EXPECT_EQ(dice->get_correct_index(), TILE_JAIL + c.die1 + c.die2);
    EXPECT_EQ(resolve(), c.screens);
    EXPECT_EQ(current().money, c.money_at_end);
    EXPECT_EQ(menu(), c.has_rolled ? AFTER_ROLL : BEFORE_ROLL);
}

// The third failed roll costs 50 and still moves the token, so 2 and 3 end on 15 with 1450. On 17
// the card adds 20: 1500 - 50 + 20 = 1470. A pair frees the player without bail and leaves
// has_rolled false, so another roll follows.
INSTANTIATE_TEST_SUITE_P(
    Rolls, TycoraJail,
    ::testing::Values(
        JailCase{"FirstRollStays", 0, 2, 3, 10, true, 1, true, {{DICE, 0}}, 1500},
        JailCase{"SecondRollStays", 1, 2, 3, 10, true, 2, true, {{DICE, 0}}, 1500},
        // The forced bail is asked after the dice screen and before the landing's screen.
        JailCase{"ThirdRollPaysAndMoves", 2, 2, 3, 15, false, 0, true,
                 {{DICE, 0}, {PAYMENT, 50}, {PROPERTY_SCREEN, 0}}, 1450},
        JailCase{"ThirdRollOntoACard", 2, 3, 4, 17, false, 0, true,
                 {{DICE, 0}, {PAYMENT, 50}, {COMMUNITY_CARD, 0}}, 1470},
        JailCase{"DoublesRelease", 1, 3, 3, 16, false, 0, false,
                 {{DICE, 0}, {PROPERTY_SCREEN, 0}}, 1500}),
    [](const ::testing::TestParamInfo<JailCase>& info) { return std::string(info.param.name); });

// A jailed token off the jail tile cannot arise in play; it is the one way to reach a tax tile
// by the third jail roll, where the tax screen replaces the dice screen and the bail follows it.
TEST_F(TycoraRules, ForcedBailAfterATaxScreen) {
    seat(0);
    current().in_jail = true;
    current().jail_turns = 2;
    roll(1, 3);
    EXPECT_EQ(current().position, 4);
    // 1 and 3 lead from 0 to the tax on 4. Its 200 is asked before the 50 of bail, which leaves
    // 1500 - 250 = 1250.
    EXPECT_EQ(resolve(), (std::vector<Step>{{PAYMENT, 200}, {PAYMENT, 50}}));
    EXPECT_EQ(current().money, 1250);
    // The flag has to be cleared once the bail is settled, or it would be due again after a later
    // screen.
    EXPECT_FALSE(game.forced_bail_due);
}

TEST_F(TycoraRules, PayingBailFreesAtOnceAndLeavesTheRoll) {
    seat(TILE_JAIL);
    current().in_jail = true;
    current().jail_turns = 1;
    choose("Pay $50");
    EXPECT_EQ(modal_type(game), PAYMENT);
    // Choosing the row frees the player straight away, while the payment is still open. The 50
    // leaves the balance only when the quiz is answered.
    EXPECT_FALSE(current().in_jail);
    EXPECT_EQ(current().jail_turns, 0);
    EXPECT_EQ(resolve(), (std::vector<Step>{{PAYMENT, 50}}));
    EXPECT_EQ(current().money, 1450);
    EXPECT_FALSE(game.has_rolled);
    EXPECT_EQ(menu(), BEFORE_ROLL);
    roll(3, 4);  // an ordinary roll from the jail tile
    EXPECT_EQ(current().position, 17);
}

// One card drawn on a given tile, with its effect on the token, the next screen and both balances.
// The other player's money is listed because some cards move money between the two.
struct CardCase {
    const char* name;
    bool chance;
    int row;      // of the deck
    int chance_tile;  // where the card is drawn, 3 tiles after the start: 7, 22, 36 or 17, 33
    int position;     // after the card
    int screen_after_card;
    int money;  // of the current player once everything is answered
    int other_money;
};

void PrintTo(const CardCase& c, std::ostream* out) { *out << c.name; }

class TycoraCard : public TycoraRules, public ::testing::WithParamInterface<CardCase> {};

TEST_P(TycoraCard, CarriesOutTheCard) {
    const CardCase& c = GetParam();
    // The roll is fixed at 1 and 2, so starting three tiles back lands on the card tile without
    // passing Go; any 200 in the expected money therefore comes from the card's own move.
    seat(c.chance_tile - 3);
    if (c.chance)
        put_chance_on_top(game, c.row);
    else
        put_community_on_top(game, c.row);
    roll(1, 2);
    ASSERT_EQ(current().position, c.chance_tile);
    // Closes the dice quiz, after which the card screen opens.
    answer();
    ASSERT_EQ(modal_type(game), c.chance ? CHANCE_CARD : COMMUNITY_CARD);
    EXPECT_EQ(c.chance ? game.pending_chance : game.pending_community, c.row)
        << "the card stays pending while it is shown";
    // Acknowledging the card is what carries it out. Both pending indices must then be back at -1,
    // and the token must already be on its new tile.
    ASSERT_TRUE(press(BUTTON_1));
    EXPECT_EQ(game.pending_chance, -1);
    EXPECT_EQ(game.pending_community, -1);
    EXPECT_EQ(current().position, c.position);
    EXPECT_EQ(modal_type(game), c.screen_after_card);
    // Refuses an offered property and answers a payment, so the final balance shows just the card
    // and any pass over Go.
    resolve();
    EXPECT_EQ(current().money, c.money);
    EXPECT_EQ(other().money, c.other_money);
}

// The nearest-tile cards are drawn from several places because the target depends on the position:
// the utility is 12 from 7, 28 from 22, and 12 again from 36, this time over Go for 1700.
// Railroads likewise give 15, 25 and 5. Cards to jail pay nothing for Go.
INSTANTIATE_TEST_SUITE_P(
    Decks, TycoraCard,
    ::testing::Values(
        CardCase{"BackFrom7OntoIncomeTax", true, 7, 7, 4, NO_MODAL, 1500, 1500},
        CardCase{"BackFrom36OntoCommunityChest", true, 7, 36, 33, NO_MODAL, 1500, 1500},
        CardCase{"BackFrom22OntoNewYorkAvenue", true, 7, 22, 19, PROPERTY_SCREEN, 1500, 1500},
        CardCase{"UtilityFrom36PassesGo", true, 2, 36, 12, PROPERTY_SCREEN, 1700, 1500},
        CardCase{"UtilityFrom7", true, 2, 7, 12, PROPERTY_SCREEN, 1500, 1500},
        CardCase{"UtilityFrom22", true, 2, 22, 28, PROPERTY_SCREEN, 1500, 1500},
        CardCase{"RailroadFrom7", true, 3, 7, 15, PROPERTY_SCREEN, 1500, 1500},
        CardCase{"RailroadFrom22", true, 3, 22, 25, PROPERTY_SCREEN, 1500, 1500},
        CardCase{"RailroadFrom36PassesGo", true, 3, 36, 5, PROPERTY_SCREEN, 1700, 1500},
        CardCase{"StCharlesPastGo", true, 4, 36, 11, PROPERTY_SCREEN, 1700, 1500},
        CardCase{"AdvanceToGo", true, 0, 36, 0, NO_MODAL, 1700, 1500},
        CardCase{"Boardwalk", true, 12, 36, 39, PROPERTY_SCREEN, 1500, 1500},
        CardCase{"Dividend", true, 5, 7, 7, NO_MODAL, 1550, 1500},
        CardCase{"PoorTax", true, 10, 7, 7, PAYMENT, 1485, 1500},
        CardCase{"Chairman", true, 13, 7, 7, NO_MODAL, 1450, 1550},
        CardCase{"Repairs", true, 9, 7, 7, NO_MODAL, 1500, 1500},
        CardCase{"ChanceToJail", true, 8, 22, 10, NO_MODAL, 1500, 1500},
        CardCase{"CommunityAdvanceToGo", false, 0, 33, 0, NO_MODAL, 1700, 1500},
        CardCase{"Birthday", false, 5, 17, 17, NO_MODAL, 1510, 1490},
        CardCase{"OperaNight", false, 6, 17, 17, NO_MODAL, 1550, 1450},
        CardCase{"DoctorsFees", false, 2, 33, 33, PAYMENT, 1450, 1500},
        CardCase{"CommunityToJail", false, 4, 17, 10, NO_MODAL, 1500, 1500},
        CardCase{"StreetRepairs", false, 12, 33, 33, NO_MODAL, 1500, 1500}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

// One such card is drawn from each deck, on tile 7 and then on 17, and both add to the same
// counter without changing the jail state.
TEST_F(TycoraRules, JailCardsAreCountedOnly) {
    seat(4);
    put_chance_on_top(game, 6);
    roll(1, 2);
    resolve();
    seat(14);
    // The first roll was no pair and used up the turn's roll, so the flag is cleared to make the
    // menu offer another.
    game.has_rolled = false;
    put_community_on_top(game, 3);
    roll(1, 2);
    resolve();
    EXPECT_EQ(current().jail_free_cards, 2);
    EXPECT_FALSE(current().in_jail);
}

TEST_F(TycoraRules, CardMovesFlagTheNextRentUntilThePropertyScreenCloses) {
    seat(4);
    put_chance_on_top(game, 2);
    roll(1, 2);
    answer();
    press(BUTTON_1);
    ASSERT_EQ(modal_type(game), PROPERTY_SCREEN);
    // The flag has to outlast the card screen, because the rent is worked out from the property
    // screen that follows. It must not survive that screen, even when no rent was due, or a later
    // landing would be overcharged.
    EXPECT_TRUE(game.utility_tenfold);
    resolve();
    EXPECT_FALSE(game.utility_tenfold);

    game.has_rolled = false;
    seat(4);
    put_chance_on_top(game, 3);
    roll(1, 2);
    answer();
    press(BUTTON_1);
    // The railroad card uses a multiplier instead of a flag. Its neutral value is 1, so that is
    // what closing the property screen must restore.
    EXPECT_EQ(game.rent_multiplier, 2);
    resolve();
    EXPECT_EQ(game.rent_multiplier, 1);
}

TEST_F(TycoraRules, DoubledRailroadRentThenSingleAgain) {
    // Two railroads held by one owner cost 50. The card doubles that to 100 for the landing on 15;
    // the next landing, on 25, is back to 50, so the payer goes from 1500 to 1400 and then 1350.
    give_tile(other(), 15);
    give_tile(other(), 25);
    seat(5);
    put_chance_on_top(game, 3);
    roll(1, 1);  // doubles onto Chance 7, then to the Pennsylvania Railroad
    EXPECT_EQ(resolve(), (std::vector<Step>{{DICE, 0}, {CHANCE_CARD, 0}, {PROPERTY_SCREEN, 0},
                                            {PAYMENT, 100}}));
    EXPECT_EQ(current().money, 1400);
    EXPECT_EQ(other().money, 1600);
    EXPECT_EQ(current().position, 15);
    EXPECT_EQ(menu(), BEFORE_ROLL) << "the doubles still allow another roll";
    roll(4, 6);  // the B. & O. Railroad, same owner
    EXPECT_EQ(resolve(), (std::vector<Step>{{DICE, 0}, {PROPERTY_SCREEN, 0}, {PAYMENT, 50}}));
    EXPECT_EQ(current().money, 1350);
    EXPECT_EQ(other().money, 1650);
}

// Ownership and the dice decide the rent. A row with chance_row set reaches the charged tile by
// way of a card, which changes the rate.
struct RentCase {
    const char* name;
    std::vector<int> others_tiles;
    std::vector<int> own_tiles;
    int from;
    int die1, die2;
    int chance_row;  // drawn when the roll stops on a chance tile, -1 none
    int rent;        // 0: no payment screen
};

void PrintTo(const RentCase& c, std::ostream* out) { *out << c.name; }

class TycoraRent : public TycoraRules, public ::testing::WithParamInterface<RentCase> {};

TEST_P(TycoraRent, ChargesTheRentTable) {
    const RentCase& c = GetParam();
    for (int tile : c.others_tiles) give_tile(other(), tile);
    for (int tile : c.own_tiles) give_tile(current(), tile);
    seat(c.from);
    if (c.chance_row >= 0) put_chance_on_top(game, c.chance_row);
    roll(c.die1, c.die2);
    std::vector<Step> screens = resolve();
    ASSERT_FALSE(screens.empty());
    // A payment, when there is one, is the last screen to be answered, so a list ending in another
    // type means that no rent was charged.
    const bool paid = screens.back().type == PAYMENT;
    EXPECT_EQ(paid ? screens.back().amount : 0, c.rent);
    // Ending on a lower tile than the start means that Go was passed. From 33 the card on 36 leads
    // to 5, so the balance is 1500 - 50 + 200 = 1650.
    EXPECT_EQ(current().money, 1500 - c.rent + (current().position < c.from ? 200 : 0));
    EXPECT_EQ(other().money, 1500 + c.rent);
    EXPECT_EQ(game.rent_multiplier, 1);
    EXPECT_FALSE(game.utility_tenfold);
}

// Holding both 1 and 3 leaves the rent on 3 at 4. Railroads go 25, 50, 100, 200 with the number
// held. A utility takes 4 times the dice, 10 times when both are held or after the card: a roll of
// 7 gives 28 or 70.
INSTANTIATE_TEST_SUITE_P(
    Table, TycoraRent,
    ::testing::Values(
        RentCase{"Street", {3}, {}, 0, 1, 2, -1, 4},
        RentCase{"StreetOfAWholeGroup", {1, 3}, {}, 0, 1, 2, -1, 4},
        RentCase{"OneRailroad", {5}, {}, 0, 2, 3, -1, 25},
        RentCase{"ThreeRailroads", {5, 15, 35}, {}, 0, 2, 3, -1, 100},
        RentCase{"FourRailroads", {5, 15, 25, 35}, {}, 0, 2, 3, -1, 200},
        RentCase{"UtilityOneHeld", {12}, {}, 5, 3, 4, -1, 28},
        RentCase{"UtilityBothHeld", {12, 28}, {}, 5, 3, 4, -1, 70},
        RentCase{"UtilityAfterTheCard", {12}, {}, 0, 3, 4, 2, 70},
        RentCase{"RailroadAfterTheCardPastGo", {5}, {}, 33, 1, 2, 3, 50},
        RentCase{"OwnTile", {}, {12}, 5, 3, 4, -1, 0},
        RentCase{"BankTile", {}, {}, 5, 3, 4, -1, 0}),
    [](const ::testing::TestParamInfo<RentCase>& info) { return std::string(info.param.name); });

TEST_F(TycoraRules, BuyingNeedsTheMoneyWhenChosen) {
    seat(0);
    roll(1, 2);  // Baltic Avenue, 60
    answer();
    ASSERT_EQ(modal_type(game), PROPERTY_SCREEN);
    // The offer opened with enough money for the price of 60, so the purchase can only be turned
    // down by a check made at the moment of choosing.
    current().money = 59;  // spent while the offer was open
    decide(true);
    EXPECT_EQ(modal_type(game), NO_MODAL);
    EXPECT_EQ(current().property_count, 0);
    // -1 means that nobody owns the tile, so the refused purchase left no trace in either player's
    // holdings.
    EXPECT_EQ(find_tile_owner(game.players, game.num_players, 3), -1);
    EXPECT_EQ(current().money, 59);
}

TEST_F(TycoraRules, ABoughtTileIsOwnedWhileItsPaymentIsOpen) {
    seat(0);
    roll(1, 2);
    answer();
    decide(true);
    ASSERT_EQ(modal_type(game), PAYMENT);
    // Ownership is recorded as soon as the purchase is chosen, before the quiz is answered. The
    // price of 60 is taken with the answer, which leaves 1440.
    EXPECT_EQ(find_tile_owner(game.players, game.num_players, 3), game.current_player);
    answer(true);
    EXPECT_EQ(current().money, 1440);
    EXPECT_EQ(current().property_count, 1);
    EXPECT_EQ(current().properties[0], 3);
}

TEST_F(TycoraRules, TooLittleMoneyOffersOnlyToPass) {
    // One short of the price of 60. There is no choice to move between, so the first button goes
    // unused and the second closes the screen as a pass.
    seat(0, 59);
    roll(1, 2);
    answer();
    ASSERT_EQ(modal_type(game), PROPERTY_SCREEN);
    EXPECT_FALSE(press(BUTTON_0));
    EXPECT_TRUE(press(BUTTON_1));
    EXPECT_EQ(modal_type(game), NO_MODAL);
    EXPECT_EQ(current().property_count, 0);
    EXPECT_EQ(current().money, 59);
}

TEST_F(TycoraRules, CardToJailAfterDoublesLeavesAJailRoll) {
    seat(5);
    put_chance_on_top(game, 8);
    // A pair takes the token from 5 to the chance tile on 7, where the card sends it to jail.
    // Unlike the jail tile or a third pair, the card leaves the doubles count and the extra roll
    // in place.
    roll(1, 1);
    resolve();
    EXPECT_EQ(current().position, TILE_JAIL);
    EXPECT_TRUE(current().in_jail);
    EXPECT_FALSE(game.has_rolled);
    EXPECT_EQ(game.doubles_count, 1);
    EXPECT_EQ(menu(), IN_JAIL);
    // The remaining roll follows the jail rules: 2 and 3 do not match, so the token stays, one
    // jail turn is counted and the turn's rolling is over.
    roll(2, 3);
    EXPECT_EQ(current().position, TILE_JAIL);
    EXPECT_EQ(current().jail_turns, 1);
    EXPECT_TRUE(game.has_rolled);
}

TEST_F(TycoraRules, AModalKeepsEventsItDoesNotUse) {
    seat(0);
    roll(1, 2);
    ASSERT_EQ(modal_type(game), DICE);
    // The modal reports an event it has no use for as unhandled and stays open; the game must
    // neither close it nor pass the press on to the menu beneath.
    EXPECT_FALSE(press(BUTTON_1)) << "no candidate highlighted yet";
    EXPECT_FALSE(press(TOUCH_DOWN));
    EXPECT_EQ(modal_type(game), DICE);
    answer(true);
    EXPECT_EQ(modal_type(game), PROPERTY_SCREEN);
    // The highlight that chose the roll is gone, so the menu starts with nothing selected when the
    // board screen returns.
    EXPECT_EQ(game.selected_option, -1);
}

}  // namespace

// A whole game from init under a fixed seed, played by a scripted pair of players through
// BUTTON_0 and BUTTON_1 only, with the game's invariants checked after every single event and
// a few whole screens compared with reference pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "games/tycora/tycora_game_test_support.h"

namespace {

// Must stay well above 500, because the late reference screen is taken at the first open board
// from event 500 on.
constexpr int SCRIPT_EVENTS = 700;

// Reference screens live next to this file as 300 lines of 400 characters, '#' for a lit pixel.
// KELVO_WRITE_GOLDENS=1 writes them anew from the current drawing; check them by eye before
// committing.
std::string golden_path(const std::string& name) {
    return std::string(KELVO_SOURCE_DIR) + "/tests/games/tycora/golden/" + name + ".txt";
}

// Goes row by row and ends every row, the last one too, with a newline, so the text can be
// compared directly with a file's contents.
std::string screen_text(const LowLevelRenderer& renderer) {
    std::string text;
    for (int y = 0; y < renderer.get_height(); ++y) {
        for (int x = 0; x < renderer.get_width(); ++x) text += renderer.get_pixel(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// The reverse of screen_text: x and y are rebuilt by counting characters and newlines, and
// anything but '#' counts as dark.
PixelSet pixels_of_text(const std::string& text) {
    PixelSet lit;
    int x = 0, y = 0;
    for (char c : text) {
        if (c == '\n') {
            ++y;
            x = 0;
            continue;
        }
        if (c == '#') lit.insert({x, y});
        ++x;
    }
    return lit;
}

void expect_golden(const LowLevelRenderer& renderer, const std::string& name) {
    const std::string drawn = screen_text(renderer);
    const std::string path = golden_path(name);
    const char* write = getenv("KELVO_WRITE_GOLDENS");
    // In writing mode the function returns before any comparison, so such a run says nothing about
    // the drawing.
    if (write && std::string(write) == "1") {
        std::ofstream(path) << drawn;
        return;
    }
    std::ifstream file(path);
    // A failed ASSERT leaves only this function; the caller notices through HasFailure().
    ASSERT_TRUE(file.good()) << "missing reference screen " << path;
    std::stringstream wanted;
    wanted << file.rdbuf();
    // The texts are compared first, and the pixel sets are built only on a mismatch, to report
    // which pixels differ.
    if (wanted.str() != drawn) {
        SCOPED_TRACE("screen " + name);
        EXPECT_PIXELS(pixels_of_text(drawn), pixels_of_text(wanted.str()));
    }
}

// What the invariants need to know about the moment before an event.
struct Before {
    int32_t money[2];
    int modal;
    int current;
    int pending_chance;
    int pending_community;
    int payment_amount;
    std::string confirmed;  // the menu row the event confirms, if any
    bool rolls;
};

// Holds the scripted players, the checks and the tallies for one game. For each event the test
// calls next_press, snapshot, press, check_money and check_state in that order; the snapshot has
// to see the state before the press.
class TycoraPlaythrough : public TycoraTable {
protected:
    void SetUp() override {
        // The fixed seed stays in scope through init, so that each run plays the same game.
        FixedSeed seed(SEED);
        game.init();
    }

    // The scripted players: one button press for whatever the screen asks now.
    InputType next_press() {
        // Decides from the open screen and a few counters alone, so the same seed leads to the
        // same presses.
        switch (modal_type(game)) {
            case NEXT_TURN:
                // Now and then the other button first, which the screen ignores.
                return (turns % 4 == 1 && !turn_screen_poked++) ? BUTTON_0 : BUTTON_1;
            case BOARD_STATUS:
                // Either button should close this screen, so the parity of the turn count makes
                // the script try both.
                return turns % 2 ? BUTTON_0 : BUTTON_1;
            case CHANCE_CARD:
                return game.pending_chance % 2 ? BUTTON_0 : BUTTON_1;
            case COMMUNITY_CARD:
                return game.pending_community % 2 ? BUTTON_0 : BUTTON_1;
            case DICE: {
                // The type was checked by the switch, so the static cast is enough.
                auto* dice = static_cast<DiceModalGame*>(game.modal);
                return quiz_press(dice, dice->get_correct_index());
            }
            case PAYMENT: {
                auto* payment = static_cast<PaymentModalGame*>(game.modal);
                return quiz_press(payment, payment->get_correct_balance());
            }
            case PROPERTY_SCREEN:
                return property_press(static_cast<PropertyModalGame*>(game.modal));
            default:
                return menu_press();
        }
    }

    // Every third quiz is first answered wrong (by a rule on its choices, so that no state has
    // to be kept across screens), then right.
    template <class Quiz>
    InputType quiz_press(Quiz* quiz, int correct) {
        // A quiz takes several presses, and the choices stay the same throughout, so the rule
        // gives the same verdict each time. Choices 7 and 5 make 3012, which divides by 3, so that
        // quiz is first answered wrong. The 3000 is itself a multiple of 3 and doesn't change
        // which quizzes are picked.
        const bool wrong_first = (quiz->get_choice(0) + quiz->get_choice(1) + 3000) % 3 == 0;
        bool struck = false;
        // A disabled row shows that the wrong answer has already been given, so from then on the
        // right one is the target.
        for (int i = 0; i < 3; ++i) struck = struck || !quiz->is_choice_enabled(i);
        int target = -1;
        for (int i = 0; i < 3; ++i) {
            const bool right = quiz->get_choice(i) == correct;
            if ((wrong_first && !struck) ? !right : right) {
                target = i;
                break;
            }
        }
        // Steps with BUTTON_0 until the target is highlighted, then confirms. From no highlight to
        // the second row that is BUTTON_0 twice and then BUTTON_1.
        return quiz->get_selected() == target ? BUTTON_1 : BUTTON_0;
    }

    InputType property_press(PropertyModalGame* property) {
        const int tile = current().position;
        const int price = TYCORA_BOARD[tile].price;
        if (property->get_owner_id() != -1) return tile % 2 ? BUTTON_0 : BUTTON_1;  // rent bar
        if (current().money < price) return BUTTON_1;  // the lone PASS bar
        // Buy while there is money to spare, and pass on some tiles anyway.
        const bool buy = current().money >= price + 150 && tile % 5 != 4;
        return property->get_selected() == (buy ? 0 : 1) ? BUTTON_1 : BUTTON_0;
    }

    InputType menu_press() {
        const char* rows[TycoraGame::MAX_MENU_ROWS];
        const int count = game.menu_rows(rows);
        std::string wanted;
        // The order of these cases matters: a rolled turn can only be ended, and bail comes before
        // looking at the board. A jailed player on an odd turn falls through and normally rolls.
        if (game.has_rolled)
            wanted = "End Turn";
        else if (current().in_jail && turns % 2 == 0)
            wanted = "Pay $50";
        else if (turns % 5 == 3 && !board_viewed)
            wanted = "View Board";
        else
            wanted = "Roll Dice";
        int row = 0;
        while (row < count && wanted != rows[row]) ++row;
        // Compares with the row found by its text, so the script doesn't depend on where the menu
        // puts an entry.
        if (game.selected_option != row) return BUTTON_0;
        // Set only when the row is confirmed. Without it the script would open the board again and
        // again in the same turn; the test clears it when the next turn starts.
        if (wanted == "View Board") board_viewed = true;
        return BUTTON_1;
    }

    Before snapshot(InputType press) const {
        Before b{};
        b.money[0] = game.players[0].money;
        b.money[1] = game.players[1].money;
        b.modal = modal_type(game);
        b.current = game.current_player;
        b.pending_chance = game.pending_chance;
        b.pending_community = game.pending_community;
        // The correct balance is what remains after paying, so the difference is the sum due: 1500
        // in hand and a correct balance of 1300 mean 200.
        if (auto* payment = dynamic_cast<PaymentModalGame*>(game.modal))
            b.payment_amount = game.players[game.current_player].money -
                               payment->get_correct_balance();
        const char* rows[TycoraGame::MAX_MENU_ROWS];
        game.menu_rows(rows);
        // With no row highlighted, selected_option is below 0 and can't be used as an index, so
        // confirmed stays empty.
        if (b.modal == NO_MODAL && press == BUTTON_1 && game.selected_option >= 0)
            b.confirmed = rows[game.selected_option];
        b.rolls = b.confirmed == "Roll Dice";
        return b;
    }

    // Money moves only by a payment screen, the Go money of a roll or a card, and the cards
    // that pay out or move money between the players.
    void check_money(const Before& b, int event) {
        // Uses the player from before the event, because ending a turn changes current_player.
        const int cur = b.current, oth = 1 - b.current;
        const int32_t d_cur = game.players[cur].money - b.money[cur];
        const int32_t d_oth = game.players[oth].money - b.money[oth];
        // Pairs of changes for the acting player and the other one. No change is allowed at first,
        // which covers highlighting, wrong answers and screens that move no money.
        std::set<std::pair<int32_t, int32_t>> allowed = {{0, 0}};
        if (b.modal == PAYMENT) {
            allowed.insert({-b.payment_amount, 0});
            // The first pair is a payment to the bank, the second is rent, which the other player
            // receives in full.
            allowed.insert({-b.payment_amount, b.payment_amount});
        } else if (b.rolls) {
            allowed.insert({200, 0});
        } else if (b.modal == CHANCE_CARD) {
            const ChanceCard& card = CHANCE_DECK[b.pending_chance];
            switch (card.action) {
                // Assigning replaces the set, so for this card leaving the money unchanged counts
                // as an error. ADVANCE_TO inserts instead, because Go may or may not be passed.
                // With a value of 50, PAY_EACH_PLAYER allows only -50 and +50.
                case ChanceAction::COLLECT: allowed = {{card.value, 0}}; break;
                case ChanceAction::PAY_EACH_PLAYER: allowed = {{-card.value, card.value}}; break;
                case ChanceAction::ADVANCE_TO: allowed.insert({200, 0}); break;
                default: break;
            }
        } else if (b.modal == COMMUNITY_CARD) {
            const CommunityCard& card = COMMUNITY_DECK[b.pending_community];
            switch (card.action) {
                case CommunityAction::COLLECT: allowed = {{card.value, 0}}; break;
                case CommunityAction::COLLECT_FROM_EACH:
                    allowed = {{card.value, -card.value}};
                    break;
                case CommunityAction::ADVANCE_TO: allowed.insert({200, 0}); break;
                default: break;
            }
        }
        EXPECT_TRUE(allowed.count({d_cur, d_oth}))
            << "event " << event << " after screen " << b.modal << " moved " << d_cur << " and "
            << d_oth;
        // Rent is counted in both tallies, so payments is never smaller than rents.
        if (b.modal == PAYMENT && d_cur != 0) ++payments;
        if (b.modal == PAYMENT && d_oth != 0) ++rents;
    }

    void check_state(int event) {
        const int type = modal_type(game);
        EXPECT_TRUE(type >= NO_MODAL && type <= PAYMENT) << "event " << event;
        EXPECT_TRUE(game.current_player == 0 || game.current_player == 1);
        // One set for both seats, so a tile held by both players is caught as well as one listed
        // twice by the same player.
        std::set<int> owned;
        for (int seat = 0; seat < 2; ++seat) {
            const Player& p = game.players[seat];
            EXPECT_TRUE(p.position >= 0 && p.position < 40) << "event " << event;
            EXPECT_TRUE(p.property_count >= 0 && p.property_count <= 28);
            for (int slot = 0; slot < PLAYER_PROPERTY_SLOTS; ++slot) {
                const int tile = p.properties[slot];
                // Owned tiles must fill the slots from the front without gaps, and each slot
                // behind them must hold -1.
                if (slot >= p.property_count) {
                    EXPECT_EQ(tile, -1);
                    continue;
                }
                EXPECT_TRUE(is_purchasable(TYCORA_BOARD[tile].type)) << "tile " << tile;
                EXPECT_TRUE(owned.insert(tile).second) << "tile " << tile << " owned twice";
            }
        }
        // With no screen open, nothing may still be waiting: a leftover pending value would mean
        // that a card or purchase was never finished.
        if (type == NO_MODAL) {
            EXPECT_EQ(game.pending_property, -1) << "event " << event;
            EXPECT_EQ(game.pending_chance, -1) << "event " << event;
            EXPECT_EQ(game.pending_community, -1) << "event " << event;
            EXPECT_FALSE(game.forced_bail_due) << "event " << event;
        }
        // Keeps the highest number of tiles owned at one time by both players together.
        bought = std::max<int>(bought, int(owned.size()));
    }

    // Goes up when a turn screen is closed, so it is 1 during the first player's first turn. The
    // script's choices depend on its remainders.
    int turns = 0;
    // Lets the script try the ignored button once per turn screen; the test resets it when that
    // screen closes.
    int turn_screen_poked = 0;
    bool board_viewed = false;
    int wrong_answers = 0;
    int payments = 0;
    int rents = 0;
    int bought = 0;
};

TEST_F(TycoraPlaythrough, SeveralHundredPressesKeepTheGameSound) {
    int chance_cards = 0, community_cards = 0, jailings = 0, dice_screens = 0, bails = 0,
        board_views = 0;
    bool late_screen_taken = false;
    for (int event = 0; event < SCRIPT_EVENTS; ++event) {
        const InputType type = next_press();
        const Before b = snapshot(type);
        // Read before the press, so that being sent to jail can be told from already sitting
        // there.
        const bool was_jailed = game.players[b.current].in_jail;
        const bool used = press(type);
        SCOPED_TRACE("event " + std::to_string(event));
        // BUTTON_0 on the turn screen is the one press that may go unused. Any other unused press
        // means the script is pushing a button the screen doesn't know.
        if (b.modal == NEXT_TURN && type == BUTTON_0)
            EXPECT_FALSE(used);
        else
            EXPECT_TRUE(used) << "screen " << b.modal << " button " << type;
        check_money(b, event);
        check_state(event);

        const int now = modal_type(game);
        // The turn begins when its screen is left, and the once-per-turn flags start over with it.
        if (b.modal == NEXT_TURN && now != NEXT_TURN) {
            ++turns;
            turn_screen_poked = 0;
            board_viewed = false;
        }
        if (b.confirmed == "Pay $50") ++bails;
        if (b.confirmed == "View Board") ++board_views;
        if (b.modal == CHANCE_CARD) ++chance_cards;
        if (b.modal == COMMUNITY_CARD) ++community_cards;
        if (!was_jailed && game.players[b.current].in_jail) ++jailings;
        // The message alone isn't enough, as it describes the latest state and not the event; only
        // a confirm that leaves it showing is counted as a wrong answer.
        if (auto* dice = dynamic_cast<DiceModalGame*>(game.modal))
            if (b.modal == DICE && dice->is_try_again_shown() && type == BUTTON_1) ++wrong_answers;
        if (auto* payment = dynamic_cast<PaymentModalGame*>(game.modal))
            if (b.modal == PAYMENT && payment->is_try_again_shown() && type == BUTTON_1)
                ++wrong_answers;

        game.draw();
        // Event 0 closes the first turn screen, so this picture shows the open board.
        if (event == 0) expect_golden(screen.renderer, "tycora_board_first_turn");
        // The counter goes up only when a dice screen has just opened, so the picture is taken
        // once, before any answer is highlighted.
        if (now == DICE && b.modal != DICE && ++dice_screens == 1)
            expect_golden(screen.renderer, "tycora_first_dice");
        // The exact event doesn't matter, but the board must be free of screens, hence the first
        // chance from 500 on.
        if (event >= 500 && now == NO_MODAL && !late_screen_taken) {
            late_screen_taken = true;
            expect_golden(screen.renderer, "tycora_board_late");
        }
        // Stops at the first failing event, since later ones would mostly repeat the same damage.
        if (HasFailure()) break;
    }
    // After an early stop the tallies below would fall short as well and bury the real failure.
    if (HasFailure()) return;
    // The script has to have played a real game for the checks above to mean anything.
    EXPECT_GE(turns, 20);
    EXPECT_GE(wrong_answers, 10);
    EXPECT_GE(payments, 10);
    EXPECT_GE(rents, 1);
    EXPECT_GE(bought, 4);
    EXPECT_GE(chance_cards, 1);
    EXPECT_GE(community_cards, 1);
    EXPECT_GE(jailings, 1);
    EXPECT_GE(bails, 1);
    EXPECT_GE(board_views, 1);
    EXPECT_TRUE(late_screen_taken);
    // Shows how far the tallies lie above their minimums, which helps when the script or the seed
    // is changed.
    printf("turns %d, wrong answers %d, payments %d, rents %d, tiles owned %d, chance %d, "
           "community %d, jailings %d, bails %d, board views %d\n", turns, wrong_answers,
           payments, rents, bought, chance_cards, community_cards, jailings, bails, board_views);
}

}  // namespace

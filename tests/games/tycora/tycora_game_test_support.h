#pragma once
// Driving a TycoraGame from tests: a device-sized screen, a fixed seed, dice chosen by seed,
// and players that answer each modal screen through its buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "games/tycora/board_modal_game.h"
#include "games/tycora/card_modal_games.h"
#include "games/tycora/dice_modal_game.h"
#include "games/tycora/payment_modal_game.h"
#include "games/tycora/property_modal_game.h"
#include "games/tycora/turn_modal_game.h"
#include "games/tycora/tycora_game.h"
#include "games/tycora/tycora_test_support.h"
#include "graphics/low_level_gui.h"
#include "host/input_manager.h"
#include "support/pixel_set.h"

enum ModalType { NO_MODAL = 0, DICE = 1, PROPERTY_SCREEN = 2, BOARD_STATUS = 3, CHANCE_CARD = 4,
                 COMMUNITY_CARD = 5, NEXT_TURN = 6, PAYMENT = 7 };

inline int modal_type(const TycoraGame& game) {
    return game.modal ? game.modal->get_type() : NO_MODAL;
}

inline InputEvent button(InputType type) {
    InputEvent event;
    event.type = type;
    event.valid = true;
    return event;
}

// Points the game's seed at a fixed value while alive.
class FixedSeed {
public:
    explicit FixedSeed(unsigned int seed) : saved(TycoraGame::seed_source) {
        fixed_seed = seed;
        TycoraGame::seed_source = [] { return fixed_seed; };
    }
    ~FixedSeed() { TycoraGame::seed_source = saved; }
    FixedSeed(const FixedSeed&) = delete;
    FixedSeed& operator=(const FixedSeed&) = delete;

private:
    static inline unsigned int fixed_seed = 0;
    TycoraGame::SeedSource saved;
};

// A seed after which the next two dice are die1 and die2.
inline unsigned int seed_for_dice(int die1, int die2) {
    static std::map<std::pair<int, int>, unsigned int> found;
    auto known = found.find({die1, die2});
    if (known != found.end()) return known->second;
    for (unsigned int seed = 1;; ++seed) {
        srand(seed);
        const int a = rand() % 6 + 1;
        const int b = rand() % 6 + 1;
        if (a == die1 && b == die2) {
            found[{die1, die2}] = seed;
            return seed;
        }
    }
}

// Moves `row` to the top of the chance deck (the next card drawn).
inline void put_chance_on_top(TycoraGame& game, int row) {
    for (int i = 0; i < CHANCE_DECK_SIZE; ++i)
        if (game.chance_order[i] == row)
            std::swap(game.chance_order[i], game.chance_order[game.chance_index]);
}

inline void put_community_on_top(TycoraGame& game, int row) {
    for (int i = 0; i < COMMUNITY_DECK_SIZE; ++i)
        if (game.community_order[i] == row)
            std::swap(game.community_order[i], game.community_order[game.community_index]);
}

// A game past its first "NEXT TURN" screen, on a 400 x 300 screen, with buttons that report
// whether the game used them.
class TycoraTable : public ::testing::Test {
protected:
    static constexpr unsigned int SEED = 20261222;

    TycoraTable()
        : gui(&screen.renderer, font_5x5_obj), game(400, 300, &screen.renderer, &gui, &input) {}

    void SetUp() override {
        FixedSeed seed(SEED);
        game.init();
        ASSERT_EQ(modal_type(game), NEXT_TURN);
        ASSERT_TRUE(press(BUTTON_1));
        ASSERT_EQ(modal_type(game), NO_MODAL);
    }

    bool press(InputType type) { return game.update(button(type)); }

    Player& current() { return game.players[game.current_player]; }
    Player& other() { return game.players[1 - game.current_player]; }

    // Highlights the menu row named `label` with BUTTON_0 and confirms it with BUTTON_1.
    void choose(const char* label) {
        ASSERT_EQ(modal_type(game), NO_MODAL);
        const char* rows[TycoraGame::MAX_MENU_ROWS];
        const int count = game.menu_rows(rows);
        int wanted = -1;
        for (int i = 0; i < count; ++i)
            if (std::string(rows[i]) == label) wanted = i;
        ASSERT_NE(wanted, -1) << "no menu row " << label;
        for (int guard = 0; game.selected_option != wanted && guard < 4; ++guard) press(BUTTON_0);
        ASSERT_EQ(game.selected_option, wanted);
        ASSERT_TRUE(press(BUTTON_1));
    }

    // Rolls die1 and die2 from the action menu.
    void roll(int die1, int die2) {
        srand(seed_for_dice(die1, die2));
        choose("Roll Dice");
    }

    // Picks the quiz row that holds `value` among the enabled rows.
    template <class Quiz>
    void pick(Quiz* quiz, int value) {
        for (int guard = 0; guard < 4; ++guard) {
            const int s = quiz->get_selected();
            if (s >= 0 && quiz->get_choice(s) == value) break;
            press(BUTTON_0);
        }
        ASSERT_EQ(quiz->get_choice(quiz->get_selected()), value);
        ASSERT_TRUE(press(BUTTON_1));
    }

    // Answers the open dice or payment quiz correctly, after one wrong answer when asked to.
    void answer(bool wrong_first = false) {
        if (auto* dice = dynamic_cast<DiceModalGame*>(game.modal)) {
            if (wrong_first) {
                for (int i = 0; i < 3; ++i)
                    if (dice->get_choice(i) != dice->get_correct_index()) {
                        pick(dice, dice->get_choice(i));
                        break;
                    }
                ASSERT_TRUE(dice->is_try_again_shown());
            }
            pick(dice, dice->get_correct_index());
            return;
        }
        auto* payment = dynamic_cast<PaymentModalGame*>(game.modal);
        ASSERT_NE(payment, nullptr) << "no quiz open, modal " << modal_type(game);
        if (wrong_first) {
            for (int i = 0; i < 3; ++i)
                if (payment->get_choice(i) != payment->get_correct_balance()) {
                    pick(payment, payment->get_choice(i));
                    break;
                }
            ASSERT_TRUE(payment->is_try_again_shown());
        }
        pick(payment, payment->get_correct_balance());
    }

    // On the property screen: BUY (true) or PASS (false) when a purchase is on offer.
    void decide(bool buy) {
        auto* property = dynamic_cast<PropertyModalGame*>(game.modal);
        ASSERT_NE(property, nullptr);
        const int wanted = buy ? 0 : 1;
        for (int guard = 0; property->get_selected() != wanted && guard < 3; ++guard)
            press(BUTTON_0);
        ASSERT_EQ(property->get_selected(), wanted);
        ASSERT_TRUE(press(BUTTON_1));
    }

    TestScreen screen;
    InputManager input;
    LowLevelGUI gui;
    TycoraGame game;
};

#pragma once
#include <cstdint>

#include "framework/game.h"
#include "games/tycora/quiz_choices.h"
#include "games/tycora/tycora_data.h"

// "PAYMENT DUE": asks the payer for the balance after paying. The right answer moves the money
// (payer to payee, or to the bank when there is no payee) and closes the screen.
class PaymentModalGame : public Game {
public:
    // Takes the right balance from the payer's money now and picks the candidates with rand().
    PaymentModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                     LowLevelGUI* gui, InputManager* input, Player* payer, Player* payee,
                     int amount, const char* reason);

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    int32_t get_type() const override { return 7; }

    bool is_dismissed() const { return dismissed; }

    int get_correct_balance() const { return correct_balance; }
    int get_choice(int i) const { return quiz.choices[i]; }
    bool is_choice_enabled(int i) const { return quiz.choice_enabled[i]; }
    int get_selected() const { return quiz.selected; }
    bool is_try_again_shown() const { return quiz.show_try_again; }

private:
    Player* payer;  // not owned
    Player* payee;  // not owned; null is the bank
    int32_t amount;
    int32_t correct_balance;
    QuizChoices quiz;  // candidate balances
    bool dismissed;
    const char* reason;  // not owned
};

/*
 * Makes the payer work out the new balance before a payment goes through. The constructor fixes
 * the right balance and two wrong ones from the payer's money at that moment. In update(),
 * BUTTON_0 walks through the candidates and BUTTON_1 confirms one; only a right answer transfers
 * the amount and sets dismissed. Payer and payee are written to directly, so both must stay valid
 * while the screen is in use.
 */
#include "games/tycora/payment_modal_game.h"

#include <cstdio>
#include <cstdlib>

#include "games/tycora/modal_button_helper.h"
#include "games/tycora/modal_frame.h"
#include "graphics/low_level_render.h"

namespace {

// 10, 20, 30 or 40: the distance of a wrong balance from the right one.
int wrong_step() {
    return (rand() % 4 + 1) * 10;
}

}  // namespace

PaymentModalGame::PaymentModalGame(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                                   LowLevelGUI* gui, InputManager* input, Player* payer,
                                   Player* payee, int amount, const char* reason)
    : Game(width, height, renderer, gui, input), payer(payer), payee(payee), amount(amount),
      correct_balance((payer ? payer->money : 0) - amount), dismissed(false), reason(reason) {
    // At least 10 above the right balance, while lower ends up at least 5 below it, so the three
    // candidates differ.
    const int32_t upper = correct_balance + wrong_step();
    int32_t lower = correct_balance - wrong_step();
    // Avoids a negative candidate when the right balance is above 10: for 15 and a step of 20, -5
    // becomes 10. At 10 or less the negative value stays.
    if (lower < 0 && correct_balance > 10) lower = correct_balance - 5;
    quiz.arrange(correct_balance, upper, lower, rand() % 3);
    quiz.reset();
}

void PaymentModalGame::init() {
    // Clearing this also lifts the guard in update(), so a right answer after a new init() moves
    // the money again.
    dismissed = false;
    quiz.reset();
    ModalButtonHelper::set_tycora_regions(input, width, height);
}

bool PaymentModalGame::update(const InputEvent& event) {
    if (event.type == BUTTON_0) {
        quiz.move_highlight();
        return true;
    }
    if (event.type != BUTTON_1) return false;
    // Once paid, a further confirmation must not move the money a second time.
    if (dismissed) return false;
    const QuizPick pick = quiz.confirm(correct_balance);
    if (pick == QuizPick::RIGHT) {
        // Takes the amount off the current money instead of storing correct_balance, so changes
        // made since the constructor ran are kept.
        if (payer) payer->money -= amount;
        if (payee) payee->money += amount;
        dismissed = true;
    }
    return pick != QuizPick::NONE;
}

void PaymentModalGame::draw() {
    if (!renderer) return;
    renderer->clear_buffer();
    const int w = width - 2 * (width / 8), h = height - 2 * (height / 8);
    const ModalBox box = {(width - w) / 2, (height - h) / 2, w, h};
    draw_double_frame(renderer, box, 35);
    draw_inverse_text(renderer, box.x + (box.w - 120) / 2, box.y + 10, "PAYMENT DUE", 2);

    char line[128];
    snprintf(line, sizeof line, "Paying: $%d from $%d", int(amount),
             int(payer ? payer->money : 0));
    renderer->draw_string_scaled(box.x + 20, box.y + 50, line, 2, 1);
    snprintf(line, sizeof line, "To: %s", payee ? (payee->name ? payee->name : "") : "The Bank");
    renderer->draw_string_scaled(box.x + 20, box.y + 75, line, 2, 1);
    snprintf(line, sizeof line, "Reason: %s", reason ? reason : "");
    renderer->draw_string_scaled(box.x + 20, box.y + 100, line, 1, 1);
    renderer->draw_line(box.x + 10, box.y + 130, box.x + box.w - 10, box.y + 130, true, 1);
    renderer->draw_string_scaled(box.x + 20, box.y + 145, "What is your new balance?", 1, 1);

    for (int i = 0; i < 3; ++i) {
        // Struck rows are skipped but keep their 25-pixel slot.
        if (!quiz.choice_enabled[i]) continue;
        const bool highlighted = i == quiz.selected;
        snprintf(line, sizeof line, "%s $%d", highlighted ? ">" : " ", int(quiz.choices[i]));
        draw_quiz_row(renderer, box.x + 15, 120, box.x + 20, box.y + 170 + 25 * i, line,
                      highlighted);
    }

    if (quiz.show_try_again) {
        renderer->set_text_color(true);
        // Below the box; on a 300-pixel screen it falls off the bottom edge.
        renderer->draw_string_scaled(box.x + 20, box.y + 255, "TRY AGAIN!", 2, 1);
    }
    ModalButtonHelper::draw_virtual_buttons(renderer, input);
}

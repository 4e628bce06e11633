/*
 * Checks the quiz that asks for the balance left after a payment. The constructor draws three
 * answers with rand(), the right one, one above it and one below, so tests that need a known
 * layout seed rand() just before building the modal. Events then go through update(): BUTTON_0
 * moves the highlight and BUTTON_1 confirms it. A wrong answer is disabled and allows another try,
 * while the right one moves the money and dismisses the modal. The money changes in the Player
 * objects passed by pointer, so they have to outlive the modal.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "games/tycora/payment_modal_game.h"
#include "games/tycora/tycora_test_support.h"
#include "host/input_manager.h"

namespace {

Player payer_with(int money) {
    Player player;
    init_player(&player, 0, "Tovan", "Top Hat");
    player.money = money;
    return player;
}

TEST(TycoraPaymentModal, CandidatesObeyTheRulesUnderManySeeds) {
    const int balances[][2] = {{1500, 200}, {30, 50}, {60, 50}, {65, 50}, {100, 100},
                               {20, 5},     {0, 0},   {-40, 15}, {1400, 1372}};
    for (const auto& case_ : balances) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            Player payer = payer_with(case_[0]);
            srand(seed);
            PaymentModalGame pay(400, 300, nullptr, nullptr, nullptr, &payer, nullptr, case_[1],
                                 "TAXES");
            SCOPED_TRACE(std::to_string(case_[0]) + " - " + std::to_string(case_[1]) + " seed " +
                         std::to_string(seed));
            const int c = case_[0] - case_[1];
            ASSERT_EQ(pay.get_correct_balance(), c);
            EXPECT_EQ(payer.money, case_[0]);  // nothing is paid before the answer
            const std::set<int> distinct = {pay.get_choice(0), pay.get_choice(1),
                                            pay.get_choice(2)};
            EXPECT_EQ(distinct.size(), 3u);
            int right = 0, above = 0, below = 0;
            for (int i = 0; i < 3; ++i) {
                const int d = pay.get_choice(i) - c;
                if (d == 0) {
                    ++right;
                } else if (d > 0) {
                    ++above;
                    EXPECT_TRUE(d % 10 == 0 && d <= 40) << d;
                } else {
                    ++below;
                    // A lower step that would take a balance above 10 below zero is replaced by c
                    // - 5. For 65 - 50 = 15, a step of 10 gives 5 and stays, while 20 would give
                    // -5 and becomes 10. Balances of 10 or less keep their step, so 60 - 50 = 10
                    // may offer -30.
                    const bool stepped = -d % 10 == 0 && -d <= 40 && (c + d >= 0 || c <= 10);
                    // The replacement is accepted only where the largest step could pass zero: 28
                    // qualifies because 28 - 40 < 0, but 1300 does not.
                    const bool five = d == -5 && c > 10 && c - 40 < 0;
                    EXPECT_TRUE(stepped || five) << d;
                }
            }
            EXPECT_EQ(right, 1);
            EXPECT_EQ(above, 1);
            EXPECT_EQ(below, 1);
        }
    }
}

// The seed whose second draw gives the lower step `step` (10, 20, 30 or 40), and the place of
// the right answer it leads to.
unsigned seed_with(int lower_step, int answer_position) {
    // Repeats the constructor's draws in order: one whose value does not matter here, then the
    // lower step, then the place. If the modal changes that order or draws more, the seeds found
    // no longer fit. The search leaves rand() part way through its sequence, so callers pass the
    // seed to srand() again. The loop ends only on a match.
    for (unsigned seed = 1;; ++seed) {
        srand(seed);
        rand();
        const int step = (rand() % 4 + 1) * 10;
        const int position = rand() % 3;
        if (step == lower_step && position == answer_position) return seed;
    }
}

TEST(TycoraPaymentModal, LowerAnswerNeverNegativeAboveTen) {
    Player payer = payer_with(75);
    // 75 - 50 = 25, and a lower step of 30 would give -5, so 25 - 5 = 20 is offered instead.
    srand(seed_with(30, 0));
    PaymentModalGame pay(400, 300, nullptr, nullptr, nullptr, &payer, nullptr, 50, "RENT");
    EXPECT_EQ(pay.get_correct_balance(), 25);
    EXPECT_EQ(pay.get_choice(0), 25);  // right answer first, then the upper, then the lower
    EXPECT_EQ(pay.get_choice(2), 20);
}

TEST(TycoraPaymentModal, ChoicesInDisplayOrder) {
    for (int position = 0; position < 3; ++position) {
        Player payer = payer_with(1500);
        srand(seed_with(20, position));
        PaymentModalGame pay(400, 300, nullptr, nullptr, nullptr, &payer, nullptr, 200, "TAXES");
        EXPECT_EQ(pay.get_choice(position), 1300);
        // The wrong answers fill the places the right one leaves free, upper before lower. With
        // the right answer at 2 the lower one lands at 1, otherwise at 2.
        const int lower_at = position == 2 ? 1 : 2;
        EXPECT_EQ(pay.get_choice(lower_at), 1280);
    }
}

// One event and the state expected after it; selected is -1 while no row is highlighted.
struct Step {
    InputType type;
    bool result;
    int selected;
    bool try_again;
    bool dismissed;
    bool enabled[3];
};

TEST(TycoraPaymentModal, InputTableAndMoneyMovesOnce) {
    Player payer = payer_with(1500);
    Player owner = payer_with(200);
    // Puts the right answer, 1500 - 140 = 1360, in the last row, so the table can use up both
    // wrong rows before paying.
    srand(seed_with(10, 2));
    InputManager input;
    PaymentModalGame pay(400, 300, nullptr, nullptr, &input, &payer, &owner, 140, "RENT");
    pay.init();
    // The highlight skips disabled rows and wraps around: with only row 2 left, BUTTON_0 stays
    // there and still returns true. The first BUTTON_0 after a wrong answer also clears the
    // try-again flag.
    const Step steps[] = {
        {BUTTON_1, false, -1, false, false, {true, true, true}},
        {TOUCH_DOWN, false, -1, false, false, {true, true, true}},
        {FRAME_TICK, false, -1, false, false, {true, true, true}},
        {BUTTON_0, true, 0, false, false, {true, true, true}},
        {BUTTON_0, true, 1, false, false, {true, true, true}},
        {BUTTON_1, true, -1, true, false, {true, false, true}},   // wrong
        {BUTTON_1, false, -1, true, false, {true, false, true}},  // nothing highlighted
        {BUTTON_0, true, 0, false, false, {true, false, true}},
        {BUTTON_1, true, -1, true, false, {false, false, true}},  // wrong
        {BUTTON_0, true, 2, false, false, {false, false, true}},
        {BUTTON_0, true, 2, false, false, {false, false, true}},
        {BUTTON_1, true, 2, false, true, {false, false, true}},   // right: paid
        {BUTTON_1, false, 2, false, true, {false, false, true}},  // never paid twice
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(pay.update(event_of(step.type)), step.result);
        EXPECT_EQ(pay.get_selected(), step.selected);
        EXPECT_EQ(pay.is_try_again_shown(), step.try_again);
        EXPECT_EQ(pay.is_dismissed(), step.dismissed);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pay.is_choice_enabled(i), step.enabled[i]) << i;
        // Both balances are compared after every step, so money that moves before the right
        // answer, or again on the confirm after dismissal, fails here.
        const bool paid = step.dismissed;
        EXPECT_EQ(payer.money, paid ? 1360 : 1500);
        EXPECT_EQ(owner.money, paid ? 340 : 200);
    }
    // Has to match PAYMENT in the ModalType enum of the game tests.
    EXPECT_EQ(pay.get_type(), 7);
}

TEST(TycoraPaymentModal, BankReceivesNothingAndBalancesMayGoNegative) {
    Player payer = payer_with(30);
    srand(seed_with(10, 0));
    PaymentModalGame pay(400, 300, nullptr, nullptr, nullptr, &payer, nullptr, 50, "JAIL BAIL");
    // 30 - 50 = -20 is not above 10, so the lower step of 10 applies unchanged and gives -30.
    EXPECT_EQ(pay.get_choice(0), -20);
    EXPECT_EQ(pay.get_choice(2), -30);  // 30 or less in hand: the lower answer stays negative
    pay.update(event_of(BUTTON_0));
    EXPECT_TRUE(pay.update(event_of(BUTTON_1)));
    EXPECT_TRUE(pay.is_dismissed());
    EXPECT_EQ(payer.money, -20);
}

TEST(TycoraPaymentModal, InitKeepsTheChoices) {
    Player payer = payer_with(500);
    srand(9);
    PaymentModalGame pay(400, 300, nullptr, nullptr, nullptr, &payer, nullptr, 120, "TAXES");
    const int before[3] = {pay.get_choice(0), pay.get_choice(1), pay.get_choice(2)};
    pay.update(event_of(BUTTON_0));
    pay.update(event_of(BUTTON_1));
    // Clears the highlight, the try-again flag and the disabled rows, but must not draw new
    // answers, which would replace the ones already on offer.
    pay.init();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pay.get_choice(i), before[i]);
        EXPECT_TRUE(pay.is_choice_enabled(i));
    }
    EXPECT_EQ(pay.get_selected(), -1);
    EXPECT_FALSE(pay.is_try_again_shown());
    EXPECT_EQ(payer.money, 500);
}

// Builds the expected screen for the modal's present state. The box is centred: (400 - 300) / 2 =
// 50 and (300 - 226) / 2 = 37. Answers are read from the modal because seed_with() leaves the
// upper step open.
void draw_reference(ReferenceScreen& ref, const PaymentModalGame& pay, const char* paying,
                    const char* to, const char* reason) {
    ref.r().draw_filled_rectangle(50, 37, 300, 226, false, 0);
    ref.frame(50, 37, 300, 226, 2);
    ref.frame(53, 40, 294, 220, 1);
    ref.fill(54, 41, 292, 35, true);
    ref.text(140, 47, "PAYMENT DUE", 2, false);
    ref.text(70, 87, paying, 2);
    ref.text(70, 112, to, 2);
    ref.text(70, 137, reason, 1);
    ref.r().draw_line(60, 167, 340, 167, true, 1);
    ref.text(70, 182, "What is your new balance?", 1);
    const int rows[3] = {207, 232, 257};
    for (int i = 0; i < 3; ++i) {
        // A disabled row leaves a gap; the rows under it do not move up.
        if (!pay.is_choice_enabled(i)) continue;
        const bool on = pay.get_selected() == i;
        char line[32];
        snprintf(line, sizeof line, "%s $%d", on ? ">" : " ", pay.get_choice(i));
        if (on) ref.fill(65, rows[i] - 2, 120, 22, true);
        ref.text(70, rows[i], line, 2, !on);
    }
    // Row 292 is below the box; only the top of the glyphs reaches the screen.
    if (pay.is_try_again_shown()) ref.text(70, 292, "TRY AGAIN!", 2);
}

TEST(TycoraPaymentModal, DrawnScreen) {
    Player payer = payer_with(1500);
    Player owner = payer_with(0);
    owner.name = "Ravelo";
    srand(seed_with(30, 1));
    TestScreen screen;
    InputManager input;
    PaymentModalGame pay(400, 300, &screen.renderer, nullptr, &input, &payer, &owner, 200,
                         "RENT");
    pay.init();
    // With the right answer in the middle, the passes show no highlight, row 0 highlighted, row 0
    // rejected, and row 1 highlighted.
    for (InputType press : {NONE, BUTTON_0, BUTTON_1, BUTTON_0}) {
        SCOPED_TRACE(press);
        if (press != NONE) pay.update(event_of(press));
        // Each pass draws over the previous picture but is compared with a fresh reference, so
        // draw() has to remove what was there. That includes the TRY AGAIN line below the box,
        // which the fourth pass no longer shows.
        pay.draw();
        ReferenceScreen ref;
        draw_reference(ref, pay, "Paying: $200 from $1500", "To: Ravelo", "Reason: RENT");
        EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
        EXPECT_TRUE(screen.renderer.get_current_text_color());
    }
    // The "TRY AGAIN!" line shows only its top rows at the bottom edge.
    pay.update(event_of(BUTTON_1));  // the right answer is second: this pick is right
    EXPECT_TRUE(pay.is_dismissed());

    Player poor = payer_with(30);
    // The right answer, -20, comes first and the upper one second, so two presses of BUTTON_0
    // reach a wrong row.
    srand(seed_with(10, 0));
    PaymentModalGame bail(400, 300, &screen.renderer, nullptr, &input, &poor, nullptr, 50,
                          "JAIL BAIL");
    bail.update(event_of(BUTTON_0));
    bail.update(event_of(BUTTON_0));
    bail.update(event_of(BUTTON_1));  // the upper answer: wrong
    ASSERT_TRUE(bail.is_try_again_shown());
    bail.draw();
    ReferenceScreen ref;
    draw_reference(ref, bail, "Paying: $50 from $30", "To: The Bank", "Reason: JAIL BAIL");
    EXPECT_PIXELS(lit_pixels(screen.renderer), ref.lit());
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 70, 292, 200, 299).empty());
}

TEST(TycoraPaymentModal, OverLongTextsAreCut) {
    // Texts longer than the line buffer are cut, never overrun (run under AddressSanitizer).
    const std::string long_name(500, 'N');
    const std::string long_reason(700, 'r');
    Player payer = payer_with(100);
    Player payee = payer_with(100);
    payee.name = long_name.c_str();
    TestScreen screen;
    PaymentModalGame pay(400, 300, &screen.renderer, nullptr, nullptr, &payer, &payee, 10,
                         long_reason.c_str());
    pay.draw();
    // "To: " and 123 of the name fill the buffer's 127 characters; all beyond the screen.
    EXPECT_FALSE(lit_pixels_in(screen.renderer, 70, 112, 399, 127).empty());
    // Payer, payee and reason are all null. No expectation follows: drawing, selecting and
    // confirming only have to run to the end.
    PaymentModalGame nameless(400, 300, &screen.renderer, nullptr, nullptr, nullptr, nullptr, 10,
                              nullptr);
    nameless.draw();
    nameless.update(event_of(BUTTON_0));
    nameless.update(event_of(BUTTON_1));
}

}  // namespace

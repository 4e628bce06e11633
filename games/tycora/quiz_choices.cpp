/*
 * Keeps the state of a three-row quiz and draws its rows. Callers arrange() the answers and
 * reset() the marks, then pass button presses on to move_highlight() and confirm(). Since
 * confirm() compares values, not rows, the three choices must differ.
 */
#include "games/tycora/quiz_choices.h"

#include "graphics/low_level_render.h"

void QuizChoices::reset() {
    for (bool& enabled : choice_enabled) enabled = true;
    selected = -1;
    show_try_again = false;
}

void QuizChoices::arrange(int32_t correct, int32_t first_wrong, int32_t second_wrong,
                          int position) {
    const int32_t in_order[3][3] = {{correct, first_wrong, second_wrong},
                                    {first_wrong, correct, second_wrong},
                                    {first_wrong, second_wrong, correct}};
    // A position outside 0 to 2 falls back to the first row.
    const int row = position >= 0 && position < 3 ? position : 0;
    for (int i = 0; i < 3; ++i) choices[i] = in_order[row][i];
}

void QuizChoices::move_highlight() {
    // At most one round: it stops where it started should every row be struck (the right
    // answer, never struck, prevents that).
    for (int step = 0; step < 3; ++step) {
        // From -1 this starts at 0; with row 0 struck, the loop goes on to 1. From 2 it wraps to
        // 0.
        selected = (selected + 1) % 3;
        if (choice_enabled[selected]) break;
    }
    show_try_again = false;
}

QuizPick QuizChoices::confirm(int32_t correct) {
    if (selected < 0 || selected > 2 || !choice_enabled[selected]) return QuizPick::NONE;
    if (choices[selected] == correct) return QuizPick::RIGHT;
    choice_enabled[selected] = false;
    show_try_again = true;
    // Confirming again before the highlight is moved therefore returns NONE.
    selected = -1;
    return QuizPick::WRONG;
}

void draw_quiz_row(LowLevelRenderer* renderer, int bar_x, int bar_w, int text_x, int row_y,
                   const char* text, bool highlighted) {
    if (highlighted) {
        renderer->draw_filled_rectangle(bar_x, row_y - 2, bar_w, 22, true, 1);
        renderer->set_text_color(false);
    }
    renderer->draw_string_scaled(text_x, row_y, text, 2, 1);
    renderer->set_text_color(true);
}

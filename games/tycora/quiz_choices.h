#pragma once
#include <cstdint>

class LowLevelRenderer;

enum class QuizPick { NONE, RIGHT, WRONG };

// Three candidate answers shown as a list, exactly one of them right. A wrong pick is struck
// from the list; the right one is never disabled, so the highlight always finds a row.
struct QuizChoices {
    int32_t choices[3] = {0, 0, 0};
    bool choice_enabled[3] = {true, true, true};
    int32_t selected = -1;
    bool show_try_again = false;

    // Everything enabled, nothing highlighted, no "TRY AGAIN!"; the choices stay.
    void reset();
    // Puts `correct` first, second or third (position 0, 1, 2); the wrong ones keep their order.
    void arrange(int32_t correct, int32_t first_wrong, int32_t second_wrong, int position);
    // Highlights the next enabled row (from none, the first) and hides "TRY AGAIN!".
    void move_highlight();
    // Confirms the highlighted row against the right answer. A wrong one is disabled, shows
    // "TRY AGAIN!" and clears the highlight; NONE when nothing usable is highlighted.
    QuizPick confirm(int32_t correct);
};

// One list row: on the highlighted row a bar (bar_x, row_y - 2, bar_w, 22) and inverse text.
// The text is drawn at (text_x, row_y), scale 2; text colour is true afterwards.
void draw_quiz_row(LowLevelRenderer* renderer, int bar_x, int bar_w, int text_x, int row_y,
                   const char* text, bool highlighted);

/*
 * Runs the menu from two numbers: the highlighted entry and the entry in the top row. Drawing and
 * touch handling both derive the rows from the same layout constants, so what is drawn and what
 * reacts stay aligned. Touches and buttons either shift those two numbers or end in start_game,
 * which fills current_game; from then on is_game_selected() is true until reset() deletes the
 * game. The registered list survives a reset.
 */
#include "framework/game_launcher.h"

#include <algorithm>
#include <cstdio>

#include "graphics/low_level_gui.h"
#include "graphics/low_level_render.h"
#include "host/input_manager.h"

namespace {

constexpr int ROW_TOP = 60;
constexpr int ROW_PITCH = 40;
constexpr int VISIBLE_ROWS = 5;
// Touches this far right on the top or bottom row turn the page while its mark shows.
constexpr int PAGE_TOUCH_X = 350;
// The marks: triangles of 8 rows, 1 to 15 pixels wide, centred in a box at the right end of
// the top and bottom rows' buttons. The box is cleared first so that a long name's button
// cannot hide them. Rows are drawn one by one: the triangle fill leaves out a flat top row.
constexpr int MARK_BOX_X = 360, MARK_BOX_WIDTH = 20, MARK_BOX_HEIGHT = 19;
// Half widths run from 0 to 7, so the widest row covers x 362 to 376, inside the box's 360 to 379.
constexpr int MARK_X = 369, MARK_ROWS = 8;
constexpr int UP_MARK_BOX_Y = 72, DOWN_MARK_BOX_Y = UP_MARK_BOX_Y + ROW_PITCH * (VISIBLE_ROWS - 1);

void draw_page_mark(LowLevelRenderer* renderer, int box_y, bool up) {
    renderer->draw_filled_rectangle(MARK_BOX_X, box_y, MARK_BOX_WIDTH, MARK_BOX_HEIGHT, false, 1);
    // The integer half of the 11 spare rows is 5, so a box at 72 has its triangle on rows 77 to
    // 84.
    const int top = box_y + (MARK_BOX_HEIGHT - MARK_ROWS) / 2;
    for (int row = 0; row < MARK_ROWS; ++row) {
        const int half_width = up ? row : MARK_ROWS - 1 - row;
        renderer->draw_filled_rectangle(MARK_X - half_width, top + row, 2 * half_width + 1, 1,
                                        true, 1);
    }
}

}  // namespace

GameLauncher::GameLauncher(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                           LowLevelGUI* gui, InputManager* input)
    : width(width), height(height), renderer(renderer), gui(gui), input(input) {}

GameLauncher::~GameLauncher() {
    delete current_game;
}

// Registration order is menu order. The factory is moved into the entry, while both texts stay as
// bare pointers.
void GameLauncher::register_game(const char* name, const char* description, GameFactory factory) {
    games.push_back(GameEntry{name, description, std::move(factory)});
    printf("Registered game: %s - %s\n", name, description);
}

void GameLauncher::draw() {
    LowLevelWindow* frame = gui->draw_new_window(10, 10, width - 20, height - 20, "Game Launcher");
    renderer->set_font(&font_5x5_obj);
    renderer->draw_string_scaled(30, 40, "Select a Game:", 2, 1);
    const int shown_end = std::min(int(games.size()), first_visible + VISIBLE_ROWS);
    for (int i = first_visible; i < shown_end; ++i) {
        const int row_y = ROW_TOP + ROW_PITCH * (i - first_visible);
        const GameEntry& entry = games[size_t(i)];
        // The button is drawn into the window, which is why frame is deleted only at the end. The
        // font is set again after it, so the description does not depend on what the button left
        // selected.
        gui->draw_button(frame, 20, row_y, entry.name, i == selected_index, true);
        renderer->set_font(&font_5x5_obj);
        renderer->set_text_color(true);
        renderer->draw_string_scaled(50, row_y + 36, entry.description, 1, 1);
    }
    // Marks come after the rows because each one clears its box on top of a button already drawn.
    if (hidden_above()) draw_page_mark(renderer, UP_MARK_BOX_Y, true);
    if (hidden_below()) draw_page_mark(renderer, DOWN_MARK_BOX_Y, false);
    renderer->set_font(&font_5x5_obj);
    const char* hint = input->has_buttons() ? "Touch game or use KEY0/KEY1" : "Touch game to play";
    renderer->draw_string_scaled(30, height - 35, hint, 2, 1);
    delete frame;
}

// Overwrites current_game without deleting it, so it must run only while no game is held. A
// missing factory or a null result leaves the menu showing and returns false; init() is called
// only on a real game.
bool GameLauncher::start_game(const GameEntry& entry) {
    printf("Selected game: %s\n", entry.name);
    current_game = entry.factory ? entry.factory(width, height, renderer, gui, input) : nullptr;
    if (!current_game) return false;
    current_game->init();
    return true;
}

bool GameLauncher::hidden_above() const {
    return first_visible > 0;
}

bool GameLauncher::hidden_below() const {
    return first_visible + VISIBLE_ROWS < int(games.size());
}

void GameLauncher::turn_page(int first) {
    // Clamping keeps the last page full. With 7 games, turning down from 0 asks for 5 but gets 2,
    // showing entries 2 to 6; turning up from 2 asks for -3 and gets 0. The inner max covers lists
    // shorter than a page.
    first_visible = std::clamp(first, 0, std::max(0, int(games.size()) - VISIBLE_ROWS));
    selected_index = first_visible;
    printf("Menu selection: %d (%s)\n", selected_index, games[size_t(selected_index)].name);
}

bool GameLauncher::update(const InputEvent& event) {
    const int count = int(games.size());
    switch (event.type) {
    case TOUCH_DOWN: {
        printf("Touch at (%d,%d) in launcher\n", event.x, event.y);
        const int rows = std::min(count - first_visible, VISIBLE_ROWS);
        for (int row = 0; row < rows; ++row) {
            // Each band starts 5 pixels above its button and bands touch without gaps: row 0 takes
            // y 55 to 94, row 1 takes 95 to 134. Apart from the page marks, x is not looked at.
            const int band_top = ROW_TOP - 5 + ROW_PITCH * row;
            if (event.y < band_top || event.y >= band_top + ROW_PITCH) continue;
            // Tested before starting a game, since the mark lies on the row's own button. With
            // nothing hidden in that direction, the same spot starts the row's game.
            if (event.x >= PAGE_TOUCH_X && row == 0 && hidden_above()) {
                turn_page(first_visible - VISIBLE_ROWS);
                return true;
            }
            if (event.x >= PAGE_TOUCH_X && row == VISIBLE_ROWS - 1 && hidden_below()) {
                turn_page(first_visible + VISIBLE_ROWS);
                return true;
            }
            return start_game(games[size_t(first_visible + row)]);
        }
        return false;
    }
    case BUTTON_0:
        // An empty list must leave here, or the modulo below would divide by zero.
        if (count == 0) return false;
        selected_index = (selected_index + 1) % count;
        // The page follows the highlight: by one row downwards, back to the top on the wrap.
        if (selected_index < first_visible) first_visible = selected_index;
        // With 7 games, moving from entry 4 to 5 makes first_visible 1, so the highlight sits on
        // the bottom row.
        if (selected_index >= first_visible + VISIBLE_ROWS)
            first_visible = selected_index - VISIBLE_ROWS + 1;
        printf("Menu selection: %d (%s)\n", selected_index, games[size_t(selected_index)].name);
        return true;
    case BUTTON_1:
        if (selected_index < 0 || selected_index >= count) return false;
        return start_game(games[selected_index]);
    default:
        return false;
    }
}

void GameLauncher::reset() {
    delete current_game;
    current_game = nullptr;
    selected_index = 0;
    first_visible = 0;
    printf("Launcher reset - returning to menu\n");
}

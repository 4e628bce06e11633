#include "framework/game_launcher.h"

#include <cstdio>

#include "graphics/low_level_gui.h"
#include "graphics/low_level_render.h"
#include "host/input_manager.h"

namespace {

constexpr int ROW_TOP = 60;
constexpr int ROW_PITCH = 40;

}  // namespace

GameLauncher::GameLauncher(uint16_t width, uint16_t height, LowLevelRenderer* renderer,
                           LowLevelGUI* gui, InputManager* input)
    : width(width), height(height), renderer(renderer), gui(gui), input(input) {}

GameLauncher::~GameLauncher() {
    delete current_game;
}

void GameLauncher::register_game(const char* name, const char* description, GameFactory factory) {
    games.push_back(GameEntry{name, description, std::move(factory)});
    printf("Registered game: %s - %s\n", name, description);
}

void GameLauncher::draw() {
    LowLevelWindow* frame = gui->draw_new_window(10, 10, width - 20, height - 20, "Game Launcher");
    renderer->set_font(&font_5x5_obj);
    renderer->draw_string_scaled(30, 40, "Select a Game:", 2, 1);
    for (size_t i = 0; i < games.size(); ++i) {
        const int row_y = ROW_TOP + ROW_PITCH * int(i);
        gui->draw_button(frame, 20, row_y, games[i].name, int(i) == selected_index, true);
        renderer->set_font(&font_5x5_obj);
        renderer->set_text_color(true);
        renderer->draw_string_scaled(50, row_y + 36, games[i].description, 1, 1);
    }
    renderer->set_font(&font_5x5_obj);
    const char* hint = input->has_buttons() ? "Touch game or use KEY0/KEY1" : "Touch game to play";
    renderer->draw_string_scaled(30, height - 35, hint, 2, 1);
    delete frame;
}

bool GameLauncher::start_game(const GameEntry& entry) {
    printf("Selected game: %s\n", entry.name);
    current_game = entry.factory ? entry.factory(width, height, renderer, gui, input) : nullptr;
    if (!current_game) return false;
    current_game->init();
    return true;
}

bool GameLauncher::update(const InputEvent& event) {
    const int count = int(games.size());
    switch (event.type) {
    case TOUCH_DOWN:
        printf("Touch at (%d,%d) in launcher\n", event.x, event.y);
        for (int i = 0; i < count; ++i) {
            const int band_top = ROW_TOP - 5 + ROW_PITCH * i;
            if (event.y >= band_top && event.y < band_top + ROW_PITCH) return start_game(games[i]);
        }
        return false;
    case BUTTON_0:
        if (count == 0) return false;
        selected_index = (selected_index + 1) % count;
        printf("Menu selection: %d (%s)\n", selected_index, games[selected_index].name);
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
    printf("Launcher reset - returning to menu\n");
}

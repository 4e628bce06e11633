#pragma once
#include <cstdint>
#include <vector>

#include "framework/game.h"
#include "host/input_event.h"

class LowLevelRenderer;
class LowLevelGUI;
class InputManager;

// One menu row. The texts are not copied: they must outlive the launcher.
struct GameEntry {
    const char* name;
    const char* description;
    GameFactory factory;
};

// The home screen: lists the registered games, starts the chosen one and owns it while it runs.
class GameLauncher {
public:
    GameLauncher(uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
                 InputManager* input);
    ~GameLauncher();

    void register_game(const char* name, const char* description, GameFactory factory);
    void draw();
    // Handles one event while the menu shows; true when it started a game or moved the highlight.
    bool update(const InputEvent& event);
    Game* get_selected_game() const { return current_game; }
    bool is_game_selected() const { return current_game != nullptr; }
    // Deletes the running game (if any) and returns to the menu with the first row highlighted.
    void reset();

    const std::vector<GameEntry>& entries() const { return games; }
    int32_t get_selected_index() const { return selected_index; }

    GameLauncher(const GameLauncher&) = delete;
    GameLauncher& operator=(const GameLauncher&) = delete;

private:
    bool start_game(const GameEntry& entry);

    uint16_t width;
    uint16_t height;
    LowLevelRenderer* renderer;
    LowLevelGUI* gui;
    InputManager* input;
    std::vector<GameEntry> games;
    int32_t selected_index = 0;
    Game* current_game = nullptr;
};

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
// Five rows fit above the hint line; a longer list is shown five entries at a time, the page
// following the highlight, with marks at the right of the top and bottom rows that turn it.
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
    // The entry shown in the top row.
    int32_t get_first_visible() const { return first_visible; }

    GameLauncher(const GameLauncher&) = delete;
    GameLauncher& operator=(const GameLauncher&) = delete;

private:
    bool start_game(const GameEntry& entry);
    bool hidden_above() const;
    bool hidden_below() const;
    // Shows the page starting at `first` (kept full) with the highlight on its top row.
    void turn_page(int first);

    uint16_t width;
    uint16_t height;
    LowLevelRenderer* renderer;
    LowLevelGUI* gui;
    InputManager* input;
    std::vector<GameEntry> games;
    int32_t selected_index = 0;
    int32_t first_visible = 0;
    Game* current_game = nullptr;
};

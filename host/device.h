#pragma once
#include <cstdint>

#include "framework/game_launcher.h"
#include "graphics/low_level_gui.h"
#include "graphics/low_level_render.h"
#include "host/input_manager.h"
#include "lua/lua_game_loader_emulator.h"

// The emulated device without its window: framebuffer, renderer, widget toolkit, input manager
// and launcher, created in that order and released in reverse.
struct Device {
    static constexpr int WIDTH = 400;
    static constexpr int HEIGHT = 300;
    static constexpr int FRAMEBUFFER_BYTES = WIDTH * HEIGHT / 8;

    Device();

    uint8_t framebuffer[FRAMEBUFFER_BYTES] = {};
    LowLevelRenderer renderer;
    LowLevelGUI gui;
    InputManager input;
    GameLauncher launcher;
};

// Registers the script games found on disk, then the built-in games, in menu order.
void register_all_games(GameLauncher& launcher);
void register_all_games(const GameRegistrar& registrar);

// Every random source a game can see (math.random in scripts, the board game's dice) starts
// from `seed` in the games started from now on, so that a run can be replayed exactly.
void fix_game_seeds(uint32_t seed);
// Back to the device's own seeding: the clock for the board game, Lua's own for scripts.
void clear_game_seeds();
// The built-in games only: "Tic-Tac-Toe", "Tycora", "Demo Game".
void register_builtin_games(GameLauncher& launcher);
void register_builtin_games(const GameRegistrar& registrar);

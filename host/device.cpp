/*
 * Assembles the emulated device, registers its games as factories, and switches their random
 * seeding between a fixed seed and the default sources. The GameLauncher overloads only wrap the
 * launcher in a registrar, so both forms register the same games in the same order.
 */
#include "host/device.h"

#include "games/demo_game.h"
#include "games/tictactoe_game.h"
#include "games/tycora/tycora_game.h"
#include "lua/lua_game_loader_emulator.h"
#include "lua/script_seed.h"

// The launcher receives the addresses of the renderer, gui and input, so it has to stay declared
// after them.
Device::Device()
    : renderer(framebuffer, WIDTH, HEIGHT),
      gui(&renderer, font_5x5_obj),
      launcher(WIDTH, HEIGHT, &renderer, &gui, &input) {}

namespace {

uint32_t fixed_seed = 0;
unsigned int seed_of_games() { return fixed_seed; }

template <class G>
GameFactory factory_of() {
    return [](uint16_t width, uint16_t height, LowLevelRenderer* renderer, LowLevelGUI* gui,
              InputManager* input) -> Game* { return new G(width, height, renderer, gui, input); };
}

}  // namespace

void register_builtin_games(const GameRegistrar& registrar) {
    registrar("Tic-Tac-Toe", "Classic 2-player game", factory_of<TicTacToeGame>());
    registrar("Tycora", "Classic property trading game", factory_of<TycoraGame>());
    registrar("Demo Game", "Simple test game", factory_of<DemoGame>());
}

void register_builtin_games(GameLauncher& launcher) {
    register_builtin_games(registrar_of(launcher));
}

void register_all_games(const GameRegistrar& registrar) {
    LuaGameLoader::register_all_games(registrar);
    register_builtin_games(registrar);
}

void register_all_games(GameLauncher& launcher) {
    register_all_games(registrar_of(launcher));
}

void fix_game_seeds(uint32_t seed) {
    fixed_seed = seed;
    TycoraGame::seed_source = &seed_of_games;
    set_script_random_seed(seed);
}

// fixed_seed keeps its old value, which no longer matters once seed_source stops pointing at
// seed_of_games.
void clear_game_seeds() {
    TycoraGame::seed_source = &TycoraGame::clock_seed;
    clear_script_random_seed();
}

// One device frame (clear and full redraw) of the board game against one of the launcher menu.
#include <benchmark/benchmark.h>

#include "games/tycora/board_modal_game.h"
#include "games/tycora/card_modal_games.h"
#include "games/tycora/dice_modal_game.h"
#include "games/tycora/property_modal_game.h"
#include "games/tycora/tycora_game.h"
#include "host/device.h"

namespace {

unsigned int fixed_seed() { return 1u; }

// A game in mid-play: both players own tiles, so the ring shows owners and tokens.
struct PlayedGame {
    PlayedGame()
        : game(Device::WIDTH, Device::HEIGHT, &device.renderer, &device.gui, &device.input) {
        const TycoraGame::SeedSource saved = TycoraGame::seed_source;
        // seed_source is shared by all games, so it is replaced only around init() and then
        // restored.
        TycoraGame::seed_source = fixed_seed;
        game.init();
        TycoraGame::seed_source = saved;
        InputEvent enter;
        enter.type = BUTTON_1;
        enter.valid = true;
        game.update(enter);  // past the turn screen
        const int first[] = {1, 3, 5, 11, 12, 16, 18, 19};
        const int second[] = {21, 23, 24, 25, 28, 37, 39};
        // Appends directly to the player's list, without going through play. The two lists share
        // no tile, so no tile has two owners.
        for (int tile : first) game.players[0].properties[game.players[0].property_count++] = tile;
        for (int tile : second) game.players[1].properties[game.players[1].property_count++] = tile;
        game.players[0].position = 12;  // a tile with a picture
        game.players[1].position = 12;
    }

    void frame() {
        device.renderer.clear_buffer();
        game.draw();
        benchmark::DoNotOptimize(device.framebuffer[0]);
    }

    // Declared before game, which is constructed with pointers into it and must be destroyed
    // first.
    Device device;
    TycoraGame game;
};

void BM_TycoraBoardScreenFrame(benchmark::State& state) {
    PlayedGame played;
    for (auto _ : state) played.frame();
}
BENCHMARK(BM_TycoraBoardScreenFrame);

// The modal screens that draw the most: the whole ring behind them, and a picture.
void BM_TycoraPropertyModalFrame(benchmark::State& state) {
    PlayedGame played;
    TycoraGame& g = played.game;
    g.modal = new PropertyModalGame(400, 300, &played.device.renderer, &played.device.gui,
                                    &played.device.input, &TYCORA_BOARD[12], true,
                                    g.players[0].name, 0, true, g.players, 2, 1);
    // Called once before the loop, so that only drawing is timed.
    g.modal->init();
    for (auto _ : state) played.frame();
}
BENCHMARK(BM_TycoraPropertyModalFrame);

void BM_TycoraChanceModalFrame(benchmark::State& state) {
    PlayedGame played;
    TycoraGame& g = played.game;
    g.modal = new ChanceModalGame(400, 300, &played.device.renderer, &played.device.gui,
                                  &played.device.input, &CHANCE_DECK[3], g.players, 2, 12);
    g.modal->init();
    for (auto _ : state) played.frame();
}
BENCHMARK(BM_TycoraChanceModalFrame);

void BM_TycoraBoardStatusModalFrame(benchmark::State& state) {
    PlayedGame played;
    TycoraGame& g = played.game;
    g.modal = new BoardModalGame(400, 300, &played.device.renderer, &played.device.gui,
                                 &played.device.input, g.players, 2, 0);
    for (auto _ : state) played.frame();
}
BENCHMARK(BM_TycoraBoardStatusModalFrame);

void BM_TycoraDiceModalFrame(benchmark::State& state) {
    PlayedGame played;
    TycoraGame& g = played.game;
    // The numbers agree with each other: 6 + 5 = 11 leads from board entry 12, where both players
    // stand, to entry 23.
    g.modal = new DiceModalGame(400, 300, &played.device.renderer, &played.device.gui,
                                &played.device.input, 6, 5, &TYCORA_BOARD[12], &TYCORA_BOARD[23],
                                g.players, 2);
    for (auto _ : state) played.frame();
}
BENCHMARK(BM_TycoraDiceModalFrame);

void BM_LauncherMenuFrame(benchmark::State& state) {
    Device device;
    // Registered once, outside the loop, so the timed part is the clear and the draw, as in
    // PlayedGame::frame.
    register_builtin_games(device.launcher);
    for (auto _ : state) {
        device.renderer.clear_buffer();
        device.launcher.draw();
        benchmark::DoNotOptimize(device.framebuffer[0]);
    }
}
BENCHMARK(BM_LauncherMenuFrame);

}  // namespace

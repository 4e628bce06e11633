// "Tycora" as the menu offers it: listed between the other built-ins, started by a click, played
// with the keys and left with Escape, all through whole frames of the device loop.
#include <gtest/gtest.h>

#include <string>

#include "games/tycora/tycora_game_test_support.h"
#include "host/device.h"
#include "host/frame_loop.h"

namespace {

// Kept outside the function so that a test can reset and read it.
int seed_calls = 0;
unsigned int counted_seed() {
    ++seed_calls;
    return 4242u;
}

// The index found here also serves to work out where to click in the menu; -1 means not listed.
int tycora_row(const GameLauncher& launcher) {
    const auto& entries = launcher.entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::string(entries[i].name) == "Tycora") return int(i);
    return -1;
}

PixelSet screen_of(const Device& device) { return lit_pixels(device.renderer); }

TEST(TycoraFromTheMenu, ListedBetweenTheOtherBuiltIns) {
    Device device;
    register_builtin_games(device.launcher);
    const auto& entries = device.launcher.entries();
    const int row = tycora_row(device.launcher);
    // Has to be an ASSERT, since row is used as an index right below.
    ASSERT_NE(row, -1);
    EXPECT_STREQ(entries[row].description, "Classic property trading game");
    ASSERT_LT(row + 1, int(entries.size()));
    EXPECT_STREQ(entries[row + 1].name, "Demo Game");
    if (row > 0) {
        EXPECT_STREQ(entries[row - 1].name, "Tic-Tac-Toe");
    }
}

TEST(TycoraFromTheMenu, ClickPlayAndEscapeThenANewGameWithANewSeed) {
    // The seed source is static and shared by all games, so the old one is kept for the last line
    // to put back.
    const TycoraGame::SeedSource saved = TycoraGame::seed_source;
    TycoraGame::seed_source = counted_seed;
    seed_calls = 0;

    Device device;
    register_builtin_games(device.launcher);
    FrameLoop loop(device.launcher, device.input, device.renderer);
    const int row = tycora_row(device.launcher);
    // Menu rows are 40 pixels apart: row 1 is clicked at y = 60 - 5 + 40 + 10 = 105.
    const int row_y = 60 - 5 + 40 * row + 10;

    loop.run_frame({WindowEvent::mouse_pressed(120, row_y)});
    // The cast gives null if nothing was started or if the click hit another game.
    auto* game = dynamic_cast<TycoraGame*>(device.launcher.get_selected_game());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(seed_calls, 1);
    EXPECT_EQ(modal_type(*game), NEXT_TURN);
    {
        TestScreen alone;
        // The same turn screen drawn alone on a blank screen must match the device's picture pixel
        // for pixel, so nothing else may be left showing.
        TurnModalGame turn(400, 300, &alone.renderer, &device.gui, &device.input,
                           &game->players[0]);
        turn.draw();
        EXPECT_PIXELS(screen_of(device), lit_pixels(alone.renderer));
    }

    // Space acts as BUTTON_0, which moves the highlight, and Enter as BUTTON_1, which confirms.
    loop.run_frame({WindowEvent::key_pressed(WindowEvent::KEY_SPACE)});
    EXPECT_EQ(modal_type(*game), NEXT_TURN) << "the turn screen waits for B";
    loop.run_frame({WindowEvent::key_pressed(WindowEvent::KEY_ENTER)});
    EXPECT_EQ(modal_type(*game), NO_MODAL);
    loop.run_frame({WindowEvent::key_pressed(WindowEvent::KEY_SPACE)});
    EXPECT_EQ(game->selected_option, 0);
    {
        TestScreen board;
        // This second game is never given an init, so it shows the untouched starting board and
        // asks for no seed; the count of 2 further down relies on that.
        TycoraGame same(400, 300, &board.renderer, &device.gui, &device.input);
        same.selected_option = 0;
        same.draw();
        EXPECT_PIXELS(screen_of(device), lit_pixels(board.renderer));
    }
    // A touch on the screen is no button at 400 pixels wide: the regions lie right of it.
    loop.run_frame({WindowEvent::mouse_pressed(200, 160)});
    EXPECT_EQ(game->selected_option, 0);
    EXPECT_EQ(modal_type(*game), NO_MODAL);

    loop.run_frame({WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE)});
    EXPECT_FALSE(device.launcher.is_game_selected());

    loop.run_frame({WindowEvent::mouse_pressed(120, row_y)});
    // The game is looked up again instead of using the earlier pointer, which belongs to the game
    // that was left.
    ASSERT_NE(dynamic_cast<TycoraGame*>(device.launcher.get_selected_game()), nullptr);
    EXPECT_EQ(seed_calls, 2) << "every new game seeds again";
    loop.run_frame({WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE)});

    TycoraGame::seed_source = saved;
}

}  // namespace

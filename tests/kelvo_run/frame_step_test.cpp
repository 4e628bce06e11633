// The runner's frames are the emulator's frames: the same window events through the same
// FrameLoop give the same framebuffer, frame by frame.
#include <gtest/gtest.h>

#include "games/tycora/tycora_game.h"
#include "kelvo_run/run_test_support.h"
#include "lua/script_seed.h"

namespace {

using Events = std::vector<WindowEvent>;

const WindowEvent SPACE = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
const WindowEvent ENTER = WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
const WindowEvent ESCAPE = WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
WindowEvent click(int x, int y) { return WindowEvent::mouse_pressed(x, y); }

// Follows every event and frame tick, and draws from math.random, so that any difference in
// delivery or seeding shows on the screen.
const char* const TRACKER_SCRIPT = R"(-- NAME: Tracker
game.set_frame_updates(true)
local x, y, ticks, last = 0, 0, 0, 0
function update(e)
  if e.type == INPUT.FRAME_TICK then ticks = ticks + 1 else x, y, last = e.x, e.y, e.type end
  return true
end
function draw()
  renderer.rect(x % 390, y % 290, 10, 10, true, true)
  renderer.text(10, 10, "T" .. ticks .. " E" .. last, true)
  renderer.pixel(math.random(0, 399), math.random(0, 299), true)
end
)";

// Menu rows: 0 Tracker, 1 Tic-Tac-Toe, 2 Tycora, 3 Demo Game; row i is hit at y = 75 + 40 i.
const char* const INPUT = R"(# frame 1 shows the menu untouched
2 key0
3 touch 20 75
3 key0                 # the key comes last, so the touch is lost
4 key1
4 touch 20 75          # the touch comes last: it starts the tracker, the key is lost
6 touch 123 45
7 key0
7 touch 300 200
7 key1
9 touch 20 155
9 escape               # Escape ends the tracker at once, then the touch starts Tycora
10 key1                # Tycora: past the first turn screen
11 key0
12 key1                # roll: the dice come from the seeded generator
13 escape
14 escape              # at the menu, Escape does nothing
15 touch 20 195        # Demo Game
17 key0
17 key1
19 close
)";

// The same frames as window-event lists, frame 1 first.
const std::vector<Events> FRAMES = {
    {},
    {SPACE},
    {click(20, 75), SPACE},
    {ENTER, click(20, 75)},
    {},
    {click(123, 45)},
    {SPACE, click(300, 200), ENTER},
    {},
    {click(20, 155), ESCAPE},
    {ENTER},
    {SPACE},
    {ENTER},
    {ESCAPE},
    {ESCAPE},
    {click(20, 195)},
    {},
    {SPACE, ENTER},
    {},
    {WindowEvent::closed()},
};

unsigned int seed_one() { return 1; }

TEST(RunnerFrameStep, FramesEqualTheFrameLoopDrivenDirectly) {
    TempDir dir;
    dir.write("games/lua_examples/tracker.lua", TRACKER_SCRIPT);
    WorkingDirectory here(dir.path());

    std::vector<Framebuffer> direct;
    {
        TycoraGame::seed_source = seed_one;
        set_script_random_seed(1);
        testing::internal::CaptureStdout();
        auto device = std::make_unique<Device>();
        register_all_games(device->launcher);
        FrameLoop loop(device->launcher, device->input, device->renderer);
        for (const Events& events : FRAMES) {
            ASSERT_TRUE(loop.is_running());
            loop.run_frame(events);
            direct.push_back(copy_of(device->framebuffer));
        }
        EXPECT_FALSE(loop.is_running());
        device.reset();
        testing::internal::GetCapturedStdout();
        TycoraGame::seed_source = &TycoraGame::clock_seed;
        clear_script_random_seed();
    }

    const RunOutcome run = run_game(RunOptions{}, dir, INPUT);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.frames.size(), direct.size()) << "the run ends after the close request";
    for (size_t i = 0; i < direct.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_PIXELS(lit_of(run.frames[i]), lit_of(direct[i]));
    }

    // The events reached the games: the screens are not all the same.
    std::set<Framebuffer> distinct(direct.begin(), direct.end());
    EXPECT_GE(distinct.size(), 10u);
}

// A game named on the command line starts as if chosen in a one-row menu, and Escape returns to
// that menu.
TEST(RunnerFrameStep, NamedGameIsStartedFromAOneRowMenu) {
    std::vector<Framebuffer> direct;
    {
        testing::internal::CaptureStdout();
        auto device = std::make_unique<Device>();
        register_builtin_games([&](const char* name, const char* description, GameFactory f) {
            if (std::string(name) == "Demo Game")
                device->launcher.register_game(name, description, f);
        });
        FrameLoop loop(device->launcher, device->input, device->renderer);
        for (const Events& events : std::vector<Events>{{ENTER}, {SPACE}, {ESCAPE}, {}}) {
            loop.run_frame(events);
            direct.push_back(copy_of(device->framebuffer));
        }
        device.reset();
        testing::internal::GetCapturedStdout();
    }
    RunOptions options;
    options.game = "demo game";
    TempDir dir;
    const RunOutcome run = run_game(options, dir, "2 key0\n3 escape\n");
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.frames.size(), 4u);
    // Frame 1 of the run is the frame in which the game was chosen.
    for (size_t i = 0; i < direct.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_PIXELS(lit_of(run.frames[i]), lit_of(direct[i]));
    }
    EXPECT_NE(run.log.find("Selected game: Demo Game"), std::string::npos) << run.log;
}

}  // namespace

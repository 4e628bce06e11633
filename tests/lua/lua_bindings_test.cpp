/*
 * Runs Lua scripts against the host's bindings and checks what reaches the screen, the log and the
 * game's flags. The first tests hold a script in ScriptGame or InlineScript and call its callbacks
 * directly, so an effect can be tied to one call. The later ones use ScriptOnDevice, where window
 * events pass through the frame loop and the launcher to the game, so the order of event, tick,
 * draw and exit within a frame becomes visible.
 */
#include <gtest/gtest.h>

#include "framework/game_launcher.h"
#include "graphics/low_level_gui.h"
#include "host/frame_loop.h"
#include "lua/lua_bindings.h"
#include "lua_test_support.h"

extern "C" {
#include "lua.h"
}

namespace {

using Lines = std::vector<std::string>;

}  // namespace

// Draws one picture from the fixture script and one by direct renderer calls; a change to
// drawing.lua needs the matching change here.
TEST(LuaBindings, DrawingMatchesTheRendererCalls) {
    ScriptGame run(fixture("drawing.lua"));
    ASSERT_TRUE(run.game->is_loaded()) << run.log;
    run.draw();

    TestScreen want;
    LowLevelRenderer& r = want.renderer;
    r.set_pixel(1, 2, true);
    r.set_pixel(3, 2, true);
    r.draw_rectangle(10, 10, 8, 6, true, 1);
    r.draw_rectangle(30, 10, 8, 6, true, 1);
    r.draw_filled_rectangle(50, 10, 8, 6, true, 1);
    r.draw_circle(100, 50, 12, true);
    r.draw_filled_circle(150, 50, 9, true);
    r.draw_line(0, 100, 40, 120, true, 1);
    r.draw_line(0, 130, 40, 150, true, 5);
    r.set_text_color(true);
    r.draw_string(200, 10, "Hi", 1);
    r.draw_string(200, 30, "42", 1);
    r.draw_string(200, 50, "ab", 1);
    r.draw_triangle(250, 100, 290, 110, 260, 140, true);
    r.draw_filled_triangle(300, 100, 340, 110, 310, 140, true);
    // Drawn in the unlit colour on an empty patch, so it adds nothing to the expected set; a
    // binding that ignored the colour would light 4 x 4 = 16 extra pixels.
    r.draw_filled_rectangle(60, 60, 4, 4, false, 1);
    EXPECT_PIXELS(lit_pixels(run.screen.renderer), lit_pixels(r));
    // Equal sets would also result if neither side drew any text, so the area of the first string
    // must hold at least one lit pixel.
    EXPECT_FALSE(lit_pixels_in(run.screen.renderer, 200, 10, 230, 20).empty());
}

TEST(LuaBindings, TextColourStaysSet) {
    InlineScript script("function draw() renderer.text(0, 0, 'x', false) end\n");
    script.run.screen.renderer.set_text_color(true);
    script.run.draw();
    EXPECT_FALSE(script.run.screen.renderer.get_current_text_color());
    // An empty table is true in Lua, so the colour argument goes by truthiness. Both halves start
    // from the opposite colour, so the call itself must change it.
    InlineScript on("function draw() renderer.text(0, 0, 'x', {}) end\n");
    on.run.screen.renderer.set_text_color(false);
    on.run.draw();
    EXPECT_TRUE(on.run.screen.renderer.get_current_text_color());
}

// Argument errors are ordinary script errors of the calling callback; nothing is drawn.
TEST(LuaBindings, ArgumentErrors) {
    struct Row {
        const char* call;
        const char* message;
    };
    // The colon call passes the renderer table as the first argument, which Lua reports as a bad
    // self. 2^40 is whole but still refused, so the accepted range is narrower than Lua's 64-bit
    // integers, while '2.5' converts to a number but not to an integer. An explicit trailing nil
    // counts as a given argument.
    const Row rows[] = {
        {"renderer:pixel(1, 2, true)",
         "calling 'pixel' on bad self (number expected, got table)"},
        {"renderer.pixel(1.5, 2, true)",
         "bad argument #1 to 'pixel' (number has no integer representation)"},
        {"renderer.pixel(1, 'two', true)", "bad argument #2 to 'pixel' (number expected, got string)"},
        {"renderer.line(0, 0, 10, 10, true, nil)",
         "bad argument #6 to 'line' (number expected, got nil)"},
        {"renderer.rect(0, 0, 10)", "bad argument #4 to 'rect' (number expected, got no value)"},
        {"renderer.text(0, 0, {}, true)", "bad argument #3 to 'text' (string expected, got table)"},
        {"renderer.circle(0, 0, 2^40, true)",
         "bad argument #3 to 'circle' (number has no integer representation)"},
        {"renderer.triangle(0, 0, 1, 1, 2, '2.5', true)",
         "bad argument #6 to 'triangle' (number has no integer representation)"},
    };
    for (const Row& row : rows) {
        InlineScript script(std::string("function draw() ") + row.call + " end\n");
        const std::string where = "[string \"" + script.path + "\"]:1: ";
        const Lines log = script.run.draw();
        ASSERT_EQ(log.size(), 1u) << row.call;
        // Long paths are shortened by the interpreter; compare the message after the position.
        const std::string& line = log[0];
        EXPECT_EQ(line.rfind("LuaGame Error [draw]: [string \"", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - std::string(row.message).size()), row.message) << line;
        EXPECT_TRUE(lit_pixels(script.run.screen.renderer).empty()) << row.call;
    }
}

TEST(LuaBindings, GameTableAndInputConstants) {
    InlineScript script(
        "print(game.width(), game.height(), type(game.vars), next(game.vars))\n"
        "print(INPUT.NONE, INPUT.TOUCH_DOWN, INPUT.TOUCH_MOVE, INPUT.TOUCH_UP, INPUT.BUTTON_0,\n"
        "      INPUT.BUTTON_1, INPUT.GESTURE, INPUT.FRAME_TICK)\n"
        "print(math.type(game.width()))\n");
    // The script's output falls between the two host lines because its top level runs during
    // loading. The nil from next shows that game.vars starts empty, and math.type tells 400 from
    // 400.0.
    EXPECT_EQ(split_lines(script.run.log),
              (Lines{"Lua bindings registered", "400\t300\ttable\tnil", "0\t1\t2\t3\t4\t5\t6\t7",
                     "integer", "LuaGame: Successfully loaded " + script.path}));
}

TEST(LuaBindings, FrameUpdateFlagFollowsTruthiness) {
    // A call without an argument counts as false, while 0 is true in Lua. The checks below expect
    // off, on, off, on, so each one needs the event before it to have worked.
    InlineScript script(
        "function update(e)\n"
        "  if e.type == INPUT.BUTTON_0 then game.set_frame_updates(true) end\n"
        "  if e.type == INPUT.BUTTON_1 then game.set_frame_updates() end\n"
        "  if e.type == INPUT.TOUCH_DOWN then game.set_frame_updates(0) end\n"
        "end\n");
    LuaGame& game = *script.run.game;
    EXPECT_FALSE(game.wants_frame_updates());
    script.run.update(BUTTON_0);
    EXPECT_TRUE(game.wants_frame_updates());
    script.run.update(BUTTON_1);
    EXPECT_FALSE(game.wants_frame_updates());
    script.run.update(TOUCH_DOWN);
    EXPECT_TRUE(game.wants_frame_updates());
}

// The registry a script gets from the debug library is a table of its own: the host's entries
// are not in it, and faking them there changes nothing.
TEST(LuaBindings, ScriptRegistryHoldsNothingOfTheHost) {
    // Pixel (1, 1) is drawn after the entry was cleared and (2, 2) after it became a string, so
    // the bindings find their game either way.
    InlineScript script(
        "debug.getregistry().LUAGAME_PTR = nil\n"
        "print(game.width(), game.height())\n"
        "renderer.pixel(1, 1, true)\n"
        "debug.getregistry().LUAGAME_PTR = 'not a game'\n"
        "debug.getregistry().__exit_requested = true\n"
        "renderer.pixel(2, 2, true)\n"
        "game.set_frame_updates(true)\n");
    EXPECT_EQ(split_lines(script.run.log),
              (Lines{"Lua bindings registered", "400\t300",
                     "LuaGame: Successfully loaded " + script.path}));
    EXPECT_PIXELS(lit_pixels(script.run.screen.renderer), (PixelSet{{1, 1}, {2, 2}}));
    EXPECT_FALSE(script.run.game->wants_to_exit());
    EXPECT_TRUE(script.run.game->wants_frame_updates());
}

namespace {

// A launcher with one script game, driven frame by frame like the device.
struct ScriptOnDevice {
    explicit ScriptOnDevice(const std::string& source)
        : path(dir.write("game.lua", source)),
          gui(&screen.renderer, font_5x5_obj),
          launcher(400, 300, &screen.renderer, &gui, &input),
          loop(launcher, input, screen.renderer) {
        // The factory captures its own copy of the path, so it does not rely on this object when
        // the launcher calls it.
        const std::string script = path;
        testing::internal::CaptureStdout();
        launcher.register_game("Script", "Lua Script",
                               [script](uint16_t w, uint16_t h, LowLevelRenderer* r,
                                        LowLevelGUI* g, InputManager* i) -> Game* {
                                   return new LuaGame(script.c_str(), w, h, r, g, i);
                               });
        testing::internal::GetCapturedStdout();
    }
    // Returns the lines printed during one frame. GoogleTest allows one stdout capture at a time,
    // so this must not be called inside another.
    Lines frame(const std::vector<WindowEvent>& events = {}) {
        testing::internal::CaptureStdout();
        loop.run_frame(events);
        return split_lines(testing::internal::GetCapturedStdout());
    }
    void start() { frame({WindowEvent::mouse_pressed(100, 70)}); }
    bool running() const { return launcher.is_game_selected(); }

    // The declaration order is the construction order: the folder exists before the script is
    // written, and the launcher and loop come after the screen, input and gui they are given.
    TempDir dir;
    std::string path;
    TestScreen screen;
    InputManager input;
    LowLevelGUI gui;
    GameLauncher launcher;
    FrameLoop loop;
};

}  // namespace

TEST(LuaGameOnDevice, ExitFromEachCallback) {
    struct Row {
        const char* source;
        int frames_running_after_start;  // frames without input in which the game survives
    };
    // The start frame already gives a tick and a draw. An exit from the top level or init ends
    // the game at that tick; one from the third update, or from the second draw (which comes
    // after a tick), lets the game live one more frame.
    const Row rows[] = {
        {"game.exit()\ngame.set_frame_updates(true)\n", 0},
        {"function init() game.exit() game.set_frame_updates(true) end\n", 0},
        {"function init() game.set_frame_updates(true) end\n"
         "n = 0\nfunction update(e) n = n + 1 if n == 3 then game.exit() end end\n", 1},
        {"function init() game.set_frame_updates(true) end\n"
         "n = 0\nfunction draw() n = n + 1 if n == 2 then game.exit() end end\n", 1},
    };
    for (const Row& row : rows) {
        ScriptOnDevice device(row.source);
        device.start();
        int survived = 0;
        // The limit of 10 turns a game that never leaves into a wrong count instead of a hang.
        while (device.running() && survived < 10) {
            device.frame();
            // In the third row the start frame makes n 1, the next makes it 2 and counts, and the
            // one after makes it 3 and exits, giving 1.
            if (device.running()) ++survived;
        }
        EXPECT_EQ(survived, row.frames_running_after_start) << row.source;
    }

    // Without frame updates, an exit from draw waits for the next delivered event.
    ScriptOnDevice device("function draw() game.exit() end\nfunction update(e) end\n");
    device.start();
    // draw has asked to exit, but idle frames bring neither tick nor event, so the request stays
    // pending until the key press below.
    for (int i = 0; i < 5; ++i) device.frame();
    EXPECT_TRUE(device.running());
    device.frame({WindowEvent::key_pressed(WindowEvent::KEY_SPACE)});
    EXPECT_FALSE(device.running());
}

// The script lights the pixel at x = ticks, so the screen shows how many ticks have arrived.
TEST(LuaGameOnDevice, FrameTicksOnlyWhileRequested) {
    ScriptOnDevice device(
        "ticks = 0\n"
        "function update(e)\n"
        "  if e.type == INPUT.FRAME_TICK then ticks = ticks + 1 end\n"
        "  if e.type == INPUT.BUTTON_0 then game.set_frame_updates(true) end\n"
        "  if e.type == INPUT.BUTTON_1 then game.set_frame_updates(false) end\n"
        "end\n"
        "function draw() renderer.pixel(ticks, 0, true) end\n");
    device.start();
    device.frame();
    EXPECT_PIXELS(lit_pixels(device.screen.renderer), (PixelSet{{0, 0}}));
    // Switched on by an event: the tick comes in the same frame.
    device.frame({WindowEvent::key_pressed(WindowEvent::KEY_SPACE)});
    EXPECT_PIXELS(lit_pixels(device.screen.renderer), (PixelSet{{1, 0}}));
    device.frame();
    device.frame();
    EXPECT_PIXELS(lit_pixels(device.screen.renderer), (PixelSet{{3, 0}}));
    // The event comes before the frame's tick, so switching off here suppresses that tick too and
    // the count stays at 3.
    device.frame({WindowEvent::key_pressed(WindowEvent::KEY_ENTER)});
    device.frame();
    EXPECT_PIXELS(lit_pixels(device.screen.renderer), (PixelSet{{3, 0}}));
}

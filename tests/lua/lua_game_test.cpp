/*
 * Loads Lua scripts into LuaGame and checks the exact log lines, the stored error message, the
 * error count and the pixels that result. Loading happens on construction and its output is kept
 * in run.log; init, update and draw then return the lines logged during that one call. A script
 * that fails to load must leave a game whose callbacks do nothing, while a loaded game must go on
 * after errors in its callbacks.
 */
#include <gtest/gtest.h>

#include <random>

#include "lua_test_support.h"
#include "lua/script_limits.h"

namespace {

using Lines = std::vector<std::string>;

// First line of a load log even when the file is missing, because the bindings are registered
// before the script is read.
const char* const BINDINGS = "Lua bindings registered";

// Runs a fixture by its bare name from the fixture folder, so messages quote a short path.
struct FixtureGame {
    explicit FixtureGame(const std::string& name)
        : cwd(fixture("")), run(name) {}
    // Declared before run, so the folder is already current when run opens the script by its bare
    // name.
    WorkingDirectory cwd;
    ScriptGame run;
};

std::string loaded(const std::string& path) {
    return "LuaGame: Successfully loaded " + path;
}

// The reason repeats the stored error message with its phase. After an error without text it is
// empty, and the line ends in a colon and a space.
std::string failed(const std::string& path, const std::string& why) {
    return "LuaGame: Failed to load " + path + ": " + why;
}

}  // namespace

// Each way a script can fail to load leaves an inert game and logs exactly these lines.
TEST(LuaGameLoad, FailureRowsLogExactLines) {
    TempDir dir;
    const std::string empty = dir.write("empty.lua", "");
    // The first line is 6 bytes, so the file has 65537, one over the limit. The dashes form a Lua
    // comment, which leaves the size as the only reason to refuse it.
    const std::string too_large = dir.write("large.lua", "x = 1\n" + std::string(65537 - 6, '-'));
    const std::string folder = dir.file("folder.lua");
    std::filesystem::create_directory(folder);
    const std::string broken = dir.file("broken.lua");
    std::filesystem::create_symlink(dir.file("nowhere.lua"), broken);
    const std::string missing = dir.file("missing.lua");
    const std::string binary = dir.write("binary.lua", std::string("\x1bLua\x54\x00\x19\x93\r\n\x1a\n", 12));

    struct Row {
        std::string path;
        std::string error_message;
        Lines log;
    };
    const Row rows[] = {
        {missing, "Failed to open file: " + missing, {BINDINGS, failed(missing, "Failed to open file: " + missing)}},
        {folder, "Failed to open file: " + folder, {BINDINGS, failed(folder, "Failed to open file: " + folder)}},
        {broken, "Failed to open file: " + broken, {BINDINGS, failed(broken, "Failed to open file: " + broken)}},
        {empty, "Script file is empty", {BINDINGS, failed(empty, "Script file is empty")}},
        {too_large, "Script file too large (> 64KB)", {BINDINGS, failed(too_large, "Script file too large (> 64KB)")}},
    };
    for (const Row& row : rows) {
        ScriptGame run(row.path);
        EXPECT_EQ(split_lines(run.log), row.log) << row.path;
        EXPECT_EQ(run.game->get_error_message(), row.error_message);
        EXPECT_EQ(run.game->get_error_count(), 1u);
        EXPECT_FALSE(run.game->is_loaded());
        // A game that failed to load skips its callbacks, so even the warning about a missing init
        // does not appear.
        EXPECT_TRUE(run.init().empty());
        EXPECT_TRUE(run.draw().empty());
        EXPECT_TRUE(lit_pixels(run.screen.renderer).empty());
        EXPECT_FALSE(run.game->wants_to_exit());
        EXPECT_FALSE(run.game->wants_frame_updates());
    }

    // A precompiled chunk is refused as a load error.
    ScriptGame bin(binary);
    EXPECT_FALSE(bin.game->is_loaded());
    EXPECT_EQ(bin.game->get_error_message().rfind("load script: ", 0), 0u) << bin.game->get_error_message();
}

// Bytes that are no Lua source give one compile error line, whatever they hold.
TEST(LuaGameLoad, GarbageIsACompileError) {
    TempDir dir;
    WorkingDirectory in(dir.path());
    // The explicit length keeps the zero bytes. Without it the file would hold only 'x = 1', which
    // is a valid script.
    dir.write("zero.lua", std::string("x = 1\0y = 2\n", 13));
    ScriptGame zero("zero.lua");
    const std::string message = "[string \"zero.lua\"]:1: unexpected symbol";
    EXPECT_EQ(split_lines(zero.log), (Lines{BINDINGS, "LuaGame Error [load script]: " + message,
                                            failed("zero.lua", "load script: " + message)}));

    std::mt19937 random(99);
    for (int i = 0; i < 50; ++i) {
        // The length runs from 1 to 3000 and is not 0, because an empty file fails with its own
        // message and not as a compile error.
        std::string bytes(size_t(1 + random() % 3000), '\0');
        for (char& c : bytes) c = char(random());
        dir.write("garbage.lua", bytes);
        ScriptGame run("garbage.lua");
        EXPECT_FALSE(run.game->is_loaded());
        EXPECT_EQ(run.game->get_error_message().rfind("load script: ", 0), 0u)
            << run.game->get_error_message();
        EXPECT_TRUE(run.draw().empty());
    }
}

TEST(LuaGameLoad, SizeLimitIsInclusive) {
    std::string source = "function draw() renderer.pixel(3, 4, true) end\n";
    // Padded with a comment of dashes to exactly 65536 bytes, the largest size accepted; the pixel
    // drawn below shows that the script really runs.
    source += std::string(65536 - source.size(), '-');
    ASSERT_EQ(source.size(), 65536u);
    InlineScript script(source);
    EXPECT_TRUE(script.run.game->is_loaded()) << script.run.log;
    script.run.draw();
    EXPECT_PIXELS(lit_pixels(script.run.screen.renderer), (PixelSet{{3, 4}}));
}

// The phase tells where loading stopped: 'load script' while compiling, 'execute script' while the
// top level ran. In both cases the error line comes before the failed load.
TEST(LuaGameLoad, CompileAndTopLevelErrorsQuoteThePath) {
    {
        FixtureGame g("syntax_error.lua");
        const std::string message = "[string \"syntax_error.lua\"]:1: unexpected symbol near '='";
        EXPECT_EQ(split_lines(g.run.log),
                  (Lines{BINDINGS, "LuaGame Error [load script]: " + message,
                         failed("syntax_error.lua", "load script: " + message)}));
        EXPECT_FALSE(g.run.game->is_loaded());
    }
    {
        FixtureGame g("top_level_error.lua");
        const std::string message =
            "[string \"top_level_error.lua\"]:2: attempt to index a nil value (local 't')";
        EXPECT_EQ(split_lines(g.run.log),
                  (Lines{BINDINGS, "LuaGame Error [execute script]: " + message,
                         failed("top_level_error.lua", "execute script: " + message)}));
    }
}

TEST(LuaGameLoad, StateCreationFailure) {
    const size_t saved = script_memory_limit();
    // Too little for a Lua state, so loading ends before the file is opened and the script need
    // not exist.
    set_script_memory_limit(64);
    ScriptGame run("anything.lua");
    // The limit also applies to games created later, so it is restored before the checks.
    set_script_memory_limit(saved);
    EXPECT_EQ(run.log, "LuaGame: Failed to create Lua state\n");
    EXPECT_EQ(run.game->get_error_message(), "Failed to create Lua state");
    EXPECT_EQ(run.game->get_lua_state(), nullptr);
    EXPECT_TRUE(run.init().empty());
    EXPECT_FALSE(run.game->wants_to_exit());
    EXPECT_FALSE(run.game->wants_frame_updates());
}

// Errors in callbacks are logged once per failing call; the game keeps running.
TEST(LuaGameCallbacks, ErrorsAreLoggedAndRetried) {
    // This counter is shared by all LuaGame objects in the process, so only its growth during the
    // test is compared.
    const uint64_t logged_before = LuaGame::errors_logged();
    FixtureGame g("callback_errors.lua");
    ScriptGame& run = g.run;
    EXPECT_EQ(split_lines(run.log), (Lines{BINDINGS, loaded("callback_errors.lua")}));
    const std::string where = "[string \"callback_errors.lua\"]:";
    EXPECT_EQ(run.init(), (Lines{"LuaGame Error [init]: " + where + "2: init failed"}));
    EXPECT_EQ(run.game->get_error_message(), "init: " + where + "2: init failed");
    EXPECT_EQ(run.game->get_error_count(), 1u);

    bool changed = true;
    EXPECT_EQ(run.update(BUTTON_0, 0, 0, &changed),
              (Lines{"LuaGame Error [update]: " + where + "5: bad button 1"}));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(run.update(TOUCH_DOWN, 0, 0, &changed).empty());
    EXPECT_TRUE(changed);

    EXPECT_EQ(run.draw(), (Lines{"LuaGame Error [draw]: " + where + "10: draw failed 2"}));
    EXPECT_EQ(run.draw(), (Lines{"LuaGame Error [draw]: " + where + "10: draw failed 2"}));
    EXPECT_EQ(run.game->get_error_message(), "draw: " + where + "10: draw failed 2");
    // Each logged error counts, also when it repeats the last one.
    EXPECT_EQ(run.game->get_error_count(), 4u);
    // One error from init, one from update and two from draw make 4; the successful touch adds
    // none.
    EXPECT_EQ(LuaGame::errors_logged() - logged_before, 4u);
    // What draw did before failing stays on the screen.
    EXPECT_PIXELS(lit_pixels(run.screen.renderer), (PixelSet{{2, 0}}));
}

// An error text may be as long as the script's memory allows; the host keeps and logs its
// first 16 KiB, not cutting a UTF-8 character, also from a finalizer.
TEST(LuaGameCallbacks, LongErrorTextsAreCut) {
    InlineScript script(
        "function draw() error(string.rep('x', 16383) .. '\\u{e9}' .. string.rep('y', 1e6), 0) end\n"
        "function update()\n"
        "  setmetatable({}, {__gc = function() error(string.rep('z', 1e6), 0) end})\n"
        "  collectgarbage()\n"
        "end\n");
    const std::string cut_draw = std::string(16383, 'x') + "...";
    EXPECT_EQ(script.run.draw(), (Lines{"LuaGame Error [draw]: " + cut_draw}));
    EXPECT_EQ(script.run.game->get_error_message(), "draw: " + cut_draw);
    // These are single-byte characters, so the full 16384 remain. collectgarbage runs the
    // finalizer inside update, yet its error is logged under its own phase.
    const std::string cut_gc = std::string(16384, 'z') + "...";
    EXPECT_EQ(script.run.update(BUTTON_0), (Lines{"LuaGame Error [__gc]: " + cut_gc}));
    EXPECT_EQ(script.run.game->get_error_message(), "__gc: " + cut_gc);
}

TEST(LuaGameCallbacks, MissingInitWarnsAndInputIsIgnored) {
    FixtureGame g("only_draw.lua");
    EXPECT_EQ(g.run.init(), (Lines{"LuaGame: Warning - no init() function found"}));
    bool changed = true;
    EXPECT_TRUE(g.run.update(TOUCH_DOWN, 5, 5, &changed).empty());
    EXPECT_FALSE(changed);
    g.run.draw();
    EXPECT_PIXELS(lit_pixels(g.run.screen.renderer), (PixelSet{{1, 1}}));
}

// An error value without text is neither logged, stored nor counted, though the failing update
// still reports no change.
TEST(LuaGameCallbacks, NonTextErrorsAreSwallowed) {
    FixtureGame g("table_errors.lua");
    EXPECT_TRUE(g.run.init().empty());
    EXPECT_TRUE(g.run.draw().empty());
    bool changed = true;
    EXPECT_TRUE(g.run.update(TOUCH_DOWN, 1, 1, &changed).empty());
    EXPECT_FALSE(changed);
    EXPECT_EQ(g.run.game->get_error_message(), "");
    EXPECT_EQ(g.run.game->get_error_count(), 0u);

    // The exit asked for before the error is kept although loading fails.
    FixtureGame exiting("exit_then_table_error.lua");
    EXPECT_EQ(split_lines(exiting.run.log), (Lines{BINDINGS, failed("exit_then_table_error.lua", "")}));
    EXPECT_FALSE(exiting.run.game->is_loaded());
    EXPECT_TRUE(exiting.run.game->wants_to_exit());
}

TEST(LuaGameCallbacks, UpdateSeesTheEventAndItsResultIsTruthiness) {
    FixtureGame g("update_results.lua");
    struct Row {
        InputType type;
        int x, y;
        bool changed;
        std::string printed;
    };
    // The first three printed values are the event's type, x and y; the third row shows that both
    // ends of the int16_t range arrive unchanged.
    const Row rows[] = {
        {BUTTON_0,   0,      0,     true,  "4\t0\t0\t0\ttrue"},
        {BUTTON_1,   7,      8,     false, "5\t7\t8\t0\ttrue"},
        {TOUCH_DOWN, -32768, 32767, false, "1\t-32768\t32767\t0\ttrue"},
        {TOUCH_DOWN, 12,     -3,    true,  "1\t12\t-3\t0\ttrue"},
        {FRAME_TICK, 1,      0,     true,  "7\t1\t0\t0\ttrue"},
    };
    for (const Row& row : rows) {
        // Starts as the opposite of the expected result, so update has to write it.
        bool changed = !row.changed;
        EXPECT_EQ(g.run.update(row.type, row.x, row.y, &changed), (Lines{row.printed}));
        EXPECT_EQ(changed, row.changed) << row.printed;
    }
}

TEST(LuaGameCallbacks, GlobalsAreLookedUpAtEachCall) {
    // A host that kept the draw function it found at loading would light (0, 0) again on the
    // second call.
    FixtureGame g("replaces_draw.lua");
    g.run.draw();
    EXPECT_PIXELS(lit_pixels(g.run.screen.renderer), (PixelSet{{0, 0}}));
    g.run.draw();
    EXPECT_PIXELS(lit_pixels(g.run.screen.renderer), (PixelSet{{1, 0}}));
}

// Each start is a fresh state: nothing of an earlier run survives.
TEST(LuaGameCallbacks, EachGameHasItsOwnState) {
    const std::string source =
        "runs = (runs or 0) + 1\n"
        "game.vars.n = (game.vars.n or 0) + 1\n"
        "print(runs, game.vars.n)\n";
    InlineScript first(source);
    // Runs the same file while the first game is still alive; a shared state would print 2 and 2
    // here.
    ScriptGame second(first.path);
    EXPECT_EQ(split_lines(first.run.log)[1], "1\t1");
    EXPECT_EQ(split_lines(second.log)[1], "1\t1");
}

// A script guarding its globals or the registry with erroring metamethods is still only a
// script error, never an interpreter panic outside a protected call.
TEST(LuaGameCallbacks, ErroringMetamethodsStayScriptErrors) {
    // init and update are undefined, so the host's own lookup calls the erroring __index, while
    // draw exists and does not reach it. Level 2 points at the host, which is not Lua code, so the
    // text carries no position.
    InlineScript strict(
        "setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k, 2) end})\n"
        "function draw() renderer.pixel(1, 1, true) end\n");
    EXPECT_EQ(strict.run.init(), (Lines{"LuaGame Error [init]: undefined global init"}));
    bool changed = true;
    EXPECT_EQ(strict.run.update(BUTTON_0, 0, 0, &changed),
              (Lines{"LuaGame Error [update]: undefined global update"}));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(strict.run.draw().empty());
    EXPECT_PIXELS(lit_pixels(strict.run.screen.renderer), (PixelSet{{1, 1}}));
    EXPECT_EQ(strict.run.game->get_error_message(), "update: undefined global update");

    // If the host looked up its flags in the registry that scripts see, this __index would raise
    // an error as soon as wants_to_exit is asked.
    InlineScript registry(
        "debug.setmetatable(debug.getregistry(), {__index = function(_, k) error('no ' .. k) end})\n"
        "function update(e) game.exit() end\n");
    EXPECT_FALSE(registry.run.game->wants_to_exit());
    EXPECT_FALSE(registry.run.game->wants_frame_updates());
    registry.run.update(BUTTON_0);
    EXPECT_TRUE(registry.run.game->wants_to_exit());
}

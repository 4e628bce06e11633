#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

#include "lua_test_support.h"
#include "lua/lua_game_loader_emulator.h"
#include "lua/script_limits.h"
#include "stalling_scripts.h"

extern "C" {
#include "lbudget.h"
}

namespace {

using Lines = std::vector<std::string>;

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The time budget of the states a test creates: short, so that stalls end quickly, or generous.
struct TimeLimit {
    explicit TimeLimit(std::chrono::milliseconds limit) : saved(script_time_limit()) {
        set_script_time_limit(limit);
    }
    ~TimeLimit() { set_script_time_limit(saved); }
    std::chrono::steady_clock::duration saved;
};

// Time enough for any legitimate work a test's script does, on any machine: only a fault runs
// into it.
constexpr std::chrono::minutes GENEROUS_LIMIT{1};

// The error lines of a whole run: load, init, one touch, one draw, close; the script's path
// written "S". The steps before `short_from` have the generous budget, the others the one
// in force (a test's short one).
Lines error_lines_of_run(const std::string& source, RunStep short_from = RunStep::load) {
    const auto short_limit = script_time_limit();
    const auto budget_for = [&](RunStep step) {
        return step < short_from ? std::chrono::steady_clock::duration(GENEROUS_LIMIT) : short_limit;
    };
    set_script_time_limit(budget_for(RunStep::load));
    std::optional<InlineScript> made;
    made.emplace(source);
    set_script_time_limit(short_limit);
    InlineScript& script = *made;
    const auto as_step = [&](RunStep step, auto call) {
        if (lua_State* L = script.run.game->get_lua_state()) limits_of_state(L)->time_limit = budget_for(step);
        return call();
    };
    Lines all = split_lines(script.run.log);
    for (const Lines& step :
         {as_step(RunStep::init, [&] { return script.run.init(); }),
          as_step(RunStep::update, [&] { return script.run.update(InputType::TOUCH_DOWN); }),
          as_step(RunStep::draw, [&] { return script.run.draw(); }),
          as_step(RunStep::close, [&] { return script.run.logged([&] { script.run.game.reset(); }); })})
        all.insert(all.end(), step.begin(), step.end());
    Lines errors;
    for (std::string line : all) {
        if (line.rfind("LuaGame Error [", 0) != 0) continue;
        for (size_t at; (at = line.find(script.path)) != std::string::npos;)
            line.replace(at, script.path.size(), "S");
        errors.push_back(line);
    }
    return errors;
}

}  // namespace

// An endless loop is stopped by the time budget through the ordinary error path, and the next
// frame is drawn again.
TEST(LuaLimits, EndlessLoopEndsWithTimeError) {
    ScriptGame run(fixture("endless_draw.lua"));
    for (int frame = 1; frame <= 3; ++frame) {
        const Lines log = run.draw();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("LuaGame Error [draw]: [string \"", 0), 0u) << log[0];
        EXPECT_TRUE(ends_with(log[0], std::string(": ") + SCRIPT_TIME_ERROR)) << log[0];
    }
    EXPECT_TRUE(run.draw().empty());
    EXPECT_PIXELS(lit_pixels(run.screen.renderer), (PixelSet{{4, 0}}));
}

// Every way of spending time inside the libraries, finalizers, coroutines, handlers and
// to-be-closed variables ends with the ordinary script error of the callback it ran in.
TEST(LuaLimits, StallingScriptsAreStopped) {
    const TimeLimit limit(std::chrono::milliseconds(40));
    for (const StallingScript& row : stalling_scripts())
        EXPECT_EQ(error_lines_of_run(row.source, row.stalls_in), row.errors) << row.label;
}

// The patch is in the interpreter: a C loop of the string library sees the budget, which a
// hook alone would not.
TEST(LuaLimits, PatchedLibrariesSeeTheBudget) {
    const TimeLimit limit(std::chrono::milliseconds(40));
    EXPECT_EQ(error_lines_of_run("string.rep('a', 40):find(string.rep('a-', 40) .. 'b')"),
              (Lines{"LuaGame Error [execute script]: [string \"S\"]:1: script ran longer than 1 second"}));
}

// Errors of finalizers are script errors of the phase "__gc"; a value that is not text is
// swallowed as elsewhere, and the script's own warnings are not errors.
TEST(LuaLimits, FinalizerErrorsAreReported) {
    EXPECT_EQ(error_lines_of_run("setmetatable({}, {__gc = function() error('bye') end})\n"
                                 "setmetatable({}, {__gc = function() error({}) end})\n"
                                 "warn('@on') warn('a warning')\n"
                                 "function draw() setmetatable({}, {__gc = function() error('now', 0) end})\n"
                                 "collectgarbage() end\n"),
              (Lines{"LuaGame Error [__gc]: now", "LuaGame Error [__gc]: [string \"S\"]:1: bye"}));
}

// A FIFO put in the place of a script is refused at once, not waited on: by the game and by
// the menu's look at its header.
TEST(LuaLimits, ScriptThatIsAFifoIsRefused) {
    TempDir dir;
    const std::string path = dir.file("pipe.lua");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    ScriptGame run(path);
    EXPECT_FALSE(run.game->is_loaded());
    EXPECT_EQ(run.game->get_error_message(), "Failed to open file: " + path);
    char name[64], description[128];
    EXPECT_FALSE(LuaGameLoader::parse_metadata(path.c_str(), name, description));
    EXPECT_STREQ(name, "pipe");
}

TEST(LuaLimits, TopLevelLoopIsStoppedToo) {
    InlineScript script("while true do end\n");
    EXPECT_FALSE(script.run.game->is_loaded());
    EXPECT_TRUE(ends_with(script.run.game->get_error_message(), SCRIPT_TIME_ERROR))
        << script.run.game->get_error_message();
}

// Allocating without end is an ordinary "not enough memory" error; the game goes on. The
// allocations have all the time they need, so the memory runs out first on any machine.
TEST(LuaLimits, EndlessAllocationEndsWithMemoryError) {
    const TimeLimit limit(GENEROUS_LIMIT);
    ScriptGame run(fixture("endless_allocation.lua"));
    EXPECT_EQ(run.draw(), (Lines{"LuaGame Error [draw]: not enough memory"}));
    EXPECT_EQ(run.draw(), (Lines{"LuaGame Error [draw]: not enough memory"}));
    InlineScript freed("function draw() hoard = nil collectgarbage() renderer.pixel(0, 0, true) end\n");
    EXPECT_TRUE(freed.run.draw().empty());
}

TEST(LuaLimits, ReleasingMemoryLetsTheScriptContinue) {
    // A small budget keeps the many small allocations quick; they have all the time they need.
    const TimeLimit limit(GENEROUS_LIMIT);
    const size_t saved = script_memory_limit();
    set_script_memory_limit(size_t(4) << 20);
    InlineScript script(
        "function draw()\n"
        "  local ok, err = pcall(function() local t = {} for i = 1, 1e9 do t[i] = {} end end)\n"
        "  print(ok, err)\n"
        "  collectgarbage()\n"
        "  local fine = {} for i = 1, 1000 do fine[i] = i end\n"
        "  print(#fine)\n"
        "end\n");
    set_script_memory_limit(saved);
    EXPECT_EQ(script.run.draw(), (Lines{"false\tnot enough memory", "1000"}));
}

// No native code, no files outside the script's own folder, no binary chunks, no way to
// remove the time hook.
TEST(LuaLimits, PackageLibraryIsConfinedToTheScriptFolder) {
    ScriptGame run(fixture("modules/main.lua"));
    const Lines log = split_lines(run.log);
    const Lines want = {
        "Lua bindings registered",
        "helper\tdeep",
        "nil\tnil\t\tnil\tnil\tnil",
        "2",
        "false\tmodule '../top_level_error' not found:",
        "false\tmodule '/etc/passwd' not found:",
        "false\tmodule 'lib..deep' not found:",
        "false\tmodule '.hidden' not found:",
        "false\tmodule 'lib/deep' not found:",
        "false\tmodule 'missing' not found:",
        "false\tmodule 'a' not found:",
        "false\tmodule 'outside' not found:",
        "2",
        "nil\tattempt to load a binary chunk (mode is 't')",
        "nil",
        "42",
        "5\t5\tnil",
        "nil\tnamed:1: syntax error near 'error'",
        "LuaGame: Successfully loaded " + fixture("modules/main.lua"),
    };
    EXPECT_EQ(log, want);
}

/*
 * Drives the debugger directly, with no protocol between: a script is written to a temporary file,
 * loaded as a game and run frame by frame, and a stop calls back into the test while the script's
 * call is still under way. The callback can read and change the script's state and returns how to
 * go on; what it finds can be kept for checks after the frame. A test writes the script first,
 * then places breakpoints, loads, and asks for frames. Expected stops are line numbers of the
 * script texts, so an added line shifts them.
 */
#include "debugger/lua_debugger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "debugger/stopped_state.h"
#include "lua/lua_test_support.h"
#include "lua/script_limits.h"

extern "C" {
#include "lua.h"
}

using json = nlohmann::json;

namespace {

// A script game under the debugger. At each stop `at_stop` looks at the stopped state and
// says how to go on; `stops` lists "reason LINE" for each.
struct Debugged {
    std::vector<std::string> stops;
    std::vector<std::string> logged;
    std::vector<RunPosition> candidates;
    std::function<LuaDebugger::Step(StoppedState& state, const StopInfo& info)> at_stop;
    std::function<void(LuaDebugger& debugger)> at_tick;
    // callbacks() runs here, before dir, path and game below are constructed. Its lambdas
    // therefore just capture this and read those members later, when a stop or a tick calls them.
    LuaDebugger debugger{callbacks()};
    TempDir dir;
    std::string path;
    std::unique_ptr<ScriptGame> game;

    Debugged() { LuaGame::set_observer(static_cast<const LuaGame::Observer*>(LuaDebugger::observer())); }
    ~Debugged() {
        // The game goes first, while the observer and the debugger it reports to still exist. The
        // observer is cleared next, before the debugger itself is destroyed with the other
        // members.
        game.reset();
        LuaGame::set_observer(nullptr);
    }

    LuaDebugger::Callbacks callbacks() {
        LuaDebugger::Callbacks c;
        c.stopped = [this](lua_State* thread, int level, const StopInfo& info) {
            // The state is built for this stop and gone when the callback returns, so variable
            // references taken from it are to be used inside at_stop. Values copied out as JSON
            // can be kept.
            StoppedState state(thread, level, path, path);
            stops.push_back(info.reason + " " + std::to_string(state.line()));
            // Nothing may unwind through the script's frames.
            try {
                debugger.resume(at_stop ? at_stop(state, info) : LuaDebugger::Step::NONE);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "at the stop: " << error.what();
            }
        };
        c.tick = [this] {
            if (at_tick) at_tick(debugger);
        };
        c.log_point = [this](int, const std::string& text) { logged.push_back(text); };
        c.candidate = [this](const StopInfo& info) { candidates.push_back(info.position); };
        c.evaluate = [](lua_State* thread, int level, const std::string& expression,
                        std::string& value, bool& truth) {
            return evaluate_in_frame(thread, level, expression, value, truth);
        };
        return c;
    }

    void write(const std::string& source) { path = dir.write("game.lua", source); }
    // Needs the path that write sets. Called before load, it has the breakpoints in place when the
    // script first runs.
    std::vector<LineBreakpoint> break_at(std::vector<LineBreakpoint> wanted) {
        return debugger.set_breakpoints(path, std::move(wanted));
    }
    void load() { game = std::make_unique<ScriptGame>(path); }
    std::vector<std::string> frame() {
        // Lines from update come before those from draw, so an error raised in update is looked
        // for in the first line.
        std::vector<std::string> lines = game->update(InputType::FRAME_TICK);
        for (const std::string& line : game->draw()) lines.push_back(line);
        return lines;
    }
};

LineBreakpoint at_line(int line) {
    LineBreakpoint breakpoint;
    breakpoint.requested_line = line;
    return breakpoint;
}

json variables_named(StoppedState& state, int64_t reference) {
    json named = json::object();
    // An empty filter with start and count 0 asks for the whole list. Of two variables with one
    // name, the later replaces the earlier in the result.
    const json list = state.variables(reference, "", 0, 0);
    for (const json& v : list["variables"]) named[v["name"].get<std::string>()] = v;
    return named;
}

const char* const COUNTER = R"(-- a counter
local count = 0

local function add(a, b, ...)
  return a + b
end

function update(event)
  count = add(count, 1, "extra", 3)
  total = count * 10
  return false
end
)";

}  // namespace

TEST(LuaDebugger, BreakpointsHoldOnLinesWithCode) {
    Debugged d;
    d.write(COUNTER);
    // Asked for: a comment, a blank line (the next code is inside add), code, the function's
    // end, past the end.
    const std::vector<LineBreakpoint> placed =
        d.break_at({at_line(1), at_line(3), at_line(9), at_line(12), at_line(40)});
    struct Want { int line; bool verified; bool moved; } want[] = {
        {2, true, true}, {5, true, true}, {9, true, false}, {12, true, false}, {40, false, false}};
    ASSERT_EQ(placed.size(), 5u);
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].line, want[i].line) << i;
        EXPECT_EQ(placed[i].verified, want[i].verified) << i;
        EXPECT_EQ(!placed[i].message.empty(), want[i].moved || !want[i].verified) << i;
    }
}

TEST(LuaDebugger, ConditionsHitCountsAndLogPoints) {
    Debugged d;
    d.write(COUNTER);
    LineBreakpoint conditional = at_line(10);
    conditional.condition = "count == 2";
    LineBreakpoint third = at_line(5);
    third.hit_target = 3;
    LineBreakpoint log = at_line(11);
    log.log_message = "total {total}, {nosuch.field}";
    d.break_at({conditional, third, log});
    d.load();
    for (int i = 0; i < 4; ++i) d.frame();
    EXPECT_EQ(d.stops, (std::vector<std::string>{"breakpoint 10", "breakpoint 5"}));
    ASSERT_EQ(d.logged.size(), 4u);
    EXPECT_EQ(d.logged[0].substr(0, 10), "total 10, ");
    EXPECT_NE(d.logged[0].find("nosuch.field"), std::string::npos);
}

TEST(LuaDebugger, StepsOverIntoAndOut) {
    Debugged d;
    d.write(COUNTER);
    d.break_at({at_line(9)});
    std::string varargs;
    const LuaDebugger::Step steps[] = {LuaDebugger::Step::IN, LuaDebugger::Step::OUT,
                                       LuaDebugger::Step::NEXT, LuaDebugger::Step::NEXT,
                                       LuaDebugger::Step::NONE};
    size_t next = 0;
    d.at_stop = [&](StoppedState& state, const StopInfo&) {
        // The second stop, with next at 1, is the one inside add, which is then frame 1. Its call
        // passed "extra" and 3 beyond a and b, so the count is 2 and the results are joined with
        // commas.
        if (next == 1) varargs = state.evaluate(1, "select('#', ...), ...")["result"];
        return steps[std::min(next++, size_t(4))];
    };
    d.load();
    d.frame();
    // Into add, out to the line after the call (the rest of line 9 is no new line event), over
    // to the next line, and over the end of update: no more script code runs in this frame.
    EXPECT_EQ(d.stops, (std::vector<std::string>{"breakpoint 9", "step 5", "step 10", "step 11"}));
    // In add, `...` is its own varargs.
    EXPECT_EQ(varargs, R"(2, "extra", 3)");
}

TEST(LuaDebugger, VariablesReadAsTheDevicePrintsThem) {
    Debugged d;
    d.write(R"(
local up = "a \"quoted\"\nline" named = setmetatable({}, {__tostring = function() return "a named thing" end})
big = {}
for i = 1, 100000 do big[i] = i end
function update(event)
  local n, f, third = 7, 0.1, 1 / 3
  local t = setmetatable({1, 2, x = 3, ["a b"] = true, [2.5] = "half"}, {})
  local unused = up
  return false
end
)");
    d.break_at({at_line(8)});
    json locals, upvalues, table, page, meta;
    d.at_stop = [&](StoppedState& state, const StopInfo&) {
        const json scopes = state.scopes(1)["scopes"];
        EXPECT_EQ(scopes[0]["name"], "Locals");
        EXPECT_EQ(scopes[1]["name"], "Upvalues");
        EXPECT_EQ(scopes[2]["name"], "Globals");
        locals = variables_named(state, scopes[0]["variablesReference"]);
        upvalues = variables_named(state, scopes[1]["variablesReference"]);
        table = state.variables(locals["t"]["variablesReference"], "", 0, 0)["variables"];
        const json globals = variables_named(state, scopes[2]["variablesReference"]);
        meta = globals["big"];
        EXPECT_EQ(globals["named"]["value"], "a named thing");
        // The start counts from 0 while Lua's indices count from 1: skipping 99990 elements and
        // taking 3 gives [99991] to [99993].
        page = state.variables(meta["variablesReference"], "indexed", 99990, 3)["variables"];
        return LuaDebugger::Step::NONE;
    };
    d.load();
    d.frame();
    ASSERT_EQ(d.stops.size(), 1u);
    EXPECT_EQ(locals["n"]["value"], "7");
    EXPECT_EQ(locals["f"]["value"], "0.1");
    EXPECT_EQ(locals["third"]["value"], "0.3333333");
    EXPECT_EQ(locals["event"]["value"], "{button_id = 0, type = 7, valid = true, x = 0, y = 0}");
    EXPECT_NE(locals["event"]["variablesReference"], 0);
    EXPECT_EQ(upvalues["up"]["value"], R"("a \"quoted\"\nline")");
    std::vector<std::string> names;
    for (const json& v : table) names.push_back(v["name"]);
    // The metatable comes first, then number keys in rising order, then strings. A key that is not
    // a Lua name, such as "a b", is shown in brackets and quotes.
    EXPECT_EQ(names, (std::vector<std::string>{"[metatable]", "[1]", "[2]", "[2.5]", "[\"a b\"]", "x"}));
    // A large table is offered in pages, and a page is only what was asked for.
    EXPECT_EQ(meta["indexedVariables"], 100000);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0]["name"], "[99991]");
    EXPECT_EQ(page[2]["value"], "99993");
}

TEST(LuaDebugger, EvaluateAndSetVariableReachTheFrame) {
    Debugged d;
    d.write(COUNTER);
    d.break_at({at_line(11)});
    json sum, statement, bad;
    std::string error_of_bad;
    d.at_stop = [&](StoppedState& state, const StopInfo&) {
        sum = state.evaluate(1, "count + total");
        statement = state.evaluate(1, "count = 100");
        try {
            state.evaluate(1, "1 +");
        } catch (const DapError& error) {
            error_of_bad = error.what();
        }
        const json scopes = state.scopes(1)["scopes"];
        state.set_variable(scopes[2]["variablesReference"], "total", "count + 1");
        const json locals = variables_named(state, scopes[0]["variablesReference"]);
        state.set_variable(locals["event"]["variablesReference"], "x", "42");
        EXPECT_EQ(state.evaluate(1, "event.x")["result"], "42");
        // A name that is not among the locals is refused rather than created.
        EXPECT_THROW(state.set_variable(scopes[0]["variablesReference"], "nosuch", "1"), DapError);
        return LuaDebugger::Step::NONE;
    };
    d.load();
    d.frame();
    ASSERT_EQ(d.stops.size(), 1u);
    EXPECT_EQ(sum["result"], "11");
    EXPECT_EQ(statement["result"], "nil");
    EXPECT_NE(error_of_bad.find("(evaluate):1:"), std::string::npos);
    // The assignment reached the upvalue, setVariable the global.
    lua_State* L = d.game->game->get_lua_state();
    lua_getglobal(L, "total");
    EXPECT_EQ(lua_tointeger(L, -1), 101);
    lua_pop(L, 1);
}

// A stop of any length costs the script nothing of its budget; an evaluation has a budget of
// its own, and its overrun harms nothing.
TEST(LuaDebugger, BudgetStandsStillWhileStopped) {
    // The limit outlives this test, so it is put back at the end, after the inner scope has
    // destroyed the game that ran under the short one.
    const auto saved = script_time_limit();
    // Short enough that the stop outlasts it thrice, long enough that the script's own work
    // (microseconds) never meets it, however busy the machine.
    set_script_time_limit(std::chrono::milliseconds(200));
    {
        Debugged d;
        d.write(COUNTER);
        d.break_at({at_line(10)});
        std::string endless;
        d.at_stop = [&](StoppedState& state, const StopInfo&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            try {
                // The loop has no end of its own, so the evaluation returns only because its time
                // runs out. The game's error count must still be 0 afterwards.
                state.evaluate(1, "while true do end");
            } catch (const DapError& error) {
                endless = error.what();
            }
            return LuaDebugger::Step::NONE;
        };
        d.load();
        const std::vector<std::string> lines = d.frame();
        for (const std::string& line : lines) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
        EXPECT_NE(endless.find(SCRIPT_TIME_ERROR), std::string::npos);
        EXPECT_EQ(d.game->game->get_error_count(), 0u);
    }
    set_script_time_limit(saved);
}

TEST(LuaDebugger, PauseStopsInsideAnEndlessLoopAndAbortEndsIt) {
    Debugged d;
    d.write("function update()\n  local n = 0\n  while true do\n    n = n + 1\n  end\nend\n");
    // As a request arriving does: interrupt the running script (from another thread) until
    // the session has seen it.
    std::atomic<bool> seen{false};
    d.at_tick = [&](LuaDebugger& debugger) {
        // exchange returns the old value, so the first tick alone asks for a pause. It also ends
        // the loop of the other thread, which repeats its interrupts because one sent before the
        // script is running may have no effect.
        if (!seen.exchange(true)) debugger.request_pause();
    };
    std::string n;
    d.at_stop = [&](StoppedState& state, const StopInfo&) {
        n = state.evaluate(1, "n")["result"];
        // Without this the script would go back to its endless loop, and frame would not return.
        d.debugger.abort_script();
        return LuaDebugger::Step::NONE;
    };
    d.load();
    std::thread requests([&] {
        while (!seen) {
            LuaDebugger::interrupt();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::vector<std::string> lines = d.frame();
    requests.join();
    ASSERT_EQ(d.stops.size(), 1u);
    // Where the pause lands depends on timing, so both lines of the loop are accepted.
    EXPECT_TRUE(d.stops[0] == "pause 3" || d.stops[0] == "pause 4") << d.stops[0];
    EXPECT_GE(std::stoi(n), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("the debugging session ended"), std::string::npos) << lines[0];
}

TEST(LuaDebugger, ErrorsStopWhereRaisedWhenAsked) {
    Debugged d;
    d.write("function update()\n  local z\n  return z.field\nend\n");
    d.debugger.set_break_on_error(true);
    std::string text;
    d.at_stop = [&](StoppedState&, const StopInfo& info) {
        text = info.text;
        return LuaDebugger::Step::NONE;
    };
    d.load();
    const std::vector<std::string> lines = d.frame();
    EXPECT_EQ(d.stops, (std::vector<std::string>{"exception 3"}));
    EXPECT_NE(text.find("attempt to index a nil value"), std::string::npos);
    // Then handled as without a debugger.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("LuaGame Error [update]:", 0), 0u) << lines[0];
}

// Every line the script runs is a moment of its own, later than the one before, and a second
// run names each the same way: the interpreter's clock ticks wherever code goes back or
// elsewhere (calls, returns, loops, jumps, coroutines, errors caught by pcall, metamethods,
// a sort's comparator).
TEST(LuaDebugger, EveryLineIsAMomentARunNamesAlike) {
    const char* const script = R"(local function rec(n) if n > 0 then return rec(n - 1) + 1 end return 0 end
local co = coroutine.wrap(function(a) for i = 1, 3 do a = coroutine.yield(a + i) end return a end)
function update(event)
  local t = {5, 3, 1, 4}
  table.sort(t, function(a, b) return a < b end)
  local ok = pcall(function() local x = nil; return x.y end)
  local s = 0
  for i = 1, 3 do s = s + rec(i) end
  for j = 1, 3 do s = s + j end
  s = s + co(1) + co(2)
  local m = setmetatable({}, {__index = function(_, k) return #k end})
  s = s + m.abc
  local i = 0
  repeat i = i + 1 until i >= 3
  while i < 6 do i = i + 1 end
  for k, v in pairs({a = 1, b = 2}) do s = s + v end
  if s > 0 then goto done end
  s = -1
  ::done::
  return false
end
)";
    std::vector<std::vector<RunPosition>> runs;
    for (int run = 0; run < 2; ++run) {
        Debugged d;
        d.write(script);
        // In this mode the lines reached are reported through the candidate callback instead of
        // stopping the script. It is set before load, and a fresh game is made for each run, so
        // both start from the same state.
        d.debugger.set_mode(LuaDebugger::Mode::SEARCH);
        d.debugger.search_lines_from(0);
        d.debugger.begin_run();
        d.load();
        // Two frames are what the coroutine allows. Each calls co twice, and of the four calls
        // three end in a yield and the last in the return; a fifth would resume a finished
        // coroutine and raise an error.
        d.frame();
        d.frame();
        EXPECT_TRUE(d.stops.empty());
        runs.push_back(d.candidates);
    }
    ASSERT_GT(runs[0].size(), 60u);
    // The comparison is strict, so running the same code again must give a later position. The
    // one-line loop over j, for example, passes the same line three times and has to yield moments
    // that differ.
    for (size_t i = 1; i < runs[0].size(); ++i)
        EXPECT_TRUE(runs[0][i - 1] < runs[0][i])
            << "line " << i << ": " << runs[0][i - 1].tick << "/" << runs[0][i - 1].pc
            << " then " << runs[0][i].tick << "/" << runs[0][i].pc;
    EXPECT_TRUE(runs[0] == runs[1]) << "two runs of the script name its moments alike";
}

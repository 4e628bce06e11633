// Cost of the script API: one call from a script, a frame of 2000 mixed primitives from a
// script against the same drawing in C++, and the worst calls with enormous arguments.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/low_level_render.h"
#include "host/input_manager.h"
#include "lua/lua_game.h"
#include "lua/script_limits.h"
#include "tests/lua/stalling_scripts.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace {

// Measures what running drawing code from Lua costs. Script benchmarks write their source to /tmp,
// load it through LuaGame and time draw(); native ones make the same renderer calls from C++ on a
// Screen of their own. PlainState runs scripts in a bare Lua state, outside LuaGame, so the same
// source can be timed with and without the game's machinery. The last benchmark takes a game
// through load, init, update, draw and close, and records how far a stalling step runs past its
// time limit.
constexpr int PIXEL_CALLS = 10000;
// Both counts are repeated as literals in the script texts (1 to 10000, 0 to 1999). Change them
// together, or the items per second come out wrong.
constexpr int MIXED_PRIMITIVES = 2000;

// One bit per pixel: 400 * 300 / 8 = 15000 bytes. The renderer is given the address of bytes in
// the same object, so a Screen is passed by reference and not copied.
struct Screen {
    uint8_t bytes[15000] = {};
    LowLevelRenderer renderer{bytes, 400, 300};
    InputManager input;
};

// Writes the script next to the binary's temporary files and loads it quietly.
std::unique_ptr<LuaGame> load(Screen& screen, const std::string& name, const std::string& source) {
    const std::string path = "/tmp/kelvo_bench_" + name + ".lua";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LuaGame opens it.
    std::ofstream(path) << source;
    fflush(stdout);
    FILE* saved = stdout;
    stdout = fopen("/dev/null", "w");
    // The game gets pointers into screen, so the Screen must outlive it. Callers declare the
    // Screen first, and reverse destruction order does the rest.
    auto game = std::make_unique<LuaGame>(path.c_str(), 400, 300, &screen.renderer, nullptr,
                                          &screen.input);
    game->init();
    fclose(stdout);
    stdout = saved;
    return game;
}

// The local saves a lookup in the renderer table on each call. Coordinates repeat after 1200
// calls, the least common multiple of 400 and 300, and stay on the screen.
const char* const PIXEL_SCRIPT =
    "local pixel = renderer.pixel\n"
    "function init() end\n"
    "function draw()\n"
    "  for i = 1, 10000 do pixel(i % 400, i % 300, true) end\n"
    "end\n";

// The same 2000 primitives in both versions: seven kinds in turn, placed by a fixed formula.
const char* const MIXED_SCRIPT =
    "function init() end\n"
    "function draw()\n"
    "  for i = 0, 1999 do\n"
    "    local x, y = (i * 37) % 380, (i * 53) % 280\n"
    "    local k = i % 7\n"
    "    if k == 0 then renderer.pixel(x, y, true)\n"
    "    elseif k == 1 then renderer.rect(x, y, 16, 10, true)\n"
    "    elseif k == 2 then renderer.rect(x, y, 16, 10, true, true)\n"
    "    elseif k == 3 then renderer.circle(x + 8, y + 8, 8, true, i % 2 == 0)\n"
    "    elseif k == 4 then renderer.line(x, y, x + 19, y + 13, true)\n"
    "    elseif k == 5 then renderer.text(x, y, 'AB12', true)\n"
    "    else renderer.triangle(x, y, x + 18, y + 4, x + 6, y + 16, true, i % 2 == 0) end\n"
    "  end\n"
    "end\n";

// Must stay in step with MIXED_SCRIPT, case for case, or the two frame times no longer compare the
// same drawing. For i = 10, x = 370, y = 530 % 280 = 250 and the kind is 3: a filled circle
// centred on (378, 258).
void draw_mixed_native(LowLevelRenderer& r) {
    for (int i = 0; i < MIXED_PRIMITIVES; ++i) {
        const int x = (i * 37) % 380, y = (i * 53) % 280;
        switch (i % 7) {
        case 0: r.set_pixel(x, y, true); break;
        case 1: r.draw_rectangle(x, y, 16, 10, true, 1); break;
        case 2: r.draw_filled_rectangle(x, y, 16, 10, true, 1); break;
        // The kind returns every 7 steps, so the parity of i alternates between its turns: outline
        // at i = 3, filled at 10, outline at 17. The triangles alternate the same way.
        case 3:
            if (i % 2 == 0) r.draw_filled_circle(x + 8, y + 8, 8, true);
            else            r.draw_circle(x + 8, y + 8, 8, true);
            break;
        case 4: r.draw_line(x, y, x + 19, y + 13, true, 1); break;
        case 5:
            // draw_string takes no colour here, so it is set beforehand; the script passes it as
            // an argument.
            r.set_text_color(true);
            r.draw_string(x, y, "AB12", 1);
            break;
        default:
            if (i % 2 == 0) r.draw_filled_triangle(x, y, x + 18, y + 4, x + 6, y + 16, true);
            else            r.draw_triangle(x, y, x + 18, y + 4, x + 6, y + 16, true);
        }
    }
}

void BM_ScriptPixelCall(benchmark::State& state) {
    Screen screen;
    auto game = load(screen, "pixel", PIXEL_SCRIPT);
    for (auto _ : state) game->draw();
    state.SetItemsProcessed(state.iterations() * PIXEL_CALLS);
}
BENCHMARK(BM_ScriptPixelCall);

void BM_NativePixelCall(benchmark::State& state) {
    Screen screen;
    // Counts from 1, as Lua does, so that the same pixels are set as in PIXEL_SCRIPT.
    for (auto _ : state)
        for (int i = 1; i <= PIXEL_CALLS; ++i) screen.renderer.set_pixel(i % 400, i % 300, true);
    state.SetItemsProcessed(state.iterations() * PIXEL_CALLS);
}
BENCHMARK(BM_NativePixelCall);

void BM_ScriptMixedFrame(benchmark::State& state) {
    Screen screen;
    auto game = load(screen, "mixed", MIXED_SCRIPT);
    for (auto _ : state) {
        screen.renderer.clear_buffer();
        game->draw();
    }
    state.SetItemsProcessed(state.iterations() * MIXED_PRIMITIVES);
}
BENCHMARK(BM_ScriptMixedFrame)->Unit(benchmark::kMicrosecond);

void BM_NativeMixedFrame(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.renderer.clear_buffer();
        draw_mixed_native(screen.renderer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * MIXED_PRIMITIVES);
}
BENCHMARK(BM_NativeMixedFrame)->Unit(benchmark::kMicrosecond);

// One call with enormous arguments per row, each drawn from a script.
struct HugeCall {
    // Also becomes part of the script's file name in /tmp, so it has to be unique and free of
    // slashes.
    const char* label;
    // Pasted as the whole body of draw(), so it must be a complete Lua statement.
    const char* call;
};

const HugeCall HUGE_CALLS[] = {
    {"line_across_diagonal",   "renderer.line(-2000000000, -2000000000, 2000000000, 2000000000, true)"},
    {"line_thick_flat",        "renderer.line(-2000000000, 100, 2000000000, 101, true, 2000000000)"},
    {"line_medium_thick",      "renderer.line(0, 0, 399, 299, true, 33)"},
    {"line_screen_thick",      "renderer.line(0, 0, 399, 299, true, 301)"},
    {"line_thick_steep",       "renderer.line(150, -2000000000, 151, 2000000000, true, 2147483647)"},
    {"circle_edge_crossing",   "renderer.circle(200, 2000000100, 2000000000, true)"},
    {"circle_filled_covering", "renderer.circle(200, 150, 2000000000, true, true)"},
    {"rect_filled_huge",       "renderer.rect(-2000000000, -2000000000, 2147483647, 2147483647, true, true)"},
    {"rect_outline_huge",      "renderer.rect(-2000000000, -2000000000, 2147483647, 2147483647, true)"},
    {"triangle_filled_huge",   "renderer.triangle(-2000000000, -2000000000, 2000000000, 0, -5, 2000000000, true, true)"},
    {"triangle_outline_huge",  "renderer.triangle(-2000000000, -2000000000, 2000000000, 10, -5, 2000000000, true)"},
};

void BM_ScriptHugeArguments(benchmark::State& state) {
    const HugeCall& row = HUGE_CALLS[state.range(0)];
    state.SetLabel(row.label);
    Screen screen;
    auto game = load(screen, std::string("huge_") + row.label,
                     std::string("function init() end\nfunction draw() ") + row.call + " end\n");
    for (auto _ : state) game->draw();
}
// The range follows the size of HUGE_CALLS, now 0 to 10, so a new row is measured without a change
// here.
BENCHMARK(BM_ScriptHugeArguments)
    ->DenseRange(0, int(sizeof(HUGE_CALLS) / sizeof(HUGE_CALLS[0])) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// What the time budget costs while a script is inside it, against Lua with no budget at all.

// The string library built once more without its budget steps (bench/CMakeLists.txt).
extern "C" int luaopen_string_unbudgeted(lua_State* L);

namespace {

// A plain state with no budget, no hook and, when asked, the string library without steps.
int empty_c_function(lua_State*) {
    // Zero tells Lua that there are no results; the arguments on the stack are simply discarded.
    return 0;
}

// Owns its Lua state from construction to lua_close.
struct PlainState {
    explicit PlainState(bool unbudgeted_strings = false) : L(luaL_newstate()) {
        luaL_openlibs(L);
        if (unbudgeted_strings) {
            luaL_requiref(L, LUA_STRLIBNAME, luaopen_string_unbudgeted, 1);
            lua_pop(L, 1);
        }
        // Has to happen before load(), because EMPTY_CALL_SCRIPT reads the global nop while its
        // chunk runs.
        lua_register(L, "nop", empty_c_function);
    }
    ~PlainState() { lua_close(L); }
    void load(const char* source) {
        // Running the chunk once defines the global draw. An error is only printed, and the
        // benchmark carries on.
        if (luaL_dostring(L, source) != LUA_OK) fprintf(stderr, "%s\n", lua_tostring(L, -1));
    }
    void draw() {
        lua_getglobal(L, "draw");
        // Asking for zero results drops whatever draw returns, such as GSUB_SCRIPT's number. On
        // failure the one error message is popped, so the stack does not grow from iteration to
        // iteration.
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
    }
    lua_State* L;
};

// The table lives outside draw, so after the first frame its slots 1 to 512 exist and are only
// overwritten. The modulus keeps s below 65521, so the integers stay small however many frames
// run.
const char* const LOOP_SCRIPT =
    "local t = {}\n"
    "function draw()\n"
    "  local s = 0\n"
    "  for i = 1, 100000 do s = (s + i * 3) % 65521 t[i % 512 + 1] = s end\n"
    "end\n";

// PIXEL_SCRIPT's loop, calling an empty C function instead.
const char* const EMPTY_CALL_SCRIPT =
    "local pixel = nop\n"
    "function init() end\n"
    "function draw()\n"
    "  for i = 1, 10000 do pixel(i % 400, i % 300, true) end\n"
    "end\n";

// A frame of text work: a few hundred words taken apart, swapped, filtered and searched.
const char* const GSUB_SCRIPT =
    "local text = string.rep('The quick brown fox jumps over the lazy dog; 42 jumps. ', 40)\n"
    "function draw()\n"
    "  local a = text:gsub('(%w+)%s+(%w+)', '%2 %1')\n"
    "  local b = a:gsub('[aeiou]', '')\n"
    "  local c = b:gsub('%s+', ' ')\n"
    "  local n = 0 for w in text:gmatch('%a+') do n = n + #w end\n"
    "  local d = text:gsub('%d+', function(x) return x * 2 end)\n"
    "  return #c + n + #d + (text:find('lazy cat', 1, true) or 0)\n"
    "end\n";

void BM_PureLuaLoop_Budgeted(benchmark::State& state) {
    Screen screen;
    auto game = load(screen, "loop", LOOP_SCRIPT);
    for (auto _ : state) game->draw();
}
BENCHMARK(BM_PureLuaLoop_Budgeted)->Unit(benchmark::kMicrosecond);

void BM_PureLuaLoop_NoBudget(benchmark::State& state) {
    PlainState plain;
    plain.load(LOOP_SCRIPT);
    for (auto _ : state) plain.draw();
}
BENCHMARK(BM_PureLuaLoop_NoBudget)->Unit(benchmark::kMicrosecond);

// The way the budget used to be kept: a count hook every 1000 instructions, all the time.
void BM_PureLuaLoop_CountHook(benchmark::State& state) {
    PlainState plain;
    plain.load(LOOP_SCRIPT);
    // Set after the chunk has run, so it acts only on the timed draw calls. The hook body is
    // empty, which leaves the cost of the interruptions themselves.
    lua_sethook(plain.L, [](lua_State*, lua_Debug*) {}, LUA_MASKCOUNT, 1000);
    for (auto _ : state) plain.draw();
}
BENCHMARK(BM_PureLuaLoop_CountHook)->Unit(benchmark::kMicrosecond);

// Same loop and arguments as BM_ScriptPixelCall. The gap between them is the work of the pixel
// function plus what running inside LuaGame adds.
void BM_EmptyCFunctionCall_NoBudget(benchmark::State& state) {
    PlainState plain;
    plain.load(EMPTY_CALL_SCRIPT);
    for (auto _ : state) plain.draw();
    state.SetItemsProcessed(state.iterations() * PIXEL_CALLS);
}
BENCHMARK(BM_EmptyCFunctionCall_NoBudget);

// The text is 55 characters repeated 40 times, 2200 in all, and is never reassigned, so each frame
// does the same work. 'lazy cat' does not occur in it, so the final find searches to the end and
// yields nil, which counts as 0.
void BM_GsubFrame_Budgeted(benchmark::State& state) {
    Screen screen;
    auto game = load(screen, "gsub", GSUB_SCRIPT);
    for (auto _ : state) game->draw();
}
BENCHMARK(BM_GsubFrame_Budgeted)->Unit(benchmark::kMicrosecond);

void BM_GsubFrame_NoStepCounting(benchmark::State& state) {
    PlainState plain(true);
    plain.load(GSUB_SCRIPT);
    for (auto _ : state) plain.draw();
}
BENCHMARK(BM_GsubFrame_NoStepCounting)->Unit(benchmark::kMicrosecond);

// From the moment the budget runs out to the script error, for each stalling script: the
// worst callback's time beyond its budget. The steps before the stall build what it stalls on
// and have a second to do it; they are not timed.
void BM_StallOverrun(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const StallingScript& row = stalling_scripts()[size_t(state.range(0))];
    state.SetLabel(row.label);
    const auto saved = script_time_limit();
    const auto budget = std::chrono::milliseconds(20);
    set_script_time_limit(budget);
    // Starts at zero, so steps that finish within the budget leave no trace, and it keeps the
    // maximum over all iterations.
    double worst = 0;
    for (auto _ : state) {
        Screen screen;
        std::unique_ptr<LuaGame> game;
        const auto timed = [&](RunStep run_step, auto step) {
            // Once a state exists its own limit is set before each step. The comparison relies on
            // RunStep's values being in the order the steps run. Steps from the stalling one
            // onwards get the 20 ms budget and are timed.
            if (game && game->get_lua_state()) limits_of_state(game->get_lua_state())->time_limit =
                run_step < row.stalls_in ? std::chrono::steady_clock::duration(std::chrono::seconds(1)) : budget;
            if (run_step < row.stalls_in) return step();
            const auto start = clock::now();
            step();
            // A step that takes 23 ms against the 20 ms budget counts as 3 ms over.
            const double over = std::chrono::duration<double, std::milli>(clock::now() - start - budget).count();
            if (over > worst) worst = over;
        };
        fflush(stdout);
        FILE* saved_stdout = stdout;
        stdout = fopen("/dev/null", "w");
        const std::string path = "/tmp/kelvo_bench_stall.lua";
        std::ofstream(path) << row.source;
        // During load there is no game yet whose limit timed() could set, so the limit for that
        // step has to be in place process-wide before LuaGame is constructed.
        set_script_time_limit(row.stalls_in == RunStep::load ? budget : std::chrono::seconds(1));
        timed(RunStep::load, [&] {
            game = std::make_unique<LuaGame>(path.c_str(), 400, 300, &screen.renderer, nullptr, &screen.input);
        });
        timed(RunStep::init, [&] { game->init(); });
        timed(RunStep::update, [&] { game->update(InputEvent{}); });
        timed(RunStep::draw, [&] { game->draw(); });
        // Destroying the game is a step of its own, so a script that stalls while closing is
        // measured too.
        timed(RunStep::close, [&] { game.reset(); });
        fclose(stdout);
        stdout = saved_stdout;
    }
    // Puts the process-wide limit back for the benchmarks that run after this one.
    set_script_time_limit(saved);
    state.counters["worst_overrun_ms"] = worst;
}
BENCHMARK(BM_StallOverrun)
    ->DenseRange(0, int(stalling_scripts().size()) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

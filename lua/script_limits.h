#pragma once
#include <chrono>
#include <cstddef>

struct lua_State;
struct lua_Debug;
using ScriptHook = void (*)(lua_State* L, lua_Debug* ar);

// Per-state budgets that keep a script from hanging or exhausting the emulator. The memory
// budget is only enforced while script code runs, so the host's own small allocations around
// a call (event tables, error texts) never fail outside a protected call.
//
// The time budget costs nothing while a call is within it: a one-shot timer signal marks the
// time as spent and only then sets a hook on the running threads (the main one and the
// coroutines it resumed); the patched Lua libraries check the same mark in their long loops,
// and finalizers run only inside a budgeted call. Where there is no timer signal (Emscripten,
// or a build with LUA_BUDGET_POLL) a count hook reads the clock every 1000 instructions and the
// library loops read it every few thousand steps instead.
struct ScriptLimits {
    static constexpr size_t DEFAULT_MEMORY_LIMIT = size_t(64) << 20;
    static constexpr std::chrono::milliseconds TIME_LIMIT{1000};

    size_t memory_used = 0;
    size_t memory_peak = 0;
    size_t memory_limit = DEFAULT_MEMORY_LIMIT;
    bool enforce_memory = false;
    std::chrono::steady_clock::duration time_limit = TIME_LIMIT;
    std::chrono::steady_clock::time_point deadline{};

    // The game the script API serves: kept here, where no script can reach it, and found at
    // once by every API call.
    void* api_game = nullptr;

    // A debugger's hook on the script's threads (set_debug_hook). The budget's own hook,
    // once set on a call that overran, gives the threads back to it.
    ScriptHook debug_hook = nullptr;
    int debug_mask = 0;
    int debug_count = 0;
};

// The limits of a state made by new_limited_state (also from any of its coroutines): the
// state's extra space holds them. Inline, as every script API call asks.
inline ScriptLimits* limits_of_state(lua_State* L) {
    // Lua's extra space lies right before the state (lua_getextraspace); it is one pointer.
    return *reinterpret_cast<ScriptLimits**>(reinterpret_cast<char*>(L) - sizeof(void*));
}

// Error text raised in a script that overran its time budget.
extern const char* const SCRIPT_TIME_ERROR;

// Budgets given to states created from now on (tests lower them); DEFAULT_MEMORY_LIMIT and
// TIME_LIMIT at start.
void set_script_memory_limit(size_t bytes);
size_t script_memory_limit();
void set_script_time_limit(std::chrono::steady_clock::duration limit);
std::chrono::steady_clock::duration script_time_limit();

// A new state whose allocations are counted against `limits` and which carries the time
// budget; null when the state cannot be created (the limit is enforced while creating it).
lua_State* new_limited_state(ScriptLimits* limits);

// Brackets one call into script code: starts the time budget and enforces the memory budget
// until the call ends. Brackets may nest; the outermost one owns the budget. The collector's
// atomic step waits for such a call: a step put off between calls is taken at its start.
void begin_script_call(lua_State* L);
void end_script_call(lua_State* L);

// Sets a debugger's hook on thread L of a limited state, as lua_sethook would, so that it
// coexists with the time budget: the budget's hook takes over only when the time is up, and
// hands back afterwards; where the budget keeps time by a count hook, that one forwards the
// debugger's events. Threads created from L inherit it.
void set_debug_hook(lua_State* L, ScriptHook hook, int mask, int count);

// While a debugger holds a running call stopped, its time budget stands still: suspend saves
// what is left of it and resume gives the call that much again. In between, the bracket is
// free for calls of their own (a debugger's evaluation), each with a whole budget. Nothing
// happens when no call is running.
void suspend_script_budget();
void resume_script_budget();

// Closes the state within one time budget: its finalizers run under it, and those still
// pending when it is spent are not run.
void close_limited_state(lua_State* L);

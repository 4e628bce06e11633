#pragma once
#include <chrono>
#include <cstddef>

struct lua_State;

// Per-state budgets that keep a script from hanging or exhausting the emulator. The memory
// budget is only enforced while script code runs, so the host's own small allocations around
// a call (event tables, registry reads) never fail outside a protected call.
struct ScriptLimits {
    static constexpr size_t DEFAULT_MEMORY_LIMIT = size_t(64) << 20;
    static constexpr std::chrono::milliseconds TIME_LIMIT{1000};

    size_t memory_used = 0;
    size_t memory_peak = 0;
    size_t memory_limit = DEFAULT_MEMORY_LIMIT;
    bool enforce_memory = false;
    std::chrono::steady_clock::time_point deadline{};
};

// Error text raised in a script that overran its time budget.
extern const char* const SCRIPT_TIME_ERROR;

// Budget given to states created from now on (tests lower it); DEFAULT_MEMORY_LIMIT at start.
void set_script_memory_limit(size_t bytes);
size_t script_memory_limit();

// A new state whose allocations are counted against `limits` and which carries the time hook;
// null when the state cannot be created (the limit is enforced while creating it).
lua_State* new_limited_state(ScriptLimits* limits);

// Brackets one protected call into script code: starts the time budget and enforces the memory
// budget until the call ends.
void begin_script_call(lua_State* L);
void end_script_call(lua_State* L);

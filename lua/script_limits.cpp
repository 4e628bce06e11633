#include "lua/script_limits.h"

#include <cstdlib>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

const char* const SCRIPT_TIME_ERROR = "script ran longer than 1 second";

namespace {

// Instructions between two clock checks: cheap enough to be invisible, frequent enough that
// an overrun is caught within microseconds.
constexpr int CHECK_INTERVAL = 1000;

size_t next_memory_limit = ScriptLimits::DEFAULT_MEMORY_LIMIT;

ScriptLimits* limits_of(lua_State* L) {
    return *static_cast<ScriptLimits**>(lua_getextraspace(L));
}

void* limited_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    ScriptLimits* limits = static_cast<ScriptLimits*>(ud);
    // Lua passes the block's old size only when ptr is set; otherwise osize is a type tag.
    const size_t old_size = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        limits->memory_used -= old_size;
        return nullptr;
    }
    const bool grows = nsize > old_size;
    if (grows && limits->enforce_memory &&
        (limits->memory_used > limits->memory_limit ||
         nsize - old_size > limits->memory_limit - limits->memory_used))
        return nullptr;
    void* block = realloc(ptr, nsize);
    if (!block) return nullptr;
    limits->memory_used = limits->memory_used - old_size + nsize;
    if (limits->memory_used > limits->memory_peak) limits->memory_peak = limits->memory_used;
    return block;
}

void time_hook(lua_State* L, lua_Debug*) {
    ScriptLimits* limits = limits_of(L);
    if (std::chrono::steady_clock::now() < limits->deadline) {
        // A thread that overran in an earlier call is back to the normal interval.
        if (lua_gethookcount(L) != CHECK_INTERVAL)
            lua_sethook(L, time_hook, LUA_MASKCOUNT, CHECK_INTERVAL);
        return;
    }
    // From now on every instruction fails, so a script that catches the error with pcall
    // cannot keep its loop going: the error surfaces at the callback's own frame.
    if (lua_gethookcount(L) != 1) lua_sethook(L, time_hook, LUA_MASKCOUNT, 1);
    // Level 0 inside a hook is the script function that was running.
    luaL_where(L, 0);
    lua_pushstring(L, SCRIPT_TIME_ERROR);
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace

void set_script_memory_limit(size_t bytes) {
    next_memory_limit = bytes;
}

size_t script_memory_limit() {
    return next_memory_limit;
}

lua_State* new_limited_state(ScriptLimits* limits) {
    limits->memory_limit = next_memory_limit;
    limits->memory_used = 0;
    limits->memory_peak = 0;
    limits->enforce_memory = true;
    lua_State* L = lua_newstate(limited_alloc, limits);
    limits->enforce_memory = false;
    if (!L) return nullptr;
    // The extra space is invisible to scripts, so they cannot detach the budget.
    *static_cast<ScriptLimits**>(lua_getextraspace(L)) = limits;
    lua_sethook(L, time_hook, LUA_MASKCOUNT, CHECK_INTERVAL);
    return L;
}

void begin_script_call(lua_State* L) {
    ScriptLimits* limits = limits_of(L);
    limits->deadline = std::chrono::steady_clock::now() + ScriptLimits::TIME_LIMIT;
    limits->enforce_memory = true;
    lua_sethook(L, time_hook, LUA_MASKCOUNT, CHECK_INTERVAL);
}

void end_script_call(lua_State* L) {
    limits_of(L)->enforce_memory = false;
}

// Runs a Lua file in a state made as the script host makes it (new_limited_state, every library
// open), inside one budgeted call of an hour, and closes it with close_limited_state: Lua's own
// test suite, run through tests/lua_suite/run_file.lua, shows the patched interpreter is Lua.
//   lua_suite_runner SCRIPT [ARGUMENTS...]
// Like the standalone interpreter: `arg` holds the command line, `...` the arguments, and an
// error is printed with its traceback (status 1).
#include <chrono>
#include <cstdio>

#include "lua/script_limits.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace {

int traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    luaL_traceback(L, L, message ? message : "(error object is not a string)", 1);
    return 1;
}

// arg[-1] is the program, arg[0] the script, then its arguments.
void set_arg(lua_State* L, int argc, char** argv) {
    lua_createtable(L, argc - 2, 2);
    for (int i = 0; i < argc; ++i) {
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, i - 1);
    }
    lua_setglobal(L, "arg");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s SCRIPT [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    set_script_time_limit(std::chrono::hours(1));
    ScriptLimits limits;
    lua_State* L = new_limited_state(&limits);
    if (!L) {
        fprintf(stderr, "cannot create a limited state\n");
        return 1;
    }
    luaL_openlibs(L);
    set_arg(L, argc, argv);
    lua_pushcfunction(L, traceback);
    int status = luaL_loadfile(L, argv[1]);
    if (status == LUA_OK) {
        for (int i = 2; i < argc; ++i) lua_pushstring(L, argv[i]);
        begin_script_call(L);
        status = lua_pcall(L, argc - 2, 0, 1);
        end_script_call(L);
    }
    if (status != LUA_OK) fprintf(stderr, "%s\n", lua_tostring(L, -1));
    close_limited_state(L);
    return status == LUA_OK ? 0 : 1;
}

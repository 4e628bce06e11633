#include "lua/script_debug.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

// Each guarded function checks its arguments, then runs the library's own function on the same
// stack, so that what it lets through behaves exactly as in Lua, error messages included.

namespace {

const char* const UPVALUES_REFUSED = "upvalues of C functions are not open to scripts";
const char* const LOCALS_REFUSED = "locals of C functions are not open to scripts";
// Deeper than any stack: a thread holds at most a million slots, each frame at least one.
constexpr lua_Integer DEEPEST_LEVEL = 1000000;

const char* const USERDATA_REFUSED =
    "userdata belong to the libraries and are not open to scripts";

[[noreturn]] void refuse(lua_State* L, const char* function, const char* why) {
    luaL_error(L, "debug.%s: %s", function, why);
    abort();  // luaL_error does not return
}

// The library's own function is the guard's one upvalue.
int run_library_function(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// A C function with upvalues keeps a library's own state in them: coroutine.wrap's thread,
// gmatch's subject and match state, math.random's generator. One without upvalues has none to
// hand out, and the library's answer (nothing) stands.
bool is_c_closure(lua_State* L, int arg) {
    if (!lua_iscfunction(L, arg) || !lua_getupvalue(L, arg, 1)) return false;
    lua_pop(L, 1);
    return true;
}

void refuse_c_closure(lua_State* L, int arg, const char* function) {
    if (is_c_closure(L, arg)) refuse(L, function, UPVALUES_REFUSED);
}

// Every full userdata a script can reach is a library's: a script cannot make one.
void refuse_userdata(lua_State* L, const char* function) {
    if (lua_type(L, 1) == LUA_TUSERDATA) refuse(L, function, USERDATA_REFUSED);
}

// The thread a function of the library works on: its first argument when that is a thread.
lua_State* thread_argument(lua_State* L, int& arg) {
    if (lua_isthread(L, 1)) {
        arg = 1;
        return lua_tothread(L, 1);
    }
    arg = 0;
    return L;
}

// The frame of `thread` that the level at `arg` names; false when the argument is no level or
// no frame is there, which the library's own function answers.
bool frame_at(lua_State* L, lua_State* thread, int arg, lua_Debug& frame) {
    int is_integer = 0;
    const lua_Integer level = lua_tointegerx(L, arg, &is_integer);
    if (!is_integer || !lua_getstack(thread, int(level), &frame)) return false;
    lua_getinfo(thread, "S", &frame);
    return true;
}

// A C function's slots hold its own state: a string buffer's box, a position in a subject. A
// coroutine that died with an error keeps its frames, C ones too.
void refuse_c_frame(lua_State* L, const lua_Debug& frame, const char* function) {
    if (frame.what[0] == 'C') refuse(L, function, LOCALS_REFUSED);
}

// The name debug.setlocal would set in a Lua frame; null when there is none.
const char* local_name(lua_State* L, lua_State* thread, const lua_Debug& frame, int n) {
    if (!lua_checkstack(thread, 1)) luaL_error(L, "stack overflow");
    const char* name = lua_getlocal(thread, &frame, n);
    if (name) lua_pop(thread, 1);
    return name;
}

// Slots the compiler keeps for itself, whose types the interpreter takes for granted: a loop's
// counters ("(for state)"), a table that a constructor is filling ("(temporary)"). Parameters,
// locals and varargs are the script's own values.
bool is_interpreter_slot(const char* name) {
    return name[0] == '(' && strcmp(name, "(vararg)") != 0;
}

// debug.getlocal([thread,] level, n), or (f, n) for a Lua function's parameter names.
int guarded_getlocal(lua_State* L) {
    int arg = 0;
    lua_State* thread = thread_argument(L, arg);
    lua_Debug frame;
    if (!lua_isfunction(L, arg + 1) && frame_at(L, thread, arg + 1, frame))
        refuse_c_frame(L, frame, "getlocal");
    return run_library_function(L);
}

// debug.setlocal([thread,] level, n, value)
int guarded_setlocal(lua_State* L) {
    int arg = 0;
    lua_State* thread = thread_argument(L, arg);
    lua_Debug frame;
    if (frame_at(L, thread, arg + 1, frame)) {
        refuse_c_frame(L, frame, "setlocal");
        int is_integer = 0;
        const lua_Integer n = lua_tointegerx(L, arg + 2, &is_integer);
        const char* name = is_integer ? local_name(L, thread, frame, int(n)) : nullptr;
        if (name && is_interpreter_slot(name))
            luaL_error(L, "debug.setlocal: '%s' is the interpreter's own slot, not open to scripts",
                       name);
    }
    return run_library_function(L);
}

// debug.getupvalue(f, n)
int guarded_getupvalue(lua_State* L) {
    refuse_c_closure(L, 1, "getupvalue");
    return run_library_function(L);
}

// debug.setupvalue(f, n, value)
int guarded_setupvalue(lua_State* L) {
    refuse_c_closure(L, 1, "setupvalue");
    return run_library_function(L);
}

// debug.upvalueid(f, n)
int guarded_upvalueid(lua_State* L) {
    refuse_c_closure(L, 1, "upvalueid");
    return run_library_function(L);
}

// debug.upvaluejoin(f1, n1, f2, n2)
int guarded_upvaluejoin(lua_State* L) {
    refuse_c_closure(L, 1, "upvaluejoin");
    refuse_c_closure(L, 3, "upvaluejoin");
    return run_library_function(L);
}

// debug.getmetatable(value)
int guarded_getmetatable(lua_State* L) {
    refuse_userdata(L, "getmetatable");
    return run_library_function(L);
}

// debug.setmetatable(value, table)
int guarded_setmetatable(lua_State* L) {
    refuse_userdata(L, "setmetatable");
    return run_library_function(L);
}

// debug.getuservalue(u, n)
int guarded_getuservalue(lua_State* L) {
    refuse_userdata(L, "getuservalue");
    return run_library_function(L);
}

// debug.setuservalue(u, value, n)
int guarded_setuservalue(lua_State* L) {
    refuse_userdata(L, "setuservalue");
    return run_library_function(L);
}

// debug.traceback([thread,] [message [, level]]). Lua's traceback counts levels in an int from
// the one given, past the end of the stack and back from the last frame, so the extremes of
// an integer overflow there. Any level below 0 or beyond the deepest stack shows no frames,
// so the level is brought within those bounds first, which shows the same traceback.
int guarded_traceback(lua_State* L) {
    int arg = 0;
    thread_argument(L, arg);
    int is_integer = 0;
    const lua_Integer level = lua_tointegerx(L, arg + 2, &is_integer);
    if (is_integer && (level < -1 || level > DEEPEST_LEVEL)) {
        lua_pushinteger(L, level < 0 ? -1 : DEEPEST_LEVEL);
        lua_replace(L, arg + 2);
    }
    return run_library_function(L);
}

// debug.getregistry(): a table of the script's own, the same at every call. The registry holds
// the state's main thread and globals, the libraries' tables and the host's entries, which the
// interpreter reads without checks.
int script_registry(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

const luaL_Reg GUARDS[] = {
    {"getlocal",     guarded_getlocal},
    {"setlocal",     guarded_setlocal},
    {"getupvalue",   guarded_getupvalue},
    {"setupvalue",   guarded_setupvalue},
    {"upvalueid",    guarded_upvalueid},
    {"upvaluejoin",  guarded_upvaluejoin},
    {"getmetatable", guarded_getmetatable},
    {"setmetatable", guarded_setmetatable},
    {"getuservalue", guarded_getuservalue},
    {"setuservalue", guarded_setuservalue},
    {"traceback",    guarded_traceback},
};

// sethook could remove the time budget's hook; debug waits on standard input for good.
const char* const REMOVED[] = {"sethook", "debug"};

void clear_field(lua_State* L, int table, const char* key) {
    lua_pushnil(L);
    lua_setfield(L, table, key);
}

}  // namespace

void restrict_debug_library(lua_State* L) {
    if (lua_getglobal(L, LUA_DBLIBNAME) != LUA_TTABLE) {
        lua_pop(L, 1);
        return;
    }
    const int library = lua_gettop(L);
    for (const luaL_Reg& guard : GUARDS) {
        // The guard runs the library's function with its own upvalues in place, so only a
        // function that has none can be guarded; another is removed rather than left open.
        lua_getfield(L, library, guard.name);
        if (lua_tocfunction(L, -1) && !is_c_closure(L, -1)) {
            lua_pushcclosure(L, guard.func, 1);
        } else {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        lua_setfield(L, library, guard.name);
    }
    for (const char* name : REMOVED) clear_field(L, library, name);
    lua_newtable(L);
    lua_pushcclosure(L, script_registry, 1);
    lua_setfield(L, library, "getregistry");
    lua_pop(L, 1);
}

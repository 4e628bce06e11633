/*
 * Checks the debug library from both sides of the host boundary. In the first test a script loaded
 * through a real LuaGame asserts each result itself, so the host only has to compare the log
 * captured while loading. The second test works on the loaded game's Lua state directly: it plants
 * a full userdata as a global, then runs a chunk that collects the message of each refused call.
 */
#include <gtest/gtest.h>

#include "lua_test_support.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

// What scripts use the debug library for works as in Lua: on Lua functions, Lua frames (of the
// running thread and of coroutines), tables and the types' metatables. The refusals are in
// hostile_scripts_test.cpp.
TEST(ScriptDebug, KeptFunctionsWorkAsInLua) {
    InlineScript script(
        "assert(debug.traceback('m'):find('^m\\nstack traceback:'))\n"
        "local info = debug.getinfo(1, 'Sl')\n"
        "assert(info.what == 'main' and info.currentline == 2)\n"
        "assert(debug.getinfo(print).what == 'C' and debug.getinfo(print, 'u').nups == 0)\n"
        "local function f(a, ...)\n"
        "  local b = 2\n"
        "  assert(debug.getlocal(1, 1) == 'a' and select(2, debug.getlocal(1, 2)) == 2)\n"
        "  assert(debug.setlocal(1, 2, 20) == 'b' and b == 20)\n"
        "  assert(select(2, debug.getlocal(1, -1)) == 'v')\n"
        "  assert(debug.setlocal(1, -1, 'w') == '(vararg)')\n"
        "  assert(select(2, debug.getlocal(2, 1)) == info)\n"
        "  return ...\n"
        "end\n"
        "assert(f(1, 'v') == 'w')\n"
        "assert(debug.getlocal(f, 1) == 'a' and debug.getlocal(print, 1) == nil)\n"
        "local up = 1\n"
        "local function g() return up end\n"
        "local function h() return up end\n"
        "assert(debug.getupvalue(g, 1) == 'up' and debug.setupvalue(g, 1, 5) == 'up' and g() == 5)\n"
        "debug.upvaluejoin(h, 1, g, 1)\n"
        "assert(debug.upvalueid(h, 1) == debug.upvalueid(g, 1))\n"
        "assert(debug.getupvalue(print, 1) == nil and debug.setupvalue(print, 1, 0) == nil)\n"
        "local id = debug.upvalueid(g, 1)\n"
        "debug.setmetatable(id, {__index = {tag = 'light'}})\n"
        "assert(id.tag == 'light' and debug.getmetatable(id).__index.tag == 'light')\n"
        "debug.setmetatable(id, nil)\n"
        "local t = setmetatable({}, {__metatable = 'locked'})\n"
        "assert(debug.getmetatable(t).__metatable == 'locked')\n"
        "debug.setmetatable(t, nil)\n"
        "assert(getmetatable(t) == nil and debug.getuservalue(t) == nil)\n"
        "debug.setmetatable(10, {__index = {twice = function(n) return 2 * n end}})\n"
        "assert((4):twice() == 8)\n"
        "debug.setmetatable(10, nil)\n"
        "local co = coroutine.create(function(x) local y = x + 1; coroutine.yield() end)\n"
        "coroutine.resume(co, 1)\n"
        "assert(debug.getlocal(co, 1, 2) == 'y' and debug.setlocal(co, 1, 2, 9) == 'y')\n"
        "assert(select(2, debug.getlocal(co, 1, 2)) == 9)\n"
        "assert(debug.getinfo(co, 0, 'f').func == coroutine.yield)\n"
        "assert(debug.traceback(co):find('stack traceback:', 1, true))\n"
        "assert(debug.sethook == nil and debug.debug == nil)\n"
        "print('ok')\n");
    // A failed assert raises an error before print runs, so the "ok" line proves that every assert
    // held.
    EXPECT_EQ(split_lines(script.run.log),
              (std::vector<std::string>{"Lua bindings registered", "ok",
                                        "LuaGame: Successfully loaded " + script.path}));
}

// No script can reach a full userdata today (each belongs to a library), but one the host hands
// over is refused all the same.
TEST(ScriptDebug, FullUserdataIsRefused) {
    InlineScript script("x = 1\n");
    lua_State* L = script.run.game->get_lua_state();
    // The global keeps the userdata reachable, so the collector cannot free it before the chunk
    // runs.
    lua_newuserdatauv(L, 8, 1);
    lua_setglobal(L, "u");
    // All four functions get the same arguments. The table is no valid index for getuservalue, so
    // the expected message also shows that the refusal comes before that argument is read.
    ASSERT_EQ(luaL_loadstring(L,
                              "local lines = {}\n"
                              "for _, name in ipairs({'getmetatable', 'setmetatable', "
                              "'getuservalue', 'setuservalue'}) do\n"
                              "  lines[#lines + 1] = select(2, pcall(debug[name], u, {}))\n"
                              "end\n"
                              "return table.concat(lines, '\\n')\n"),
              LUA_OK);
    // On failure the error message takes the result's place on the stack, where the assertion
    // reads it.
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
    const char* const WHY = ": userdata belong to the libraries and are not open to scripts";
    EXPECT_EQ(split_lines(lua_tostring(L, -1)),
              (std::vector<std::string>{std::string("debug.getmetatable") + WHY,
                                        std::string("debug.setmetatable") + WHY,
                                        std::string("debug.getuservalue") + WHY,
                                        std::string("debug.setuservalue") + WHY}));
    // The popped string must stay on the stack until here, because lua_tostring returns a pointer
    // into it.
    lua_pop(L, 1);
}

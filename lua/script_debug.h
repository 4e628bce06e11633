#pragma once

struct lua_State;

// The debug library as scripts get it: what it does on Lua functions, Lua frames and tables is
// Lua's, but nothing of the C side is open. Upvalues of C closures, slots of C frames, the
// interpreter's own slots of Lua frames (a loop's counters, a table being built) and full
// userdata (every one belongs to a library) are refused with an error that says so;
// debug.getregistry gives the script a table of its own instead of the registry; sethook and
// debug are removed. Works on the state's open debug library, wherever it is reached from.
void restrict_debug_library(lua_State* L);

#pragma once

#include "lua/script_limits.h"

struct lua_State;
class LuaGame;

// Installs the script API into a fresh state made by new_limited_state: the state's game, then
// the globals renderer, game and INPUT.
void lua_bindings_register(lua_State* L, LuaGame* game);
// Sets the global INPUT table of event-type numbers.
void register_input_constants(lua_State* L);
// The state's game (null: none, and the API does nothing). Kept with the state's limits, out of
// every script's reach; every API call starts here, so it is inline.
inline LuaGame* get_game(lua_State* L) {
    return static_cast<LuaGame*>(limits_of_state(L)->api_game);
}

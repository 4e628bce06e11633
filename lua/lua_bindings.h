#pragma once

#include "lua/script_limits.h"

struct lua_State;
class LuaGame;

// Registry key under which a state keeps its LuaGame (light userdata).
extern const char* const LUAGAME_REGISTRY_KEY;

// Installs the script API into a fresh state made by new_limited_state: the registry entry for
// `game`, then the globals renderer, game and INPUT.
void lua_bindings_register(lua_State* L, LuaGame* game);
// Sets the global INPUT table of event-type numbers.
void register_input_constants(lua_State* L);
// The game as the registry entry names it: null when it is missing or not a light userdata.
LuaGame* game_from_registry(lua_State* L);
// The state's game, or null when the registry entry is missing or not a light userdata. Every
// API call starts here, so it is inline, and the registry is read only once a script could
// have changed it.
inline LuaGame* get_game(lua_State* L) {
    const ScriptLimits* limits = limits_of_state(L);
    if (!limits->registry_exposed) return static_cast<LuaGame*>(limits->api_game);
    return game_from_registry(L);
}

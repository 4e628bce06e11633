#pragma once

struct lua_State;
class LuaGame;

// Registry key under which a state keeps its LuaGame (light userdata).
extern const char* const LUAGAME_REGISTRY_KEY;

// Installs the script API into a fresh state made by new_limited_state: the registry entry for
// `game`, then the globals renderer, game and INPUT.
void lua_bindings_register(lua_State* L, LuaGame* game);
// Sets the global INPUT table of event-type numbers.
void register_input_constants(lua_State* L);
// The state's game, or null when the registry entry is missing or not a light userdata.
LuaGame* get_game(lua_State* L);

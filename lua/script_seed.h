#pragma once
#include <cstdint>

struct lua_State;

// A fixed seed for math.random in every script state created from now on, so that a run can
// be replayed; without one Lua's own start-up seed stands, as on the device.
void set_script_random_seed(uint32_t seed);
void clear_script_random_seed();

// Seeds math.random of a state whose libraries are open, before the script's top level runs.
void apply_script_random_seed(lua_State* L);

#include "lua/script_seed.h"

extern "C" {
#include "lua.h"
#include "lualib.h"
}

namespace {

bool seed_set = false;
uint32_t next_seed = 0;

}  // namespace

void set_script_random_seed(uint32_t seed) {
    seed_set = true;
    next_seed = seed;
}

void clear_script_random_seed() {
    seed_set = false;
}

void apply_script_random_seed(lua_State* L) {
    if (!seed_set) return;
    // Through the library's own function, so the generator is seeded exactly as a script
    // calling math.randomseed(seed) would seed it. Integers are 32 bits: the bits are kept.
    lua_getglobal(L, LUA_MATHLIBNAME);
    lua_getfield(L, -1, "randomseed");
    lua_pushinteger(L, lua_Integer(int32_t(next_seed)));
    lua_call(L, 1, 0);
    lua_pop(L, 1);
}

#include "lua/lua_bindings.h"

#include <cstdio>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include "graphics/low_level_render.h"
#include "host/input_event.h"
#include "lua/lua_game.h"
#include "lua/script_limits.h"

// Every function below first finds its game; without one it does nothing and returns no
// values. Integer arguments go through luaL_checkinteger (integers are 32-bit in this
// interpreter), colours and flags are read for truthiness. An optional argument is absent only
// when fewer arguments were passed; an explicit nil is an ordinary value.
//
// Arguments are passed to the renderer unbounded: its primitives spend work only on what can
// reach the screen, so even a radius of 2 000 000 000 or a line between far-off points is drawn
// exactly and at once.

namespace {

int check_int32(lua_State* L, int arg) {
    int is_integer = 0;
    const lua_Integer value = lua_tointegerx(L, arg, &is_integer);
    // One library call on the common path; the library's own check raises the standard error.
    return int(is_integer ? value : luaL_checkinteger(L, arg));
}

bool has_arg(lua_State* L, int arg) {
    return lua_gettop(L) >= arg;
}

// renderer.clear()
int lua_renderer_clear(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    game->get_renderer()->clear_buffer();
    return 0;
}

// renderer.pixel(x, y, color)
int lua_renderer_pixel(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    const int x = check_int32(L, 1);
    const int y = check_int32(L, 2);
    const bool color = lua_toboolean(L, 3);
    game->get_renderer()->set_pixel(x, y, color);
    return 0;
}

// renderer.rect(x, y, width, height, color [, filled])
int lua_renderer_rect(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    const int x = check_int32(L, 1);
    const int y = check_int32(L, 2);
    const int w = check_int32(L, 3);
    const int h = check_int32(L, 4);
    const bool color = lua_toboolean(L, 5);
    const bool filled = lua_toboolean(L, 6);
    // Both are spans and blocks clipped once: no bound needed.
    if (filled)
        game->get_renderer()->draw_filled_rectangle(x, y, w, h, color, 1);
    else
        game->get_renderer()->draw_rectangle(x, y, w, h, color, 1);
    return 0;
}

// renderer.circle(cx, cy, radius, color [, filled])
int lua_renderer_circle(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    const int cx = check_int32(L, 1);
    const int cy = check_int32(L, 2);
    const int radius = check_int32(L, 3);
    const bool color = lua_toboolean(L, 4);
    const bool filled = lua_toboolean(L, 5);
    LowLevelRenderer* renderer = game->get_renderer();
    if (filled)
        renderer->draw_filled_circle(cx, cy, radius, color);
    else
        renderer->draw_circle(cx, cy, radius, color);
    return 0;
}

// renderer.line(x0, y0, x1, y1, color [, thickness])
int lua_renderer_line(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    const int x0 = check_int32(L, 1);
    const int y0 = check_int32(L, 2);
    const int x1 = check_int32(L, 3);
    const int y1 = check_int32(L, 4);
    const bool color = lua_toboolean(L, 5);
    const int thickness = has_arg(L, 6) ? check_int32(L, 6) : 1;
    game->get_renderer()->draw_line(x0, y0, x1, y1, color, thickness);
    return 0;
}

// renderer.text(x, y, text, color); the text colour stays set afterwards.
int lua_renderer_text(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    const int x = check_int32(L, 1);
    const int y = check_int32(L, 2);
    const char* text = luaL_checkstring(L, 3);
    const bool color = lua_toboolean(L, 4);
    game->get_renderer()->set_text_color(color);
    game->get_renderer()->draw_string(x, y, text, 1);
    return 0;
}

// renderer.triangle(x0, y0, x1, y1, x2, y2, color [, filled])
int lua_renderer_triangle(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    const int x0 = check_int32(L, 1);
    const int y0 = check_int32(L, 2);
    const int x1 = check_int32(L, 3);
    const int y1 = check_int32(L, 4);
    const int x2 = check_int32(L, 5);
    const int y2 = check_int32(L, 6);
    const bool color = lua_toboolean(L, 7);
    const bool filled = lua_toboolean(L, 8);
    LowLevelRenderer* renderer = game->get_renderer();
    if (filled)
        renderer->draw_filled_triangle(x0, y0, x1, y1, x2, y2, color);
    else
        renderer->draw_triangle(x0, y0, x1, y1, x2, y2, color);
    return 0;
}

// game.width()
int lua_game_width(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    lua_pushinteger(L, game->get_width());
    return 1;
}

// game.height()
int lua_game_height(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    lua_pushinteger(L, game->get_height());
    return 1;
}

// game.exit(): the host ends the game after the next update call returns.
int lua_game_exit(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    game->request_exit();
    return 0;
}

// game.set_frame_updates(on)
int lua_game_set_frame_updates(lua_State* L) {
    LuaGame* game = get_game(L);
    if (!game) return 0;
    game->set_frame_updates(lua_toboolean(L, 1));
    return 0;
}

const luaL_Reg RENDERER_FUNCTIONS[] = {
    {"clear",    lua_renderer_clear},
    {"pixel",    lua_renderer_pixel},
    {"rect",     lua_renderer_rect},
    {"circle",   lua_renderer_circle},
    {"line",     lua_renderer_line},
    {"text",     lua_renderer_text},
    {"triangle", lua_renderer_triangle},
    {nullptr,    nullptr},
};

const luaL_Reg GAME_FUNCTIONS[] = {
    {"width",             lua_game_width},
    {"height",            lua_game_height},
    {"exit",              lua_game_exit},
    {"set_frame_updates", lua_game_set_frame_updates},
    {nullptr,             nullptr},
};

struct InputConstant {
    const char* name;
    InputType value;
};

const InputConstant INPUT_CONSTANTS[] = {
    {"NONE",       NONE},
    {"TOUCH_DOWN", TOUCH_DOWN},
    {"TOUCH_MOVE", TOUCH_MOVE},
    {"TOUCH_UP",   TOUCH_UP},
    {"BUTTON_0",   BUTTON_0},
    {"BUTTON_1",   BUTTON_1},
    {"GESTURE",    GESTURE},
    {"FRAME_TICK", FRAME_TICK},
};

}  // namespace

void register_input_constants(lua_State* L) {
    lua_createtable(L, 0, int(sizeof(INPUT_CONSTANTS) / sizeof(INPUT_CONSTANTS[0])));
    for (const InputConstant& constant : INPUT_CONSTANTS) {
        lua_pushinteger(L, constant.value);
        lua_setfield(L, -2, constant.name);
    }
    lua_setglobal(L, "INPUT");
}

void lua_bindings_register(lua_State* L, LuaGame* game) {
    limits_of_state(L)->api_game = game;

    luaL_newlib(L, RENDERER_FUNCTIONS);
    lua_setglobal(L, "renderer");

    luaL_newlib(L, GAME_FUNCTIONS);
    lua_newtable(L);
    lua_setfield(L, -2, "vars");
    lua_setglobal(L, "game");

    register_input_constants(L);
    printf("Lua bindings registered\n");
}

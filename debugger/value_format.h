#pragma once
#include <string>

struct lua_State;

// How the debugger shows Lua values and table keys. Numbers read as the device prints them
// (32-bit, floats as %.7g), strings quoted as Lua would read them back, a value with a
// __tostring metamethod as it gives (run under a budget of its own). Otherwise a table shows
// its entries when it has a few, and how many otherwise, and a function where it was defined:
// unlike an address, both read the same in every run, so that a replayed run shows equal
// values.
std::string quoted_string(const char* text, size_t length);
std::string format_value(lua_State* L, int index);
// `[1]`, `x`, `["a b"]`, `[true]`.
std::string format_key(lua_State* L, int index);
// Whether `text` is a Lua name (and not a reserved word).
bool is_lua_name(const std::string& text);

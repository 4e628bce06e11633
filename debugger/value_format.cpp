#include "debugger/value_format.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include "lua/script_limits.h"

namespace {

constexpr int PREVIEW_ENTRIES = 6;
constexpr size_t PREVIEW_TEXT = 80;

const char* const RESERVED[] = {"and",   "break", "do",   "else", "elseif", "end",
                                "false", "for",   "function", "goto", "if", "in",
                                "local", "nil",   "not",  "or",   "repeat", "return",
                                "then",  "true",  "until", "while"};

std::string number_text(lua_State* L, int index) {
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
}

std::string plain_value(lua_State* L, int index, int depth);

// {x = 1, [2] = "b"} for a few entries, in no particular order but the array's first.
std::string table_preview(lua_State* L, int index, int depth) {
    index = lua_absindex(L, index);
    int64_t entries = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        ++entries;
        lua_pop(L, 1);
    }
    if (entries == 0) return "{}";
    if (entries > PREVIEW_ENTRIES || depth > 0)
        return "table (" + std::to_string(entries) + (entries == 1 ? " entry)" : " entries)");
    // A few entries: listed, the sequence first and then by their key's text, so that two
    // runs list them alike.
    std::string sequence;
    lua_Integer n = 0;
    for (;; ++n) {
        if (lua_rawgeti(L, index, n + 1) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        if (n > 0) sequence += ", ";
        sequence += plain_value(L, -1, depth + 1);
        lua_pop(L, 1);
    }
    std::string named[PREVIEW_ENTRIES];
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        const bool in_sequence = lua_isinteger(L, -2) && lua_tointeger(L, -2) >= 1 &&
                                 lua_tointeger(L, -2) <= n;
        if (!in_sequence && count < PREVIEW_ENTRIES)
            named[count++] = format_key(L, -2) + " = " + plain_value(L, -1, depth + 1);
        lua_pop(L, 1);
    }
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && named[j] < named[j - 1]; --j) named[j].swap(named[j - 1]);
    std::string text = "{" + sequence;
    for (int i = 0; i < count; ++i) text += (text.size() > 1 ? ", " : "") + named[i];
    text += "}";
    if (text.size() > PREVIEW_TEXT)
        return "table (" + std::to_string(entries) + (entries == 1 ? " entry)" : " entries)");
    return text;
}

std::string function_text(lua_State* L, int index) {
    lua_Debug ar;
    lua_pushvalue(L, index);
    lua_getinfo(L, ">S", &ar);
    if (ar.what[0] == 'C') return "function: builtin";
    // The chunk's name (a script's path) without its folder.
    const char* source = ar.source[0] == '@' || ar.source[0] == '=' ? ar.source + 1 : ar.source;
    const char* name = strrchr(source, '/');
    return std::string("function: ") + (name ? name + 1 : source) + ":" +
           std::to_string(ar.linedefined);
}

// What the value's __tostring gives, run in a thread of its own under a budget of its own;
// false when it has none, or it fails or gives no text.
bool tostring_text(lua_State* L, int index, std::string& text) {
    if (!lua_getmetatable(L, index)) return false;
    lua_pushliteral(L, "__tostring");
    lua_rawget(L, -2);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 2);
        return false;
    }
    lua_State* E = lua_newthread(L);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, index);
    lua_xmove(L, E, 2);
    begin_script_call(E);
    const int status = lua_pcall(E, 1, 1, 0);
    end_script_call(E);
    const bool ok = status == LUA_OK && lua_type(E, -1) == LUA_TSTRING;
    if (ok) text = lua_tostring(E, -1);
    lua_pop(L, 3);
    return ok;
}

std::string plain_value(lua_State* L, int index, int depth) {
    std::string named;
    if ((lua_type(L, index) == LUA_TTABLE || lua_type(L, index) == LUA_TUSERDATA) &&
        tostring_text(L, index, named))
        return named;
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        return number_text(L, index);
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return quoted_string(text, length);
    }
    case LUA_TTABLE:
        return table_preview(L, index, depth);
    case LUA_TFUNCTION:
        return function_text(L, index);
    default:
        return luaL_typename(L, index);
    }
}

}  // namespace

bool is_lua_name(const std::string& text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (char c : text)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    for (const char* word : RESERVED)
        if (text == word) return false;
    return true;
}

std::string quoted_string(const char* text, size_t length) {
    std::string quoted = "\"";
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (c < 32 || c == 127) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\%03d", c);
                quoted += escape;
            } else {
                quoted += char(c);
            }
        }
    }
    return quoted + "\"";
}

std::string format_value(lua_State* L, int index) {
    // A preview's entries, each perhaps with its own __tostring call.
    lua_checkstack(L, 16);
    return plain_value(L, lua_absindex(L, index), 0);
}

std::string format_key(lua_State* L, int index) {
    lua_checkstack(L, 16);
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        const std::string key(text, length);
        if (is_lua_name(key)) return key;
        return "[" + quoted_string(text, length) + "]";
    }
    return "[" + plain_value(L, lua_absindex(L, index), 1) + "]";
}

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "lua/lua_test_support.h"
#include "lua/script_limits.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

// The editor files must name exactly what a script game's state holds: every global and every
// field of a global table that a real LuaGame installs, with the same types and the same
// numbers, and nothing more but the script's own callbacks.

namespace {

const std::string SOURCE = KELVO_SOURCE_DIR;
const std::string DEFINITIONS = "editors/lua/kelvo.lua";
const std::string LUACHECK_STD = "editors/luacheck/kelvo.luacheckrc";
const std::set<std::string> CALLBACKS = {"init", "update", "draw"};

std::string editor_fixture(const std::string& name) {
    return SOURCE + "/tests/editors/fixtures/" + name;
}

// Name to what follows it on its line: "renderer.pixel" -> "function", "INPUT.NONE" -> "number 0".
using Listing = std::map<std::string, std::string>;

Listing parse_listing(const std::string& text) {
    Listing listing;
    for (const std::string& line : split_lines(text)) {
        const size_t space = line.find(' ');
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        // A name listed twice keeps both: "global and read_global" then matches neither.
        std::string& entry = listing[line.substr(0, space)];
        entry = entry.empty() ? rest : entry + " and " + rest;
    }
    return listing;
}

// What the walker leaves in game.vars.listing when it runs as a game.
Listing host_listing() {
    ScriptGame run(editor_fixture("walk_globals.lua"));
    EXPECT_TRUE(run.game->is_loaded()) << run.log;
    lua_State* L = run.game->get_lua_state();
    lua_getglobal(L, "game");
    lua_getfield(L, -1, "vars");
    lua_getfield(L, -1, "listing");
    const char* text = lua_tostring(L, -1);
    const std::string listing = text ? text : "";
    lua_pop(L, 3);
    return parse_listing(listing);
}

// A state with every standard library open, as the interpreter's own lua program has it.
class PlainState {
public:
    PlainState() : L(new_limited_state(&limits)) { luaL_openlibs(L); }
    ~PlainState() { close_limited_state(L); }
    // Runs a file with `arguments` already pushed; leaves its first result (or nil) in their place.
    void run(const std::string& path, int arguments = 0) {
        const int base = lua_gettop(L) - arguments;
        int status = luaL_loadfilex(L, path.c_str(), "t");
        if (status == LUA_OK) {
            lua_insert(L, base + 1);
            status = lua_pcall(L, arguments, 1, 0);
        }
        if (status != LUA_OK) {
            ADD_FAILURE() << path << ": " << lua_tostring(L, -1);
            lua_settop(L, base);
            lua_pushnil(L);
        }
    }
    std::string pop_string() {
        const char* text = lua_tostring(L, -1);
        const std::string result = text ? text : "";
        lua_pop(L, 1);
        return result;
    }

    ScriptLimits limits;
    lua_State* L;
};

// The definition file run as plain Lua over the standard libraries, then walked.
Listing definitions_listing(const std::string& path) {
    PlainState state;
    state.run(path);
    lua_pop(state.L, 1);
    state.run(editor_fixture("walk_globals.lua"));
    return parse_listing(state.pop_string());
}

// The std the luacheck configuration selects, flattened; "name kind" per line.
Listing luacheck_listing(const std::string& path) {
    PlainState state;
    lua_State* L = state.L;
    if (luaL_loadfilex(L, path.c_str(), "t") != LUA_OK) {
        ADD_FAILURE() << path << ": " << lua_tostring(L, -1);
        return {};
    }
    // luacheck runs its configuration with only an empty `stds` table to fill.
    lua_newtable(L);
    lua_newtable(L);
    lua_setfield(L, -2, "stds");
    lua_pushvalue(L, -1);
    lua_setupvalue(L, -3, 1);
    lua_insert(L, -2);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        ADD_FAILURE() << path << ": " << lua_tostring(L, -1);
        return {};
    }
    lua_getfield(L, -1, "stds");
    lua_getfield(L, -2, "std");
    if (!lua_isstring(L, -1)) {
        ADD_FAILURE() << path << " selects no std";
        return {};
    }
    lua_gettable(L, -2);
    if (!lua_istable(L, -1)) {
        ADD_FAILURE() << path << " selects a std it does not define";
        return {};
    }
    state.run(editor_fixture("list_luacheck_std.lua"), 1);
    return parse_listing(state.pop_string());
}

std::string kind_of_global(const std::string& name) {
    return CALLBACKS.count(name.substr(0, name.find('.'))) ? "global" : "read_global";
}

}  // namespace

TEST(EditorDefinitions, HostListingHoldsTheApi) {
    const Listing host = host_listing();
    // The walk itself must see what the script API installs, or the checks below prove nothing.
    EXPECT_EQ(host.at("renderer.pixel"), "function");
    EXPECT_EQ(host.at("game.vars"), "table");
    EXPECT_EQ(host.at("INPUT.FRAME_TICK"), "number 7");
    EXPECT_EQ(host.count("io"), 0u);
    EXPECT_EQ(host.count("debug.sethook"), 0u);
    EXPECT_EQ(host.count("init"), 0u);
}

TEST(EditorDefinitions, DefinitionFileNamesWhatTheHostInstalls) {
    const Listing host = host_listing();
    const Listing defined = definitions_listing(SOURCE + "/" + DEFINITIONS);
    for (const auto& [name, what] : host) {
        const auto found = defined.find(name);
        if (found == defined.end())
            ADD_FAILURE() << DEFINITIONS << " lacks " << name << " (" << what
                          << "), which the host installs";
        else if (found->second != what)
            ADD_FAILURE() << DEFINITIONS << " gives " << name << " as " << found->second
                          << ", the host as " << what;
    }
    for (const auto& [name, what] : defined) {
        if (host.count(name)) continue;
        if (CALLBACKS.count(name) && what == "function") continue;
        ADD_FAILURE() << DEFINITIONS << " names " << name << " (" << what
                      << "), which the host lacks";
    }
    for (const std::string& callback : CALLBACKS)
        EXPECT_EQ(defined.count(callback), 1u) << DEFINITIONS << " lacks the callback " << callback;
}

TEST(EditorDefinitions, LuacheckStdNamesWhatTheHostInstalls) {
    const Listing host = host_listing();
    const Listing checked = luacheck_listing(SOURCE + "/" + LUACHECK_STD);
    for (const auto& [name, what] : host) {
        const auto found = checked.find(name);
        if (found == checked.end())
            ADD_FAILURE() << LUACHECK_STD << " lacks " << name << " (" << what
                          << "), which the host installs";
        else if (found->second != kind_of_global(name))
            ADD_FAILURE() << LUACHECK_STD << " lists " << name << " as " << found->second
                          << "; it belongs among the " << kind_of_global(name) << "s";
    }
    for (const auto& [name, kind] : checked) {
        if (host.count(name)) continue;
        if (CALLBACKS.count(name) && kind == "global") continue;
        ADD_FAILURE() << LUACHECK_STD << " names " << name << ", which the host lacks";
    }
    for (const std::string& callback : CALLBACKS)
        EXPECT_EQ(checked.count(callback), 1u) << LUACHECK_STD << " lacks the callback " << callback;
}

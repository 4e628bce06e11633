#include "lua/script_sandbox.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_MODULE_BYTES = 65536;

// Module names are dotted words: "levels" or "lib.sprites"; anything that could name a file
// elsewhere (separators, "..", absolute paths, odd bytes) is refused.
bool is_plain_module_name(const char* name, size_t length) {
    if (length == 0 || name[0] == '.' || name[length - 1] == '.') return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '.') {
            if (name[i + 1] == '.') return false;
        } else if (!word) {
            return false;
        }
    }
    return true;
}

bool lies_inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path real_file = fs::weakly_canonical(file, ec);
    if (ec) return false;
    const fs::path real_folder = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    auto f = real_file.begin();
    for (auto d = real_folder.begin(); d != real_folder.end(); ++d, ++f) {
        if (d->empty()) continue;  // trailing separator
        if (f == real_file.end() || *f != *d) return false;
    }
    return true;
}

// package.searchers entry: looks for <folder>/<name with dots as separators>.lua only.
int searcher_script_folder(lua_State* L) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    if (!is_plain_module_name(name, length) || strlen(name) != length) {
        lua_pushstring(L, "module names may only hold letters, digits, '_', '-' and '.'");
        return 1;
    }
    std::string relative(name, length);
    std::replace(relative.begin(), relative.end(), '.', '/');
    const fs::path folder(lua_tostring(L, lua_upvalueindex(1)));
    const fs::path file = folder / (relative + ".lua");
    std::error_code ec;
    if (!lies_inside(file, folder) || !fs::is_regular_file(file, ec)) {
        lua_pushfstring(L, "no file '%s'", file.string().c_str());
        return 1;
    }
    std::string bytes;
    if (read_script_file(file.string(), MAX_MODULE_BYTES, bytes) != ScriptReadResult::OK)
        return luaL_error(L, "module '%s' cannot be read from '%s'", name, file.string().c_str());
    if (luaL_loadbufferx(L, bytes.data(), bytes.size(), file.string().c_str(), "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s':\n\t%s", name, lua_tostring(L, -1));
    lua_pushstring(L, file.string().c_str());
    return 2;
}

// load() restricted to source text: a binary chunk can be crafted to break the interpreter.
int load_text_only(lua_State* L) {
    if (lua_gettop(L) < 3) lua_settop(L, 3);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void clear_field(lua_State* L, int table, const char* key) {
    lua_pushnil(L);
    lua_setfield(L, table, key);
}

void restrict_package(lua_State* L, const std::string& script_folder) {
    if (lua_getglobal(L, "package") != LUA_TTABLE) {
        lua_pop(L, 1);
        return;
    }
    const int package = lua_gettop(L);
    clear_field(L, package, "loadlib");
    clear_field(L, package, "searchpath");
    lua_pushliteral(L, "");
    lua_setfield(L, package, "cpath");
    lua_pushliteral(L, "");
    lua_setfield(L, package, "path");

    lua_createtable(L, 2, 0);
    if (lua_getfield(L, package, "searchers") == LUA_TTABLE) lua_geti(L, -1, 1);
    else lua_pushnil(L);
    lua_remove(L, -2);
    lua_seti(L, -2, 1);  // the preload searcher
    lua_pushstring(L, script_folder.c_str());
    lua_pushcclosure(L, searcher_script_folder, 1);
    lua_seti(L, -2, 2);
    lua_setfield(L, package, "searchers");
    lua_pop(L, 1);
}

void restrict_base(lua_State* L) {
    lua_pushglobaltable(L);
    const int globals = lua_gettop(L);
    clear_field(L, globals, "dofile");
    clear_field(L, globals, "loadfile");
    lua_getfield(L, globals, "load");
    lua_pushcclosure(L, load_text_only, 1);
    lua_setfield(L, globals, "load");
    if (lua_getfield(L, globals, "debug") == LUA_TTABLE) clear_field(L, lua_gettop(L), "sethook");
    lua_pop(L, 2);
}

}  // namespace

void restrict_script_libraries(lua_State* L, const std::string& script_folder) {
    restrict_base(L);
    restrict_package(L, script_folder);
}

ScriptReadResult read_script_file(const std::string& path, size_t max_bytes, std::string& bytes) {
    bytes.clear();
    std::error_code ec;
    // A folder opens as a stream on some systems and would read as empty.
    if (fs::is_directory(path, ec)) return ScriptReadResult::CANNOT_OPEN;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return ScriptReadResult::CANNOT_OPEN;
    // One byte past the limit is enough to know the file is too large; a huge or endless
    // file (a device) is never read whole.
    bytes.resize(max_bytes + 1);
    file.read(&bytes[0], std::streamsize(bytes.size()));
    if (file.bad()) return ScriptReadResult::CANNOT_OPEN;
    bytes.resize(size_t(file.gcount()));
    if (bytes.empty()) return ScriptReadResult::EMPTY;
    if (bytes.size() > max_bytes) return ScriptReadResult::TOO_LARGE;
    return ScriptReadResult::OK;
}

#include "lua/script_sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

extern "C" {
#include "lauxlib.h"
#include "lbudget.h"
#include "lua.h"
}

#include "lua/lua_bindings.h"
#include "lua/lua_game.h"
#include "lua/script_debug.h"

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
    // Links are resolved first, so a link inside the folder cannot point out of it.
    return std::mismatch(real_folder.begin(), real_folder.end(), real_file.begin(),
                         real_file.end()).first == real_folder.end();
}

// What a module file gave.
enum class ModuleFile { MISSING, UNREADABLE, COMPILED, NOT_COMPILED };

// Reads `file` if it is a regular file inside `folder` and compiles it, pushing the chunk or
// the compiler's message. A Lua error jumps past C++ destructors, so nothing in here raises
// one (the parser runs protected and answers with a status) and the caller raises its errors
// once the C++ objects are gone.
ModuleFile compile_module_file(lua_State* L, const char* file, const char* folder) noexcept {
    try {
        std::error_code ec;
        if (!lies_inside(file, folder) || !fs::is_regular_file(file, ec)) return ModuleFile::MISSING;
        std::string bytes;
        if (read_script_file(file, MAX_MODULE_BYTES, bytes) != ScriptReadResult::OK)
            return ModuleFile::UNREADABLE;
        return luaL_loadbufferx(L, bytes.data(), bytes.size(), file, "t") == LUA_OK
                   ? ModuleFile::COMPILED
                   : ModuleFile::NOT_COMPILED;
    } catch (...) {
        // Only an allocation of the host's can fail here, and nothing was pushed.
        return ModuleFile::UNREADABLE;
    }
}

// package.searchers entry: looks for <script folder>/<name with dots as separators>.lua only.
// The folder comes from the game itself, not from anything a script could rewrite. Every
// string it builds is the interpreter's, so a Lua error leaves nothing of the host's behind.
int searcher_script_folder(lua_State* L) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    if (!is_plain_module_name(name, length)) {
        lua_pushstring(L, "module names may only hold letters, digits, '_', '-' and '.'");
        return 1;
    }
    const LuaGame* game = get_game(L);
    if (!game) {
        lua_pushstring(L, "no script folder");
        return 1;
    }
    const char* folder = game->get_script_folder().c_str();
    const char* relative = luaL_gsub(L, name, ".", "/");
    const char* separator = folder[0] && folder[strlen(folder) - 1] == '/' ? "" : "/";
    const char* file = lua_pushfstring(L, "%s%s%s.lua", folder, separator, relative);
    const int file_slot = lua_gettop(L);
    switch (compile_module_file(L, file, folder)) {
    case ModuleFile::MISSING:
        lua_pushfstring(L, "no file '%s'", file);
        return 1;
    case ModuleFile::UNREADABLE:
        return luaL_error(L, "module '%s' cannot be read from '%s'", name, file);
    case ModuleFile::NOT_COMPILED:
        return luaL_error(L, "error loading module '%s':\n\t%s", name, lua_tostring(L, -1));
    case ModuleFile::COMPILED:
        break;
    }
    lua_pushvalue(L, file_slot);
    return 2;
}

// The stack slot that keeps the reader's last piece alive while the chunk is parsed.
constexpr int READER_SLOT = 5;

// A reader that is a C function (load(collectgarbage)) runs no instruction the time hook could
// stop, and may hand the lexer one byte a call of an endless token: each call takes a step.
const char* piece_reader(lua_State* L, void*, size_t* size) {
    luai_budgetstep(L);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, READER_SLOT);
    return lua_tolstring(L, READER_SLOT, size);
}

// load(chunk [, chunkname [, mode [, env]]]) for source text only, whatever the mode says: a
// binary chunk can be crafted to break the interpreter. It holds no reference to the library's
// own load, so none can be dug out through the debug library.
int load_text_only(lua_State* L) {
    const int env = lua_isnone(L, 4) ? 0 : 4;
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    int status;
    if (text) {
        const char* chunk_name = luaL_optstring(L, 2, text);
        status = luaL_loadbufferx(L, text, length, chunk_name, "t");
    } else {
        const char* chunk_name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, READER_SLOT);
        status = lua_load(L, piece_reader, nullptr, chunk_name, "t");
    }
    if (status != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env) {
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

void clear_field(lua_State* L, int table, const char* key) {
    lua_pushnil(L);
    lua_setfield(L, table, key);
}

void restrict_package(lua_State* L) {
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
    lua_pushcfunction(L, searcher_script_folder);
    lua_seti(L, -2, 2);
    lua_setfield(L, package, "searchers");
    lua_pop(L, 1);
}

void restrict_base(lua_State* L) {
    lua_pushglobaltable(L);
    const int globals = lua_gettop(L);
    clear_field(L, globals, "dofile");
    clear_field(L, globals, "loadfile");
    lua_pushcfunction(L, load_text_only);
    lua_setfield(L, globals, "load");
    lua_pop(L, 1);
}

}  // namespace

void restrict_script_libraries(lua_State* L) {
    restrict_base(L);
    restrict_package(L);
    restrict_debug_library(L);
}

std::string script_folder_of(const std::string& script_path) {
    const std::string folder = fs::path(script_path).parent_path().string();
    return folder.empty() ? "." : folder;
}

ScriptReadResult read_script_file(const std::string& path, size_t max_bytes, std::string& bytes) {
    bytes.clear();
    // Only a regular file is read. Opening without blocking means a FIFO or a device put in
    // the script's place is refused at once instead of waited on (or read without end).
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return ScriptReadResult::CANNOT_OPEN;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return ScriptReadResult::CANNOT_OPEN;
    }
    // One byte past the limit is enough to know the file is too large.
    bytes.resize(max_bytes + 1);
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = read(fd, &bytes[filled], bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            bytes.clear();
            return ScriptReadResult::CANNOT_OPEN;
        }
        if (got == 0) break;
        filled += size_t(got);
    }
    close(fd);
    bytes.resize(filled);
    if (bytes.empty()) return ScriptReadResult::EMPTY;
    if (bytes.size() > max_bytes) return ScriptReadResult::TOO_LARGE;
    return ScriptReadResult::OK;
}

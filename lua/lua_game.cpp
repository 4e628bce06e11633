#include "lua/lua_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include "lua/lua_bindings.h"
#include "lua/script_sandbox.h"
#include "lua/script_seed.h"

namespace {

// Exactly the libraries of the device: no io, no os.
const luaL_Reg SCRIPT_LIBRARIES[] = {
    {LUA_GNAME,       luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_COLIBNAME,   luaopen_coroutine},
    {LUA_TABLIBNAME,  luaopen_table},
    {LUA_STRLIBNAME,  luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
    {LUA_UTF8LIBNAME, luaopen_utf8},
    {LUA_DBLIBNAME,   luaopen_debug},
};

// Runs in protected mode so that a failure while setting up cannot abort the program.
int set_up_state(lua_State* L) {
    LuaGame* game = static_cast<LuaGame*>(lua_touserdata(L, 1));
    for (const luaL_Reg& library : SCRIPT_LIBRARIES) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    apply_script_random_seed(L);
    restrict_script_libraries(L);
    lua_bindings_register(L, game);
    return 0;
}

// Looking a global up may run a script's __index metamethod (a "strict globals" guard, say),
// which may raise an error; it must not do so outside a protected call. That metamethod can
// also reach this function through the debug library and call it with anything.
int fetch_global(lua_State* L) {
    lua_getglobal(L, luaL_checkstring(L, 1));
    return 1;
}

// An error text is the script's own and may be as long as its memory allows; the host keeps
// and logs at most this many bytes of it, so a script's errors cost the host little.
constexpr size_t MAX_ERROR_TEXT = 16384;

// `text`, cut after MAX_ERROR_TEXT bytes (not inside a UTF-8 sequence) and then marked "...".
std::string error_text(const char* text) {
    const size_t length = strnlen(text, MAX_ERROR_TEXT + 1);
    if (length <= MAX_ERROR_TEXT) return std::string(text, length);
    size_t cut = MAX_ERROR_TEXT;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text, cut) + "...";
}

// Every LuaGame of the process, for the runner's count of script errors.
uint64_t logged_errors = 0;
void (*error_listener)(const char* line) = nullptr;
bool listener_replaces_log = false;
const LuaGame::Observer* observer = nullptr;

// Error lines are logged like every line of the host, and also (or instead) handed to the
// listener.
void log_error_line(const std::string& line) {
    if (!error_listener || !listener_replaces_log) printf("%s\n", line.c_str());
    if (error_listener) error_listener(line.c_str());
}

}  // namespace

uint64_t LuaGame::errors_logged() {
    return logged_errors;
}

void LuaGame::set_error_listener(void (*listener)(const char* line), bool instead_of_log) {
    error_listener = listener;
    listener_replaces_log = instead_of_log;
}

void LuaGame::set_observer(const Observer* new_observer) {
    observer = new_observer;
}

LuaGame::LuaGame(const char* script_path, uint16_t width, uint16_t height,
                 LowLevelRenderer* renderer, LowLevelGUI* gui, InputManager* input)
    : Game(width, height, renderer, gui, input),
      script_path(script_path ? script_path : ""),
      script_folder(script_folder_of(this->script_path)) {
    if (!create_state()) {
        set_error("Failed to create Lua state");
        log_error_line("LuaGame: " + error_message);
        return;
    }
    if (observer && observer->attached) observer->attached(*this, observer->data);
    const uint64_t errors_before = logged_errors;
    loaded = load_script();
    // A script that did not load is one error, whether or not an error line came first.
    if (!loaded && logged_errors == errors_before) ++logged_errors;
    if (loaded)
        printf("LuaGame: Successfully loaded %s\n", this->script_path.c_str());
    else
        log_error_line("LuaGame: Failed to load " + this->script_path + ": " + error_message);
}

LuaGame::~LuaGame() {
    if (lua_state && observer && observer->detaching) observer->detaching(*this, observer->data);
    if (lua_state) close_limited_state(lua_state);
}

bool LuaGame::create_state() {
    lua_state = new_limited_state(&limits);
    if (!lua_state) return false;
    lua_setwarnf(lua_state, on_warning, this);
    lua_pushcfunction(lua_state, set_up_state);
    lua_pushlightuserdata(lua_state, this);
    if (lua_pcall(lua_state, 1, 0, 0) == LUA_OK) return true;
    close_limited_state(lua_state);
    lua_state = nullptr;
    return false;
}

bool LuaGame::load_script() {
    std::string source;
    switch (read_script_file(script_path, MAX_SCRIPT_BYTES, source)) {
    case ScriptReadResult::CANNOT_OPEN:
        set_error("Failed to open file: " + script_path);
        return false;
    case ScriptReadResult::EMPTY:
        set_error("Script file is empty");
        return false;
    case ScriptReadResult::TOO_LARGE:
        set_error("Script file too large (> 64KB)");
        return false;
    case ScriptReadResult::OK:
        break;
    }
    // Source text only: a precompiled chunk could be crafted to corrupt the interpreter.
    if (luaL_loadbufferx(lua_state, source.data(), source.size(), script_path.c_str(), "t") !=
        LUA_OK) {
        report_error("load script");
        return false;
    }
    begin_script_call(lua_state);
    const int status = protected_call(0, 0);
    end_script_call(lua_state);
    if (status != LUA_OK) {
        report_error("execute script");
        return false;
    }
    return true;
}

void LuaGame::set_error(std::string message) {
    error_message = std::move(message);
    ++error_count;
    ++logged_errors;
}

void LuaGame::report_error(const char* phase) {
    const char* text = lua_tostring(lua_state, -1);
    if (text) log_error(phase, text);
    lua_pop(lua_state, 1);
}

void LuaGame::log_error(const char* phase, const char* text) {
    const std::string kept = error_text(text);
    set_error(std::string(phase) + ": " + kept);
    log_error_line(std::string("LuaGame Error [") + phase + "]: " + kept);
}

// Lua turns an error in a finalizer into the warning "error in __gc (MESSAGE)", given in
// pieces; that one is reported like any script error, under the phase "__gc". Other warnings
// (the script's own warn calls) are dropped, as without a warning function.
void LuaGame::on_warning(void* game_pointer, const char* piece, int to_be_continued) {
    static const std::string HEAD = "error in __gc (";
    LuaGame* game = static_cast<LuaGame*>(game_pointer);
    try {
        // The head and one byte more than an error line keeps are enough to tell what to log.
        const size_t length = strlen(piece);
        const size_t room = HEAD.size() + MAX_ERROR_TEXT + 1;
        game->warning.append(piece, std::min(length, room - std::min(room, game->warning.size())));
        game->warning_length += length;
        if (length) game->warning_last = piece[length - 1];
        if (to_be_continued) return;
        std::string text;
        text.swap(game->warning);
        const bool whole = text.size() == game->warning_length;
        const char last = game->warning_last;
        game->warning_length = 0;
        game->warning_last = 0;
        if (text.size() <= HEAD.size() || text.compare(0, HEAD.size(), HEAD) != 0 || last != ')')
            return;
        // A text that was cut is longer than an error line keeps, and is marked as cut there.
        text = text.substr(HEAD.size(), text.size() - HEAD.size() - (whole ? 1 : 0));
        // What Lua says for a value that is not text, which is swallowed like elsewhere.
        if (text != "error object is not a string") game->log_error("__gc", text.c_str());
    } catch (...) {
        // Called from inside Lua: nothing may unwind through it.
        game->warning.clear();
        game->warning_length = 0;
        game->warning_last = 0;
    }
}

int LuaGame::protected_call(int nargs, int nresults) {
    if (!observer || !observer->message_handler) return lua_pcall(lua_state, nargs, nresults, 0);
    // The handler goes below the function, and away again after the call.
    const int handler = lua_gettop(lua_state) - nargs;
    lua_pushcfunction(lua_state, observer->message_handler);
    lua_insert(lua_state, handler);
    const int status = lua_pcall(lua_state, nargs, nresults, handler);
    lua_remove(lua_state, handler);
    return status;
}

bool LuaGame::call_lua_function(const char* name, int nargs, int nresults) {
    begin_script_call(lua_state);
    const int status = protected_call(nargs, nresults);
    end_script_call(lua_state);
    if (status == LUA_OK) return true;
    report_error(name);
    return false;
}

int LuaGame::fetch_callback(const char* name) {
    lua_pushcfunction(lua_state, fetch_global);
    lua_pushstring(lua_state, name);
    begin_script_call(lua_state);
    const int status = lua_pcall(lua_state, 1, 1, 0);
    end_script_call(lua_state);
    if (status == LUA_OK) return lua_type(lua_state, -1);
    report_error(name);
    return LUA_TNONE;
}

void LuaGame::init() {
    if (!loaded) return;
    const int type = fetch_callback("init");
    if (type == LUA_TNONE) return;
    if (type == LUA_TFUNCTION) {
        call_lua_function("init", 0, 0);
        return;
    }
    lua_pop(lua_state, 1);
    printf("LuaGame: Warning - no init() function found\n");
}

bool LuaGame::update(const InputEvent& event) {
    if (!loaded) return false;
    const int type = fetch_callback("update");
    if (type == LUA_TNONE) return false;
    if (type != LUA_TFUNCTION) {
        lua_pop(lua_state, 1);
        return false;
    }
    lua_createtable(lua_state, 0, 5);
    lua_pushinteger(lua_state, event.type);
    lua_setfield(lua_state, -2, "type");
    lua_pushinteger(lua_state, event.x);
    lua_setfield(lua_state, -2, "x");
    lua_pushinteger(lua_state, event.y);
    lua_setfield(lua_state, -2, "y");
    lua_pushinteger(lua_state, event.button_id);
    lua_setfield(lua_state, -2, "button_id");
    lua_pushboolean(lua_state, event.valid);
    lua_setfield(lua_state, -2, "valid");
    if (!call_lua_function("update", 1, 1)) return false;
    const bool changed = lua_toboolean(lua_state, -1);
    lua_pop(lua_state, 1);
    return changed;
}

void LuaGame::draw() {
    if (!loaded) return;
    const int type = fetch_callback("draw");
    if (type == LUA_TFUNCTION)
        call_lua_function("draw", 0, 0);
    else if (type != LUA_TNONE)
        lua_pop(lua_state, 1);
}

bool LuaGame::wants_to_exit() const {
    return exit_requested;
}

bool LuaGame::wants_frame_updates() const {
    return frame_updates;
}

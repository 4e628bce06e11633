#pragma once
#include <cstdint>
#include <string>

#include "framework/game.h"
#include "lua/script_limits.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// A game whose logic is one Lua script. The constructor creates a fresh interpreter, installs
// the script API and runs the script; init, update and draw then reach the script's global
// functions of the same names. Errors are logged and kept in error_message; they never stop
// the host, and a script that did not load leaves the game inert.
class LuaGame : public Game {
public:
    static constexpr size_t MAX_SCRIPT_BYTES = 65536;

    LuaGame(const char* script_path, uint16_t width, uint16_t height, LowLevelRenderer* renderer,
            LowLevelGUI* gui, InputManager* input);
    ~LuaGame() override;

    void init() override;
    bool update(const InputEvent& event) override;
    void draw() override;
    bool wants_to_exit() const override;
    bool wants_frame_updates() const override;

    // What the script API and tests need to see.
    LowLevelRenderer* get_renderer() const { return renderer; }
    uint16_t get_width() const { return width; }
    uint16_t get_height() const { return height; }
    lua_State* get_lua_state() const { return lua_state; }
    const std::string& get_script_path() const { return script_path; }
    // The folder modules are looked up in.
    const std::string& get_script_folder() const { return script_folder; }
    const std::string& get_error_message() const { return error_message; }
    // Errors logged so far (each one replaced error_message); a watcher compares counts to see
    // a new error even when its text repeats the last one.
    uint32_t get_error_count() const { return error_count; }
    bool is_loaded() const { return loaded; }
    // The most the script's state has held at once, in bytes.
    size_t memory_peak() const { return limits.memory_peak; }
    // game.exit and game.set_frame_updates.
    void request_exit() { exit_requested = true; }
    void set_frame_updates(bool on) { frame_updates = on; }

    // Script errors logged by every LuaGame so far; a script that did not load counts once.
    static uint64_t errors_logged();
    // Also hands every error line the host logs to `listener` (null: none), so that a tool
    // that silences the log can still show the errors; `instead_of_log` keeps the lines off
    // the log, for a tool that shows them elsewhere.
    static void set_error_listener(void (*listener)(const char* line),
                                   bool instead_of_log = false);

    // A debugger's view of the script states: `attached` right after a state is set up, before
    // the script's top level runs; `detaching` before it closes. `message_handler`, when set,
    // is the message handler of every call into the script (the top level and the callbacks):
    // it sees the stack where the error was raised and must return the error value unchanged.
    struct Observer {
        void (*attached)(LuaGame& game, void* data) = nullptr;
        void (*detaching)(LuaGame& game, void* data) = nullptr;
        lua_CFunction message_handler = nullptr;
        void* data = nullptr;
    };
    // Null: none. The observer must outlive every game made while it is set.
    static void set_observer(const Observer* observer);

private:
    bool create_state();
    bool load_script();
    // Pushes the global `name` and returns its type; on an error raised while looking it up,
    // reports it under that name, pushes nothing and returns LUA_TNONE.
    int fetch_callback(const char* name);
    bool call_lua_function(const char* name, int nargs, int nresults);
    int protected_call(int nargs, int nresults);
    void report_error(const char* phase);
    void log_error(const char* phase, const char* text);
    static void on_warning(void* game, const char* piece, int to_be_continued);
    void set_error(std::string message);

    lua_State* lua_state = nullptr;
    std::string script_path;
    std::string script_folder;
    std::string error_message;
    uint32_t error_count = 0;
    bool loaded = false;
    bool exit_requested = false;
    bool frame_updates = false;
    ScriptLimits limits;
    // A warning whose pieces are still coming: as much of it as an error line keeps, how many
    // bytes came in all, and the last of them.
    std::string warning;
    size_t warning_length = 0;
    char warning_last = 0;
};

#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct lua_State;
struct lua_Debug;
struct Proto;
struct CallInfo;
class LuaGame;

// A breakpoint on a line of the game's script, as asked for and as placed.
struct LineBreakpoint {
    int requested_line = 0;
    int line = 0;           // where it holds: the line asked for, or the next one with code
    bool verified = false;
    std::string message;    // why it moved, or why it holds nowhere
    std::string condition;  // a Lua expression: stops only when it is true
    int64_t hit_target = 0; // stops only at this hit (0: at every hit)
    std::string log_message;
    int64_t hits = 0;
};

// Why the script stopped.
struct StopInfo {
    std::string reason;  // breakpoint, step, pause, entry, exception
    std::string text;    // the error message of an exception
    int line = 0;        // the breakpoint's line
};

// The debugger's side of a script state: a hook that costs next to nothing where no breakpoint
// can be hit (with breakpoints, a call hook turns the line hook on only in the functions whose
// lines hold them; without, there is no hook), stepping, pausing and stops on errors.
// No count hook runs meanwhile (it would send every instruction down Lua's slow path): when a
// request comes while the script runs, interrupt() (safe in a signal handler) sets one on the
// running threads, and at the next instruction the session answers the request (`tick`), also
// in an endless loop. It coexists with the time budget (set_debug_hook), and a stop suspends
// the budget.
//
// Everything the hook does but for interruptions depends only on the script's run and the
// calls made on the debugger, so a replay that makes the same calls at the same stops sees the
// same stops and line events: that is how the session runs backwards.
class LuaDebugger {
public:
    enum class Step { NONE, NEXT, IN, OUT };

    struct Callbacks {
        // The script is stopped (its state is to be looked at); returns when it is to go on,
        // after resume() or abort_script().
        std::function<void(lua_State* thread, int first_level, const StopInfo& stop)> stopped;
        // At the instruction after an interrupt() while script code runs.
        std::function<void()> tick;
        // A log point's message, its {expressions} filled in.
        std::function<void(const std::string& text)> log_point;
        // Evaluates a breakpoint's condition or a log point's expression in the stopped
        // thread's frame `level`; false with the error text when it fails.
        std::function<bool(lua_State* thread, int level, const std::string& expression,
                           std::string& value, bool& truth)>
            evaluate;
    };

    explicit LuaDebugger(Callbacks callbacks);
    ~LuaDebugger();

    // The game being debugged; attach is called before its script's top level runs.
    void attach(LuaGame& game);
    void detach(LuaGame& game);
    bool attached() const { return state != nullptr; }
    // The script's chunk name: its path as the game was given it.
    const std::string& script_path() const { return chunk_name; }
    lua_State* main_thread() const { return state; }
    // The observer to hand LuaGame::set_observer while this debugger lives.
    static const void* observer();

    void set_stop_on_entry(bool on) { stop_on_entry = on; }
    // Places breakpoints in the script file at `path` (read afresh for its lines with code).
    std::vector<LineBreakpoint> set_breakpoints(const std::string& path,
                                                std::vector<LineBreakpoint> wanted);
    void set_break_on_error(bool on) { break_on_error = on; }
    // Stops at the next line of script code that runs.
    void request_pause();
    // The script's running threads call `tick` at their next instruction. Safe in a signal
    // handler, and a no-op while no script code runs.
    static void interrupt();
    // At a stop: how the script goes on.
    void resume(Step step);
    // The running call ends at its next instruction, by an error no pcall keeps; every later
    // call too, until the next attach.
    void abort_script();
    bool aborting() const { return abort; }
    // While evaluating in a stopped state, the script's code does not stop.
    void set_evaluating(bool on) { evaluating = on; }

    // Counters of the run so far, for replays.
    uint64_t line_events() const { return line_count; }
    // A new run begins: its line events and ticks count from zero.
    void reset_counters() {
        line_count = 0;
        forced_line = 0;
        observe_all = false;
        all_count = 0;
        forced_all = 0;
    }
    // Stops at line event `line_event` with `reason` (a replay going to a point no stop marks).
    void set_forced_stop(uint64_t line_event, const std::string& reason);
    // From now on every line is seen (and counted by all_line_events, from zero), while the
    // stops, and line_events, stay what they would be without: a replay finding the line run
    // before a stop. set_forced_all_stop stops at such a line.
    void observe_all_lines(bool on);
    uint64_t all_line_events() const { return all_count; }
    void set_forced_all_stop(uint64_t line, const std::string& reason);

    LuaDebugger(const LuaDebugger&) = delete;
    LuaDebugger& operator=(const LuaDebugger&) = delete;

private:
    static void hook(lua_State* L, lua_Debug* ar);
    static int message_handler(lua_State* L);
    static void on_attached(LuaGame& game, void* data);
    static void on_detaching(LuaGame& game, void* data);

    // False when the call is to end (abort).
    bool on_event(lua_State* L, lua_Debug* ar);
    void on_line(lua_State* L, lua_Debug* ar);
    void stop(lua_State* L, int first_level, const StopInfo& info);
    bool breakpoint_stops(lua_State* L, LineBreakpoint& breakpoint);
    bool step_stops(lua_State* L) const;
    int mask_for(const CallInfo* ci);
    int mask_on_call(lua_State* L, const CallInfo* ci);
    void apply_mask(lua_State* L, int mask);
    bool in_script(const Proto* p);
    bool holds_breakpoint(const Proto* p);
    bool line_everywhere() const;
    std::string fill_log_message(lua_State* L, const std::string& message);

    Callbacks callbacks;
    lua_State* state = nullptr;
    std::string chunk_name;
    bool stop_on_entry = false;
    bool break_on_error = false;
    bool entry_pending = false;
    bool pause_pending = false;
    bool abort = false;
    bool evaluating = false;
    bool in_hook = false;
    Step step = Step::NONE;
    lua_State* step_thread = nullptr;
    int step_depth = 0;
    uint64_t step_outer_call = 0;
    uint64_t outer_calls = 0;
    uint64_t line_count = 0;
    uint64_t forced_line = 0;
    std::string forced_reason;
    bool observe_all = false;
    uint64_t all_count = 0;
    uint64_t forced_all = 0;
    std::string forced_all_reason;
    std::map<int, LineBreakpoint> breakpoints;  // by the line where each holds
    std::unordered_map<const Proto*, bool> proto_has_breakpoint;
    std::unordered_map<const Proto*, bool> proto_in_script;
    struct HoldsCache {
        const Proto* proto = nullptr;
        bool holds = false;
    };
    static constexpr size_t HOLDS_CACHE_SIZE = 256;
    HoldsCache holds_cache[HOLDS_CACHE_SIZE];
    void forget_prototypes();
};

// The lines of a Lua source that hold code, as a line hook sees them; false when it does not
// compile (`error` says why).
bool lines_with_code(const std::string& source, const std::string& chunk_name,
                     std::set<int>& lines, std::string& error);

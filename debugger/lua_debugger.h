#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "debugger/data_watches.h"
#include "debugger/run_position.h"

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

// Why the script stopped, and where.
struct StopInfo {
    std::string reason;       // breakpoint, step, pause, entry, exception, data breakpoint
    std::string text;         // the error message of an exception
    int line = 0;             // the breakpoint's line
    std::string description;  // a data breakpoint's change: "score: 10 → 30"
    int64_t data_breakpoint = 0;
    RunPosition position;
    int visit = -1;           // a visit (set_visits): its index
};

// The debugger's side of a script state: breakpoints, data breakpoints, stepping, pausing,
// stops on errors, and the moments of the run a replay is to visit.
//
// It costs next to nothing where nothing can stop: our Lua patch marks the functions whose
// lines hold breakpoints (or that set a watched variable), and only their code turns the line
// hook on (a call and return hook follow it into the functions it calls, until it returns);
// elsewhere there is no hook at all. A watched table is marked too, and the interpreter tells
// of every write into it. No count hook runs meanwhile: when a request comes while the script
// runs, interrupt() (safe in a signal handler) sets one on the running threads, and at the
// next instruction the session answers the request (`tick`), also in an endless loop. It
// coexists with the time budget (set_debug_hook), and a stop suspends the budget.
//
// Everything it does but for interruptions depends only on the script's run and the calls
// made on it, and the work it does in the script's state that a run does not repeat
// (conditions, log messages) counts neither on the clock nor among the things made: so a
// replay of the run sees every moment where the first run saw it.
class LuaDebugger {
public:
    enum class Step { NONE, NEXT, IN, OUT };
    // LIVE: breakpoints, data breakpoints, errors (when asked), steps, pauses and the entry
    // stop the script. SEARCH: where breakpoints, data breakpoints and errors would have stopped
    // a run from its start is told (`candidate`) and the script goes on. QUIET: nothing stops;
    // hits and changes are counted as in the others. Visits are made in every mode.
    enum class Mode { LIVE, SEARCH, QUIET };

    struct Callbacks {
        // The script is stopped (its state is to be looked at); returns when it is to go on,
        // after resume() or abort_script().
        std::function<void(lua_State* thread, int first_level, const StopInfo& stop)> stopped;
        // At the instruction after an interrupt() while script code runs.
        std::function<void()> tick;
        // A log point's message, its {expressions} filled in.
        std::function<void(int line, const std::string& text)> log_point;
        // Evaluates a breakpoint's condition or a log point's expression in the stopped
        // thread's frame `level`; false with the error text when it fails.
        std::function<bool(lua_State* thread, int level, const std::string& expression,
                           std::string& value, bool& truth)>
            evaluate;
        // SEARCH: where the script would have stopped.
        std::function<void(const StopInfo& stop)> candidate;
        // A data breakpoint stopped watching (a local whose function returned).
        std::function<void(int64_t id, const std::string& why)> watch_ended;
    };

    explicit LuaDebugger(Callbacks callbacks);
    ~LuaDebugger();

    // A run begins: its clock, what it makes and the breakpoints' hits count from zero (also
    // across the states of the games it starts, one after another).
    void begin_run();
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
    // Hits so far, by the line where a breakpoint holds, to keep across a replay.
    std::map<int, int64_t> breakpoint_hits() const;
    void set_breakpoint_hits(const std::map<int, int64_t>& hits);
    void set_break_on_error(bool on) { break_on_error = on; }
    // False: more than DataWatches::MOST.
    bool set_data_breakpoints(std::vector<DataBreakpoint> breakpoints);
    DataWatches& watches() { return data; }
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

    // For a replay (set before its run starts).
    void set_mode(Mode mode);
    // SEARCH: from this tick on every line run is a candidate too (reason "step").
    void search_lines_from(uint64_t tick) { lines_from = tick; }
    // The moments at which `stopped` is to be called with StopInfo::visit set, in order; one
    // passed without being met (the run went another way) is visited at the next line.
    void set_visits(std::vector<RunPosition> positions);
    // Where the script's first line ran, once it ran.
    RunPosition entry_position() const { return entry_at; }
    // Between frames: changes of watched variables that were made where nothing watched
    // (through the debug library) stop at the next line.
    void look_at_watches();
    // From the next attach on, what naming a variable needs is noted (DataWatches).
    void set_recording(bool on, std::set<int> functions = {});
    // DataWatches::place_now, at a stop.
    void place_watches_now(const std::map<int64_t, int>& anchors);

    LuaDebugger(const LuaDebugger&) = delete;
    LuaDebugger& operator=(const LuaDebugger&) = delete;

private:
    friend struct MarksDispatch;
    static void hook(lua_State* L, lua_Debug* ar);
    static int message_handler(lua_State* L);
    static void on_attached(LuaGame& game, void* data);
    static void on_detaching(LuaGame& game, void* data);

    // From the interpreter (ldbgmark.h).
    void on_alarm(lua_State* L);
    void on_entered(lua_State* L);
    void on_written(lua_State* L, void* table);
    void on_made(lua_State* L, void* object);
    bool ours(lua_State* L) const;

    // False when the call is to end (abort).
    bool on_event(lua_State* L, lua_Debug* ar);
    void on_line(lua_State* L, lua_Debug* ar);
    void on_first_line(lua_State* L, const CallInfo* ci);
    void stop(lua_State* L, int first_level, const StopInfo& info);
    bool breakpoint_stops(lua_State* L, LineBreakpoint& breakpoint);
    bool data_stops(lua_State* L, const WatchChange& change);
    void end_watches(const std::vector<std::pair<int64_t, std::string>>& ended);
    bool step_stops(lua_State* L) const;
    int mask_for(lua_State* L, const CallInfo* ci);
    int mask_on_call(lua_State* L, const CallInfo* ci);
    void apply_mask(lua_State* L, int mask);
    void force_line(lua_State* L);
    bool in_script(const Proto* p);
    bool holds_breakpoint(const Proto* p) const;
    bool wants_lines(const Proto* p) const;
    bool line_everywhere() const;
    void mark_functions();
    void schedule_alarm(lua_State* L);
    void arm(lua_State* L);
    bool visit_due(const RunPosition& here) const;
    void counting_made();
    std::string fill_log_message(lua_State* L, const std::string& message);

    Callbacks callbacks;
    lua_State* state = nullptr;
    const void* global = nullptr;  // the state's global_State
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
    Mode mode = Mode::LIVE;
    uint64_t lines_from = UINT64_MAX;
    bool lines_everywhere = false;  // SEARCH: every line from lines_from on
    std::vector<RunPosition> visits;
    size_t next_visit = 0;
    lua_State* armed = nullptr;     // the thread whose lines look for the next visit
    lua_State* forced = nullptr;    // the thread whose next line tells of a watched write
    std::vector<WatchChange> pending_changes;  // seen at a return or between frames
    bool alarm_pending = false;     // the alarm came inside the hook
    uint64_t made_count = 0;
    RunPosition entry_at;
    bool entry_seen = false;
    std::map<int, LineBreakpoint> breakpoints;  // by the line where each holds
    std::vector<const Proto*> functions;        // the script's, the main chunk first
    int main_ref = -2;                          // LUA_NOREF: the main chunk's closure, kept
    std::set<const Proto*> holders;             // those whose lines hold a breakpoint
    std::map<const Proto*, bool> proto_in_script;
    DataWatches data;
};

// The lines of a Lua source that hold code, as a line hook sees them; false when it does not
// compile (`error` says why).
bool lines_with_code(const std::string& source, const std::string& chunk_name,
                     std::set<int>& lines, std::string& error);

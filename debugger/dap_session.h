#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/window_event.h"
#include "debugger/debug_channel.h"
#include "debugger/lua_debugger.h"
#include "kelvo_run/run_options.h"

class Run;
class WindowSession;
class StoppedState;
class StdoutCapture;
class LineBuffer;
struct lua_State;

// The window of a debugged run in window mode; an SFML unit provides it.
class DapWindow {
public:
    virtual ~DapWindow() = default;
    // The window's events since the last call (a close request among them).
    virtual std::vector<WindowEvent> poll() = 0;
    // Shows the picture, marked as paused while the script is stopped.
    virtual void show(const uint8_t* picture, bool paused) = 0;
    // Waits out the rest of the frame's time.
    virtual void wait_frame() = 0;
};
// Opens the window for a run of `options` showing the game `name`; null with `error` set.
using DapWindowOpener = std::function<std::unique_ptr<DapWindow>(
    const RunOptions& options, const std::string& name, std::string& error)>;

// kelvo_run --dap: one debugging session over a channel. It launches the run the client asks
// for, runs its frames, and answers requests between frames, while the script runs (from the
// debugger's tick) and while it is stopped.
//
// The run's stops so far are its history: where each was (a moment of the run, RunPosition)
// and what was done there that reads or changes the game's state. Going back replays the run
// from its start in a fresh state, silently, visiting each earlier stop to do that again:
// reverse continue and step back first search the replay for where the breakpoints as set now
// would have stopped (or the line run before), then replay again to stop there. A log point or
// data breakpoint set at a stop replays the run back to that same stop, printing the log
// point's past or finding the watched variable's identity on the way.
class DapSession {
public:
    DapSession(DebugChannel& channel, DapWindowOpener open_window);
    ~DapSession();

    // Serves the client until it disconnects or its input ends. The run's exit status, or 0
    // when nothing ran.
    int serve();
    // One turn of serve(), for a front end that runs the session from an event loop of its
    // own: the next frame while the run goes on, else the next incoming item, waited for at
    // most `wait`. False once the client has disconnected.
    bool serve_once(std::chrono::milliseconds wait);
    // Whether the run's frames go on: configured, and not over.
    bool running() const { return phase == Phase::RUNNING && run != nullptr; }
    // The frame the run is in (the one running, or the last one run; 0 before the first), as
    // the stops' descriptions number it.
    int64_t frame_now() const;

    DapSession(const DapSession&) = delete;
    DapSession& operator=(const DapSession&) = delete;

private:
    enum class Where { IDLE, RUNNING, STOPPED, REPLAY };
    enum class Phase { CONFIGURING, RUNNING, OVER };

    struct HistoryStop {
        StopInfo info;
        int64_t frame = 0;
        std::vector<nlohmann::json> actions;
    };
    // What a replay is for: SEARCH finds where to go back to, TARGET stops there, NOW comes
    // back to the stop where the session is (after doing `when_back`).
    enum class Purpose { SEARCH, TARGET, NOW };
    struct Replay {
        Purpose purpose = Purpose::NOW;
        RunPosition until;        // SEARCH, NOW: the stop the session is at; TARGET: the stop
        StopInfo target;          // TARGET: the stop to make
        bool lines = false;       // SEARCH: the line run before (step back), from lines_from
        uint64_t lines_from = 0;
        int64_t frame = 0;        // SEARCH with lines: the first line of this frame (goToFrame)
        bool recording = false;   // NOW: names the variables data breakpoints were asked for
        std::set<int> past_log_lines;  // NOW: log points that print the past
        std::function<void()> when_back;
        // NOW: the hits counted so far, which the replay counts again from the start.
        std::map<int, int64_t> line_hits;
        std::map<int64_t, int64_t> watch_hits;
    };
    // A variable a client asked about (dataBreakpointInfo), by its dataId.
    struct WatchDefinition {
        std::string name;
        RunPosition stop;         // where it was asked about
        int function = -1;        // a local's function (calls to note in a replay)
        bool named = false;
        WatchTarget target;
        std::string why;          // why it cannot be watched, once named
        std::string caveat;
    };

    void handle(const DebugChannel::Incoming& item, Where where);
    void handle_request(const nlohmann::json& request, Where where);
    void drain(Where where);
    void respond(const nlohmann::json& request, nlohmann::json body = nlohmann::json::object());
    void fail(const nlohmann::json& request, const std::string& message);
    void send_event(const std::string& event, nlohmann::json body = nlohmann::json::object());
    void send_always(nlohmann::json message);
    void output(const std::string& category, const std::string& text);

    void initialize(const nlohmann::json& request);
    void launch(const nlohmann::json& request);
    void inspect(const std::string& command, const nlohmann::json& request,
                 const nlohmann::json& arguments);

    // Breakpoint requests (dap_session_breakpoints.cpp).
    void set_breakpoints(const nlohmann::json& request, const nlohmann::json& arguments,
                         Where where);
    void set_exception_breakpoints(const nlohmann::json& arguments);
    nlohmann::json set_function_breakpoints(const nlohmann::json& arguments);
    // Gives the debugger both kinds; what became of the line ones (or the function ones).
    std::vector<LineBreakpoint> place_breakpoints(bool functions);
    nlohmann::json data_breakpoint_info(const nlohmann::json& request,
                                        const nlohmann::json& arguments, Where where);
    void set_data_breakpoints(const nlohmann::json& request, const nlohmann::json& arguments,
                              Where where);
    // The client's data breakpoints, given to the debugger (`named_now`: after the replay that
    // named their variables).
    nlohmann::json apply_data_breakpoints(bool named_now);
    void name_watch(const std::string& data_id, lua_State* thread, const VariablePlace& place);
    void watch_ended(int64_t id, const std::string& why);

    bool resume_request(const std::string& command);
    void end_session(bool quit_after);
    void reload_reported(const std::string& line);

    bool start_run();
    void run_one_frame();
    void wait_for_next_frame();
    void finish_run();
    void stopped(lua_State* thread, int first_level, const StopInfo& info);
    void report_stop(lua_State* thread, int first_level, bool send);
    void wait_while_stopped();
    void tick();
    std::string game_name() const;
    int status_so_far() const;
    std::string stop_description(const HistoryStop& stop) const;

    // Going back (dap_session_replay.cpp).
    void go_back(const std::string& command);
    void go_to_frame(int64_t frame);
    void replay_to_now(Replay replay);
    void begin_replay(Replay replay);
    void replay(const Replay& replay);
    void visit(lua_State* thread, int first_level, const StopInfo& info);
    void repeat_stop(size_t index, lua_State* thread, int first_level);
    void search_done();
    void arrive(lua_State* thread, int first_level, const StopInfo& info);
    void replay_fell_short();
    void candidate(const StopInfo& info);
    void log_point(int line, const std::string& text);

    DebugChannel& channel;
    DapWindowOpener open_window;
    std::unique_ptr<LuaDebugger> debugger;
    std::unique_ptr<LineBuffer> err_buffer;
    std::unique_ptr<LineBuffer> out_buffer;
    std::unique_ptr<std::ostream> err_stream;
    std::unique_ptr<std::ostream> out_stream;
    std::unique_ptr<StdoutCapture> capture;

    int64_t seq = 1;
    bool initialized = false;
    bool launched = false;
    bool quit = false;
    bool silent = false;
    Phase phase = Phase::CONFIGURING;
    RunOptions options;
    bool stop_on_entry = false;
    // Frames at the device's pace (a run with no end of its own).
    bool paced = false;
    std::chrono::steady_clock::time_point next_frame_at{};
    std::unique_ptr<Run> run;
    std::unique_ptr<DapWindow> window;
    std::unique_ptr<WindowSession> window_session;
    // Window mode: the last whole frame, shown while stopped (also one a replay drew).
    std::vector<uint8_t> last_picture;
    bool start_pending = false;
    int exit_status = 0;

    // While stopped.
    std::unique_ptr<StoppedState> stopped_state;
    bool resumed = false;
    // How the session ends: the status to report once the script's call has unwound.
    bool ending = false;
    bool quit_after_end = false;
    int ending_status = 0;

    // The history that replays repeat.
    std::vector<HistoryStop> history;
    bool reloaded = false;  // the script was reloaded: the stops before are of another version
    std::vector<std::vector<WindowEvent>> hand_events;  // window mode: by frame
    // The replay under way, and the one to begin once the running call has unwound.
    bool replaying = false;
    Replay current;
    std::vector<size_t> visit_stops;  // the history stop of each visit but the last
    std::optional<Replay> going_back;
    int64_t pause_at_frame = 0;       // goToFrame forwards: the frame whose start pauses
    std::optional<StopInfo> found;    // SEARCH: the last candidate before the stop
    int64_t past_lines = 0;           // NOW: past log lines printed, and left out
    int64_t past_left_out = 0;
    // While a run begins, its diagnostics are kept for the launch's answer.
    bool collecting_errors = false;
    std::string collected_errors;
    // The client's breakpoints.
    std::vector<LineBreakpoint> line_breakpoints;
    std::vector<LineBreakpoint> function_breakpoints;  // at each function's first line
    std::map<std::string, WatchDefinition> watch_definitions;
    int64_t next_data_id = 1;
    nlohmann::json data_request = nlohmann::json::array();  // the last setDataBreakpoints
    std::map<std::string, int64_t> data_breakpoint_ids;       // by dataId
    std::map<std::string, int> named_anchors;  // what the replay under way named, by dataId
};

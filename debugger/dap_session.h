#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
// debugger's tick) and while it is stopped. Going back replays the run from its start in a
// fresh state, silently, repeating what was done at each earlier stop, up to the stop (or
// line event) wanted.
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

    struct StopRecord {
        StopInfo info;
        int64_t frame = 0;
        uint64_t line_event = 0;
        uint64_t forced_line = 0;  // a stop made by going back to a line event
        uint64_t forced_all = 0;   // ... to a line counted with every line seen after the last stop
        std::vector<nlohmann::json> actions;
    };
    struct RunningAction {
        uint64_t after_stops = 0;
        int64_t frame = 0;
        nlohmann::json request;
    };
    struct Target {
        uint64_t stop_index = 0;
        uint64_t forced_line = 0;
        uint64_t forced_all = 0;
        // Step back's first replay: to the stop, counting every line after the one before.
        bool measure = false;
        std::string reason;
        // goToFrame: a pause where this frame begins, every stop on the way passed.
        int64_t frame = 0;
    };

    void handle(const DebugChannel::Incoming& item, Where where);
    void handle_request(const nlohmann::json& request, Where where);
    void drain(Where where);
    void respond(const nlohmann::json& request, nlohmann::json body = nlohmann::json::object());
    void fail(const nlohmann::json& request, const std::string& message);
    void send_event(const std::string& event, nlohmann::json body = nlohmann::json::object());
    void output(const std::string& category, const std::string& text);

    void initialize(const nlohmann::json& request);
    void launch(const nlohmann::json& request);
    nlohmann::json set_breakpoints(const nlohmann::json& arguments);
    void set_exception_breakpoints(const nlohmann::json& arguments);
    nlohmann::json set_function_breakpoints(const nlohmann::json& arguments);
    // Gives the debugger both kinds; what became of the line ones (or the function ones).
    std::vector<LineBreakpoint> place_breakpoints(bool functions);
    bool resume_request(const std::string& command);
    void go_back(const std::string& command);
    void go_to_frame(int64_t frame);
    bool pass_stop_on_the_way(const StopInfo& info, uint64_t index);
    void give_up_frame_target();
    void end_session(bool quit_after);

    bool start_run();
    void run_one_frame();
    void finish_run();
    void stopped(lua_State* thread, int first_level, const StopInfo& info);
    void wait_while_stopped();
    void tick();
    void apply_running_actions(bool at_start);
    void replay(const Target& target);
    std::string game_name() const;
    int status_so_far() const;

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
    std::unique_ptr<Run> run;
    std::unique_ptr<DapWindow> window;
    std::unique_ptr<WindowSession> window_session;
    bool start_pending = false;
    int exit_status = 0;

    // While stopped.
    std::unique_ptr<StoppedState> stopped_state;
    bool resumed = false;
    // How the session ends: the status to report once the script's call has unwound.
    bool ending = false;
    bool quit_after_end = false;
    int ending_status = 0;
    std::optional<Target> going_back;

    // The history that replays repeat.
    nlohmann::json initial_breakpoints = nlohmann::json::array();  // requests before the run
    std::vector<StopRecord> stops;
    std::vector<RunningAction> running_actions;
    std::vector<std::vector<WindowEvent>> hand_events;  // window mode: by frame
    std::vector<uint8_t> replayed_picture;  // window mode: the last frame a replay ran
    bool replaying = false;
    Target replay_target;
    uint64_t stops_passed = 0;
    size_t next_running_action = 0;
    // While a run begins, its diagnostics are kept for the launch's answer.
    bool collecting_errors = false;
    // The client's latest breakpoints, which hold again after going back.
    std::map<std::string, nlohmann::json> latest_settings;
    std::vector<LineBreakpoint> line_breakpoints;
    std::vector<LineBreakpoint> function_breakpoints;  // at each function's first line
    std::string collected_errors;
};

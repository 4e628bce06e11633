/*
 * Runs one debug session: requests from the client's channel drive a game's Run, and what happens
 * in it goes back as responses and events. A turn of serve_once either runs one frame or, with no
 * game running, waits for a message. The debugger's callbacks enter stopped() from inside the
 * script's own call, and that call does not return until a request sets `resumed`, so a stop is a
 * nested message loop on the script's stack. Ending and going back are therefore only flagged
 * there, and run_one_frame acts on them once the script has returned. Each stop is kept in
 * `history` with the requests that touched the game's state, for replays to repeat.
 */
#include "debugger/dap_session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kelvo_run/command_line.h"
#include "debugger/output_capture.h"
#include "debugger/request_arguments.h"
#include "debugger/stopped_state.h"
#include "kelvo_run/run.h"
#include "kelvo_run/window_session.h"
#include "lua/lua_game.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The longest single wait for a message when nothing else is due. Running out is harmless: serve
// and wait_while_stopped just wait again.
constexpr std::chrono::milliseconds IDLE_WAIT{1000};
// The device's pace, for a run with no end of its own.
constexpr std::chrono::microseconds FRAME_TIME{16667};
// While stopped in window mode the window is pumped this often.
constexpr std::chrono::milliseconds WINDOW_WAIT{15};

// Requests at a stop that read or change the game's state: a replay does them again there,
// so that it makes what they made and sets what they set.
bool repeated_at_stop(const std::string& command) {
    return command == "scopes" || command == "variables" || command == "evaluate" ||
           command == "setVariable" || command == "dataBreakpointInfo";
}

// Takes off trailing newlines and spaces only, since collected error text ends each line with "\n"
// and a failure message should not.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The largest numbers a request may give for counts and positions: far beyond any real one.
constexpr int64_t MOST = int64_t(1) << 40;

void error_to_output(const char* line);
DapSession* output_session = nullptr;

// The error listener is a plain function and cannot carry a session, so the session leaves its
// closure here. It is process-wide: a second session would take over the first one's errors.
std::function<void(const std::string&)> error_output;

void error_to_output(const char* line) {
    if (error_output) error_output(line);
}

}  // namespace

DapSession::DapSession(DebugChannel& channel, DapWindowOpener open_window)
    : channel(channel), open_window(std::move(open_window)) {
    // The callbacks capture `this`, so the debugger must not outlive the session; the destructor
    // resets it explicitly.
    LuaDebugger::Callbacks callbacks;
    callbacks.stopped = [this](lua_State* thread, int level, const StopInfo& info) {
        stopped(thread, level, info);
    };
    callbacks.tick = [this] { tick(); };
    callbacks.log_point = [this](int line, const std::string& text) { log_point(line, text); };
    callbacks.candidate = [this](const StopInfo& info) { candidate(info); };
    callbacks.watch_ended = [this](int64_t id, const std::string& why) { watch_ended(id, why); };
    callbacks.evaluate = [](lua_State* thread, int level, const std::string& expression,
                            std::string& value, bool& truth) {
        return evaluate_in_frame(thread, level, expression, value, truth);
    };
    debugger = std::make_unique<LuaDebugger>(std::move(callbacks));
    // The observer is set for LuaGame as a whole, before launch creates the first Run, so the
    // debugger is in place when a script is loaded.
    LuaGame::set_observer(static_cast<const LuaGame::Observer*>(LuaDebugger::observer()));
    // The run's error lines have two destinations: while start_run has collecting_errors set they
    // are gathered to become the message of a failed launch, otherwise they go out at once as
    // output events.
    err_buffer = std::make_unique<LineBuffer>([this](const std::string& line) {
        if (collecting_errors)
            collected_errors += line + "\n";
        else
            output("stderr", line + "\n");
    });
    out_buffer = std::make_unique<LineBuffer>([this](const std::string& line) {
        output("stdout", line + "\n");
    });
    err_stream = std::make_unique<std::ostream>(err_buffer.get());
    out_stream = std::make_unique<std::ostream>(out_buffer.get());
    // Lines caught from the process's own stdout become the same events as lines written to the
    // run's out_stream.
    capture = std::make_unique<StdoutCapture>([this](const std::string& line) {
        output("stdout", line + "\n");
    });
    output_session = this;
    error_output = [this](const std::string& line) { output("stderr", line + "\n"); };
    LuaGame::set_error_listener(error_to_output, true);
}

// The order matters: the window session refers to the run, so it goes first, and the run goes
// while the streams, listener and debugger it may still use exist. The observer is unset before
// the debugger is destroyed, so LuaGame is not left pointing at it.
DapSession::~DapSession() {
    window_session.reset();
    run.reset();
    window.reset();
    LuaGame::set_error_listener(nullptr);
    error_output = nullptr;
    output_session = nullptr;
    capture.reset();
    LuaGame::set_observer(nullptr);
    debugger.reset();
}

// --- Messages ---

void DapSession::respond(const json& request, json body) {
    // While `silent` is set nothing is sent and no sequence number is used up, so the client sees
    // no gap. Code that ends a session must respond before calling end_session, which sets it.
    if (silent) return;
    json response = {{"seq", seq++},
                     {"type", "response"},
                     {"request_seq", message_seq(request)},
                     {"success", true},
                     {"command", message_text(request, "command")}};
    if (!body.empty()) response["body"] = std::move(body);
    channel.send(response);
}

void DapSession::fail(const json& request, const std::string& message) {
    if (silent) return;
    // The text goes out twice, as the short message and as the structured error that asks the
    // client to show it to the user.
    channel.send({{"seq", seq++},
                  {"type", "response"},
                  {"request_seq", message_seq(request)},
                  {"success", false},
                  {"command", message_text(request, "command")},
                  {"message", message},
                  {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void DapSession::send_event(const std::string& event, json body) {
    if (silent) return;
    json message = {{"seq", seq++}, {"type", "event"}, {"event", event}};
    if (!body.empty()) message["body"] = std::move(body);
    channel.send(message);
}

// Ignores `silent`, for what the client must get even while ordinary messages are held back. Any
// seq already in the message is overwritten.
void DapSession::send_always(json message) {
    message["seq"] = seq++;
    channel.send(message);
}

void DapSession::output(const std::string& category, const std::string& text) {
    send_event("output", {{"category", category}, {"output", text}});
}

// `where` tells how the message was reached: between frames (IDLE), inside a running script
// (RUNNING) or at a stop (STOPPED). Some requests are allowed only at a stop.
void DapSession::handle(const DebugChannel::Incoming& item, Where where) {
    switch (item.kind) {
    case DebugChannel::Incoming::END:
        // The client is gone: the run ends at once.
        end_session(true);
        return;
    case DebugChannel::Incoming::BAD:
        // There is no parsed request to answer here, so an empty object takes its place.
        fail(json::object(), "kelvo_run: " + item.problem);
        return;
    case DebugChannel::Incoming::MESSAGE:
        break;
    }
    const json& message = item.message;
    if (message_text(message, "type") != "request" || message_text(message, "command").empty()) {
        fail(message, "kelvo_run: not a request (a message with type \"request\" and a command)");
        return;
    }
    handle_request(message, where);
}

void DapSession::drain(Where where) {
    DebugChannel::Incoming item;
    // The zero wait takes only what has already arrived, so draining never holds up a frame.
    while (channel.has_incoming() && channel.wait(item, std::chrono::milliseconds(0))) {
        handle(item, where);
        if (item.kind == DebugChannel::Incoming::END) return;
        // Once a request resumes the game, the messages behind it stay in the channel, to be
        // handled as for a running game.
        if (where == Where::STOPPED && resumed) return;
    }
}

void DapSession::handle_request(const json& request, Where where) {
    const std::string command = message_text(request, "command");
    const json arguments = request.contains("arguments") && request["arguments"].is_object()
                               ? request["arguments"]
                               : json::object();
    // Only disconnect is let through early, so that a client can leave without having initialized.
    if (!initialized && command != "initialize" && command != "disconnect") {
        fail(request, "kelvo_run: the first request must be 'initialize'");
        return;
    }
    // What a replay must repeat at this stop, in the order it came.
    if (where == Where::STOPPED && repeated_at_stop(command) && !history.empty())
        history.back().actions.push_back(request);

    // Each branch either responds or throws, and a throw becomes a failed response.
    try {
        if (command == "initialize") {
            initialize(request);
        } else if (command == "launch") {
            launch(request);
        } else if (command == "configurationDone") {
            if (!launched) throw DapError("kelvo_run: configurationDone before launch");
            respond(request);
            // Only the first configurationDone starts the game; a repeated one is answered and
            // changes nothing. start_pending makes the next run_one_frame start the held script
            // instead of running a frame.
            if (phase == Phase::CONFIGURING) {
                phase = Phase::RUNNING;
                start_pending = true;
            }
        } else if (command == "setBreakpoints") {
            set_breakpoints(request, arguments, where);
        } else if (command == "setExceptionBreakpoints") {
            set_exception_breakpoints(arguments);
            respond(request, {{"breakpoints", json::array()}});
        } else if (command == "setFunctionBreakpoints") {
            respond(request, set_function_breakpoints(arguments));
        } else if (command == "dataBreakpointInfo") {
            respond(request, data_breakpoint_info(request, arguments, where));
        } else if (command == "setDataBreakpoints") {
            set_data_breakpoints(request, arguments, where);
        } else if (command == "threads") {
            respond(request, {{"threads", {{{"id", 1}, {"name", game_name()}}}}});
        } else if (command == "stackTrace" || command == "scopes" || command == "variables" ||
                   command == "evaluate" || command == "setVariable") {
            inspect(command, request, arguments);
        } else if (command == "continue" || command == "next" || command == "stepIn" ||
                   command == "stepOut") {
            // This only sets flags, so the response leaves before the script moves: the script
            // goes on when wait_while_stopped sees `resumed` after this request is done.
            resume_request(command);
            respond(request, command == "continue" ? json{{"allThreadsContinued", true}} : json::object());
        } else if (command == "pause") {
            respond(request);
            // At a stop, or before the run has begun, a pause is answered but asks nothing of the
            // debugger.
            if (where != Where::STOPPED && phase == Phase::RUNNING) debugger->request_pause();
        } else if (command == "goToFrame") {
            // The playground's timeline: to the start of a frame, backwards or forwards.
            if (where != Where::STOPPED) throw DapError("the game is running; pause it first");
            const int64_t frame = integer_field(arguments, "frame", 0, 0, INT64_MAX);
            if (frame < 1) throw DapError("goToFrame needs a frame, a whole number from 1");
            // Answered before moving, so the response comes ahead of the stopped event that the
            // move leads to.
            respond(request);
            go_to_frame(frame);
        } else if (command == "reverseContinue" || command == "stepBack") {
            if (where != Where::STOPPED) throw DapError("the game is running; pause it first");
            respond(request);
            go_back(command);
        } else if (command == "terminate") {
            // The response must come first, because end_session may silence the session. Terminate
            // ends the run but keeps the session serving; disconnect also makes it quit.
            respond(request);
            end_session(false);
        } else if (command == "disconnect") {
            respond(request);
            end_session(true);
        } else {
            throw DapError("kelvo_run: unknown command '" + command + "'");
        }
    } catch (const DapError& error) {
        fail(request, error.what());
    } catch (const json::exception& error) {
        fail(request, std::string("kelvo_run: bad arguments: ") + error.what());
    } catch (const std::exception& error) {
        // Requests are answered inside the script's call: nothing may unwind through it.
        fail(request, std::string("kelvo_run: ") + error.what());
    }
}

void DapSession::inspect(const std::string& command, const json& request, const json& arguments) {
    // stopped_state exists only while report_stop waits, so its absence means there is no halted
    // Lua frame to look at.
    if (!stopped_state) throw DapError("the game is running; pause it first");
    if (command == "stackTrace") {
        respond(request, stopped_state->stack_trace(integer_field(arguments, "startFrame", 0, 0, MOST),
                                                    integer_field(arguments, "levels", 0, 0, MOST)));
        return;
    }
    if (command == "scopes") {
        respond(request, stopped_state->scopes(integer_field(arguments, "frameId", 0, 0, MOST)));
        return;
    }
    if (command == "variables") {
        respond(request, stopped_state->variables(
                             integer_field(arguments, "variablesReference", 0, 0, MOST),
                             string_field(arguments, "filter"),
                             integer_field(arguments, "start", 0, 0, MOST),
                             integer_field(arguments, "count", 0, 0, MOST)));
        return;
    }
    // Evaluations run the script's code, which is not to stop meanwhile.
    const struct Evaluating {
        LuaDebugger& debugger;
        explicit Evaluating(LuaDebugger& d) : debugger(d) { debugger.set_evaluating(true); }
        // As a destructor this also runs when an evaluation throws, so the debugger is not left in
        // evaluating mode for the rest of the run.
        ~Evaluating() { debugger.set_evaluating(false); }
    } evaluating(*debugger);
    if (command == "evaluate") {
        if (!arguments.contains("expression") || !arguments["expression"].is_string())
            throw DapError("evaluate needs an expression");
        respond(request, stopped_state->evaluate(integer_field(arguments, "frameId", 0, 0, MOST),
                                                 arguments["expression"]));
        return;
    }
    // Only setVariable is left by now, as the other commands have returned above.
    respond(request, stopped_state->set_variable(
                         integer_field(arguments, "variablesReference", 0, 0, MOST),
                         string_field(arguments, "name"), string_field(arguments, "value")));
}

void DapSession::initialize(const json& request) {
    if (initialized) throw DapError("kelvo_run: initialize was already done");
    initialized = true;
    respond(request, {{"supportsConfigurationDoneRequest", true},
                      {"supportsConditionalBreakpoints", true},
                      {"supportsHitConditionalBreakpoints", true},
                      {"supportsLogPoints", true},
                      {"supportsEvaluateForHovers", true},
                      {"supportsSetVariable", true},
                      {"supportsFunctionBreakpoints", true},
                      {"supportsDataBreakpoints", true},
                      {"supportsStepBack", true},
                      {"supportsTerminateRequest", true},
                      {"exceptionBreakpointFilters",
                       {{{"filter", "error"},
                         {"label", "Script errors"},
                         {"description", "Stop where a script error is raised"},
                         {"default", false}}}}});
}

// Checks the arguments, turns them into command line words, parses those, then starts the run and
// opens the window. The script itself stays held until configurationDone.
void DapSession::launch(const json& request) {
    if (launched) throw DapError("kelvo_run: launch was already done");
    const json arguments = object_field(request, "arguments");
    if (!arguments.contains("program") || !arguments["program"].is_string())
        throw DapError("kelvo_run: launch needs 'program', a .lua path or a built-in game's name");
    if (arguments.contains("cwd") && !arguments["cwd"].is_null()) {
        if (!arguments["cwd"].is_string()) throw DapError("kelvo_run: 'cwd' must be a folder");
        const std::string cwd = arguments["cwd"];
        // The folder is changed before the program's path is made absolute, so a relative path is
        // taken from `cwd`.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            throw DapError("kelvo_run: cannot change to the folder " + cwd);
    }
    // The same command line kelvo_run would be given, read by the same rules.
    std::vector<std::string> words = {"kelvo_run"};
    std::string program = arguments["program"];
    // With the current folder /work, "games/../a.lua" becomes "/work/a.lua". A built-in game's
    // name is left as it is.
    if (is_script_path(program)) program = fs::absolute(program).lexically_normal().string();
    // An explicit null counts as not given, for clients that send every field of their
    // configuration.
    const auto given = [&](const char* name) {
        return arguments.contains(name) && !arguments[name].is_null();
    };
    // Takes 300 or "300" and passes on the same word for both. Text that is no number is not
    // caught here but left to the command line parser.
    const auto number_word = [&](const char* name, const char* option) {
        if (!given(name)) return;
        const json& value = arguments[name];
        if (!value.is_number_integer() && !value.is_string())
            throw DapError(std::string("kelvo_run: '") + name + "' must be a whole number");
        words.push_back(option);
        words.push_back(value.is_string() ? value.get<std::string>() : value.dump());
    };
    // Returns the value as well as adding the word. A null `option` is for a setting with no
    // command line form, such as stopOnEntry.
    const auto flag = [&](const char* name, const char* option) {
        if (!given(name)) return false;
        if (!arguments[name].is_boolean())
            throw DapError(std::string("kelvo_run: '") + name + "' must be true or false");
        if (arguments[name].get<bool>() && option) words.push_back(option);
        return arguments[name].get<bool>();
    };
    if (given("input")) {
        if (!arguments["input"].is_string()) throw DapError("kelvo_run: 'input' must be a file");
        words.push_back("--input");
        words.push_back(arguments["input"]);
    }
    number_word("frames", "--frames");
    number_word("seed", "--seed");
    number_word("scale", "--scale");
    const bool in_window = flag("window", "--window");
    flag("watch", "--watch");
    stop_on_entry = flag("stopOnEntry", nullptr);
    // With no end of its own the run lasts until the client ends it, at the device's pace.
    const bool open_ended = !given("frames") && !given("input");
    // A launch with only a program gets the largest frame count and is paced below. With "frames":
    // 300 it runs unpaced, as fast as it can. A window run gets no count.
    if (open_ended && !in_window) {
        words.push_back("--frames");
        words.push_back(std::to_string(RunOptions::MAX_FRAMES));
    }
    words.push_back("--");
    words.push_back(program);
    // These pointers borrow the strings in `words`, so they are taken only after the last word is
    // added: a later push_back could move the strings.
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    std::ostringstream out;
    std::ostringstream err;
    RunOptions parsed;
    // A result of 0 or more means the parser has decided not to run, so whatever it wrote to `err`
    // becomes the launch's failure.
    if (parse_command_line(int(argv.size()), argv.data(), parsed, out, err) >= 0)
        throw DapError(trimmed(err.str()));
    if (parsed.input_path == "-")
        throw DapError("kelvo_run: 'input' cannot be standard input, which carries the protocol");
    if (in_window && !open_window)
        throw DapError("kelvo_run: this build has no window (it was built without SFML)");
    // start_run and game_name read `options`, so it has to be set before either is called.
    options = parsed;
    paced = open_ended && !in_window;
    debugger->set_stop_on_entry(stop_on_entry);
    if (!start_run()) throw DapError(trimmed(collected_errors));
    if (in_window) {
        std::string error;
        window = open_window(options, game_name(), error);
        if (!window) {
            // A run that cannot get its window is dropped, which leaves no half-launched game
            // behind the error.
            run.reset();
            throw DapError(error);
        }
        WindowSession::Options session_options;
        if (options.watch) session_options.watched_script = options.game;
        session_options.report = [this](const std::string& line) { reload_reported(line); };
        // The window session works on this very Run, so wherever the run is replaced or destroyed
        // the window session must be reset first.
        window_session = std::make_unique<WindowSession>(*run, session_options);
    }
    // Set only when all has succeeded: after a failed launch the client may send another.
    launched = true;
    respond(request);
    // Tells the client to send its breakpoints now. The script has not started, so they can catch
    // even its first lines.
    send_event("initialized");
}

// --- Running and stopping ---

bool DapSession::resume_request(const std::string& command) {
    // False when nothing is stopped, and then no flag changes. A plain continue matches none of
    // the names below and keeps Step::NONE.
    if (!stopped_state) return false;
    LuaDebugger::Step step = LuaDebugger::Step::NONE;
    if (command == "next") step = LuaDebugger::Step::NEXT;
    if (command == "stepIn") step = LuaDebugger::Step::IN;
    if (command == "stepOut") step = LuaDebugger::Step::OUT;
    debugger->resume(step);
    resumed = true;
    return true;
}

// The exit code as it would be now: 1 once any script error or failed expectation is counted, else
// 0. With no run left, the last known status stands.
int DapSession::status_so_far() const {
    if (!run) return exit_status;
    return run->script_errors() > 0 || run->expectations_failed() > 0 ? 1 : 0;
}

void DapSession::end_session(bool quit_after) {
    // Once asked for, quitting stays asked for: a terminate after a disconnect does not cancel it.
    quit_after_end = quit_after_end || quit_after;
    // No script can be on the stack in these cases, so the end is settled at once. A run ended
    // before configurationDone never started its game and exits with 0.
    if (phase == Phase::OVER || !run || phase == Phase::CONFIGURING) {
        if (phase == Phase::CONFIGURING && run) {
            ending_status = 0;
            run.reset();
            phase = Phase::OVER;
            send_event("exited", {{"exitCode", 0}});
            send_event("terminated");
        }
        if (quit_after_end) quit = true;
        return;
    }
    // Only the first call fixes the status, before the abort can add errors of its own. In a
    // replay the run's counts cover only the part repeated so far, so exit_status is used instead.
    if (!ending) {
        ending = true;
        ending_status = replaying ? exit_status : status_so_far();
    }
    // Nothing more is sent until run_one_frame lifts this to send exited and terminated.
    silent = true;
    // The script's call (if one runs) ends at its next instruction; the frame loop then ends
    // the run.
    debugger->abort_script();
    // Lets wait_while_stopped return if the end was asked for at a stop; otherwise the script's
    // call could not unwind.
    resumed = true;
}

void DapSession::reload_reported(const std::string& line) {
    // stopped() reads this at the next stop and drops the history, which belongs to the old
    // script.
    reloaded = true;
    output("stdout", line + "\n");
}

int64_t DapSession::frame_now() const {
    return run ? run->frames_run() : 0;
}

// A script goes by its file name, "/work/snake.lua" as "snake.lua". A built-in game goes by the
// launcher's first entry, or by the name given at launch when there is no run or no entry.
std::string DapSession::game_name() const {
    if (options.game.empty()) return "kelvo";
    if (is_script_path(options.game)) return fs::path(options.game).filename().string();
    if (run && !run->device().launcher.entries().empty())
        return run->device().launcher.entries()[0].name;
    return options.game;
}

// Makes a fresh Run from `options`, replacing any old one. On failure `run` is empty and the
// reason is in collected_errors.
bool DapSession::start_run() {
    window_session.reset();
    run.reset();
    run = std::make_unique<Run>(options, *out_stream, *err_stream);
    // Must come before begin(), so that the run is set up without starting the script;
    // run_one_frame starts it later.
    run->hold_game_start();
    debugger->begin_run();
    collecting_errors = true;
    collected_errors.clear();
    const int status = run->begin();
    collecting_errors = false;
    if (status != 0) {
        run.reset();
        return false;
    }
    return true;
}

// The end of a run that finished by itself. The session goes on answering requests afterwards,
// unless a quit was already asked for.
void DapSession::finish_run() {
    window_session.reset();
    exit_status = run->finish();
    phase = Phase::OVER;
    send_event("exited", {{"exitCode", exit_status}});
    send_event("terminated");
    if (quit_after_end) quit = true;
}

void DapSession::wait_for_next_frame() {
    // Requests are answered while the frame's time runs out.
    const auto now = std::chrono::steady_clock::now();
    // On the first frame, or when a whole frame or more behind, the schedule restarts from now, so
    // a long stop is not made up for by a burst of frames. A smaller delay is kept: 10 ms late
    // leaves about 6.7 ms to the next frame.
    if (next_frame_at <= now - FRAME_TIME || next_frame_at == std::chrono::steady_clock::time_point{})
        next_frame_at = now;
    next_frame_at += FRAME_TIME;
    while (!ending && !going_back && !quit) {
        const auto left = next_frame_at - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        DebugChannel::Incoming item;
        // The cast cuts fractions off, so 0.4 ms left would give a wait of 0 and a busy loop; the
        // extra millisecond prevents that.
        if (channel.wait(item, std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                   std::chrono::milliseconds(1)))
            handle(item, Where::IDLE);
    }
}

// One turn: the held start or one frame, then any going back or ending that was asked for
// meanwhile. Those two wait until here because the script's call has returned, so its run can be
// destroyed.
void DapSession::run_one_frame() {
    if (start_pending) {
        start_pending = false;
        run->start_held_game();
    } else {
        if (!replaying) drain(Where::IDLE);
        // frames_run() + 1 is the frame about to run: with pause_at_frame 10, the pause is
        // requested after 9 finished frames. It is cleared first, so that stopped() does not pass
        // over later stops.
        if (pause_at_frame && !replaying && run->frames_run() + 1 >= pause_at_frame) {
            pause_at_frame = 0;
            debugger->request_pause();
        }
        if (ending || going_back || quit) {
            // Nothing of the script runs: the frame is not needed.
        } else {
            // hand_events[i] holds the window's input for the frame run after i finished ones. A
            // frame run for the first time appends its events; one run again finds them there and
            // gets the same input.
            const size_t index = size_t(run->frames_run());
            std::vector<WindowEvent> events;
            const bool recorded = index < hand_events.size();
            if (recorded) {
                events = hand_events[index];
            } else if (window) {
                // As the window session delivers them: while the input file plays, only a
                // close request.
                const bool playing = run->input_playing();
                for (const WindowEvent& event : window->poll())
                    if (!playing || event.kind == WindowEvent::CLOSED) events.push_back(event);
                hand_events.push_back(events);
            }
            bool more = true;
            // A replay bypasses the window session and its clock and feeds the recorded events
            // straight to the run.
            if (window_session && !replaying)
                window_session->run_frame(events, WindowSession::Clock::now());
            else
                more = run->run_frame(events);
            if (window_session && !replaying) more = window_session->is_running();
            if (!more && !ending && !going_back) {
                // A replay that runs out of frames is not the end of the game, so it must not go
                // through finish_run and report an exit.
                if (replaying) {
                    replay_fell_short();
                    return;
                }
                finish_run();
                return;
            }
            // A change no write told of (the debug library's) is still seen, late.
            if (!ending && !going_back) debugger->look_at_watches();
            if (window) {
                const uint8_t* picture =
                    window_session && !replaying ? window_session->picture() : run->device().framebuffer;
                // Kept as a copy because a stop can come in the middle of drawing, when the
                // framebuffer is half done; wait_while_stopped shows this whole picture instead.
                last_picture.assign(picture, picture + Device::FRAMEBUFFER_BYTES);
            }
            // goToFrame forwards: the frames on the way run as fast as they can, unseen.
            const bool hurrying = pause_at_frame != 0;
            if (window && !replaying && !hurrying) {
                window->show(last_picture.data(), false);
                window->wait_frame();
            } else if (paced && !replaying && !hurrying) {
                wait_for_next_frame();
            }
        }
    }
    if (going_back) {
        // Copied out before the reset, which destroys the stored value. Clearing it first also
        // lets the replay ask for another going back.
        const Replay next = *going_back;
        going_back.reset();
        replay(next);
        return;
    }
    if (ending) {
        ending = false;
        replaying = false;
        window_session.reset();
        run.reset();
        window.reset();
        exit_status = ending_status;
        phase = Phase::OVER;
        // Lifted only now, after the run is gone, so that the two closing events reach the client
        // but nothing from the aborted script does.
        silent = false;
        send_event("exited", {{"exitCode", exit_status}});
        send_event("terminated");
        if (quit_after_end) quit = true;
    }
}

std::string DapSession::stop_description(const HistoryStop& stop) const {
    // With an empty description the result is just "frame 3600". The benchmarks read the number
    // after the first space, so they depend on this wording.
    const std::string frame = "frame " + std::to_string(stop.frame);
    return stop.info.description.empty() ? frame : stop.info.description + ", " + frame;
}

// Called by the debugger inside the script's call: returning lets the script go on. An end or a
// going back under way comes before everything else, then a replay, which looks only at stops with
// a visit number.
void DapSession::stopped(lua_State* thread, int first_level, const StopInfo& info) {
    if (ending || going_back) {
        debugger->abort_script();
        return;
    }
    if (replaying) {
        if (info.visit >= 0) visit(thread, first_level, info);
        return;
    }
    // goToFrame forwards passes every stop on its way to the frame's start.
    if (pause_at_frame && info.reason != "pause") {
        debugger->resume(LuaDebugger::Step::NONE);
        return;
    }
    // A script reloaded (watch mode) starts a new history: a replay runs the new version.
    if (reloaded) {
        history.clear();
        reloaded = false;
    }
    // Recorded before it is reported, because handle_request adds the requests made at this stop
    // to history.back().
    history.push_back(HistoryStop{info, frame_now(), {}});
    report_stop(thread, first_level, true);
}

// The stop at history's end, shown to the client (`send`: with a stopped event) and waited at.
void DapSession::report_stop(lua_State* thread, int first_level, bool send) {
    const HistoryStop& record = history.back();
    // Gives inspect the halted thread to read. It is dropped as soon as the wait ends, since the
    // thread's frames change once the script moves.
    stopped_state = std::make_unique<StoppedState>(thread, first_level, debugger->script_path(),
                                                   options.game);
    if (send) {
        json body = {{"reason", record.info.reason},
                     {"description", stop_description(record)},
                     {"threadId", 1},
                     {"allThreadsStopped", true}};
        if (!record.info.text.empty()) body["text"] = record.info.text;
        // An id of 0 means no data breakpoint caused the stop, and the field is left out.
        if (record.info.data_breakpoint) body["hitBreakpointIds"] = {record.info.data_breakpoint};
        send_event("stopped", body);
    }
    // Cleared before waiting, as a true value left from an earlier resume would end this stop at
    // once.
    resumed = false;
    wait_while_stopped();
    stopped_state.reset();
    resumed = false;
}

// The nested message loop of a stop. With a window it wakes every WINDOW_WAIT to poll and redraw;
// without one it only handles messages.
void DapSession::wait_while_stopped() {
    while (!resumed && !quit) {
        DebugChannel::Incoming item;
        if (channel.wait(item, window ? WINDOW_WAIT : IDLE_WAIT)) handle(item, Where::STOPPED);
        if (resumed || !window) continue;
        bool closed = false;
        for (const WindowEvent& event : window->poll()) closed |= event.kind == WindowEvent::CLOSED;
        if (closed) {
            // Closing the window ends the run but not the session: the client still gets its
            // closing events and can go on sending requests.
            end_session(false);
            break;
        }
        window->show(last_picture.empty() ? run->device().framebuffer : last_picture.data(), true);
    }
}

void DapSession::tick() {
    // Lets requests such as pause in during a long script call. During a replay they stay in the
    // channel until it is over.
    if (!replaying && channel.has_incoming()) drain(Where::RUNNING);
}

int DapSession::serve() {
    while (serve_once(IDLE_WAIT)) {
    }
    return exit_status;
}

// One turn of the session, for a caller with a loop of its own. `wait` limits only the wait for a
// message when no game is running; false means the session has quit and must not be expected to do
// more.
bool DapSession::serve_once(std::chrono::milliseconds wait) {
    if (quit) return false;
    if (running()) {
        run_one_frame();
        return !quit;
    }
    DebugChannel::Incoming item;
    if (channel.wait(item, wait)) handle(item, Where::IDLE);
    return !quit;
}

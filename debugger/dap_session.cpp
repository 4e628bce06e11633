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
#include "debugger/stopped_state.h"
#include "kelvo_run/run.h"
#include "kelvo_run/window_session.h"
#include "lua/lua_game.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds IDLE_WAIT{1000};
// While stopped in window mode the window is pumped this often.
constexpr std::chrono::milliseconds WINDOW_WAIT{15};

// Requests that change what a replay must repeat, at a stop and while running.
bool repeated_at_stop(const std::string& command) {
    return command == "setBreakpoints" || command == "setExceptionBreakpoints" ||
           command == "setFunctionBreakpoints" ||
           command == "scopes" || command == "variables" || command == "evaluate" ||
           command == "setVariable" || command == "continue" || command == "next" ||
           command == "stepIn" || command == "stepOut";
}

bool repeated_while_running(const std::string& command) {
    return command == "setBreakpoints" || command == "setExceptionBreakpoints" ||
           command == "setFunctionBreakpoints" ||
           command == "pause";
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

int64_t integer_argument(const json& arguments, const char* name, int64_t fallback) {
    if (!arguments.contains(name) || !arguments[name].is_number_integer()) return fallback;
    return arguments[name].get<int64_t>();
}

std::string string_argument(const json& arguments, const char* name) {
    if (!arguments.contains(name) || !arguments[name].is_string()) return "";
    return arguments[name].get<std::string>();
}

void error_to_output(const char* line);
DapSession* output_session = nullptr;

std::function<void(const std::string&)> error_output;

void error_to_output(const char* line) {
    if (error_output) error_output(line);
}

}  // namespace

DapSession::DapSession(DebugChannel& channel, DapWindowOpener open_window)
    : channel(channel), open_window(std::move(open_window)) {
    LuaDebugger::Callbacks callbacks;
    callbacks.stopped = [this](lua_State* thread, int level, const StopInfo& info) {
        stopped(thread, level, info);
    };
    callbacks.tick = [this] { tick(); };
    callbacks.log_point = [this](const std::string& text) { output("console", text + "\n"); };
    callbacks.evaluate = [](lua_State* thread, int level, const std::string& expression,
                            std::string& value, bool& truth) {
        return evaluate_in_frame(thread, level, expression, value, truth);
    };
    debugger = std::make_unique<LuaDebugger>(std::move(callbacks));
    LuaGame::set_observer(static_cast<const LuaGame::Observer*>(LuaDebugger::observer()));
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
    capture = std::make_unique<StdoutCapture>([this](const std::string& line) {
        output("stdout", line + "\n");
    });
    output_session = this;
    error_output = [this](const std::string& line) { output("stderr", line + "\n"); };
    LuaGame::set_error_listener(error_to_output, true);
}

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
    if (silent) return;
    json response = {{"seq", seq++},
                     {"type", "response"},
                     {"request_seq", request.value("seq", 0)},
                     {"success", true},
                     {"command", request.value("command", "")}};
    if (!body.empty()) response["body"] = std::move(body);
    channel.send(response);
}

void DapSession::fail(const json& request, const std::string& message) {
    if (silent) return;
    const json seq_value = request.contains("seq") && request["seq"].is_number_integer()
                               ? request["seq"]
                               : json(0);
    const json command = request.contains("command") && request["command"].is_string()
                             ? request["command"]
                             : json("");
    channel.send({{"seq", seq++},
                  {"type", "response"},
                  {"request_seq", seq_value},
                  {"success", false},
                  {"command", command},
                  {"message", message},
                  {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void DapSession::send_event(const std::string& event, json body) {
    if (silent) return;
    json message = {{"seq", seq++}, {"type", "event"}, {"event", event}};
    if (!body.empty()) message["body"] = std::move(body);
    channel.send(message);
}

void DapSession::output(const std::string& category, const std::string& text) {
    send_event("output", {{"category", category}, {"output", text}});
}

void DapSession::handle(const DebugChannel::Incoming& item, Where where) {
    switch (item.kind) {
    case DebugChannel::Incoming::END:
        // The client is gone: the run ends at once.
        end_session(true);
        return;
    case DebugChannel::Incoming::BAD:
        fail(json::object(), "kelvo_run: " + item.problem);
        return;
    case DebugChannel::Incoming::MESSAGE:
        break;
    }
    const json& message = item.message;
    if (message.value("type", "") != "request" || !message.contains("command") ||
        !message["command"].is_string()) {
        fail(message, "kelvo_run: not a request (a message with type \"request\" and a command)");
        return;
    }
    handle_request(message, where);
}

void DapSession::drain(Where where) {
    DebugChannel::Incoming item;
    while (channel.has_incoming() && channel.wait(item, std::chrono::milliseconds(0))) {
        handle(item, where);
        if (item.kind == DebugChannel::Incoming::END) return;
        if (where == Where::STOPPED && resumed) return;
    }
}

void DapSession::handle_request(const json& request, Where where) {
    const std::string command = request["command"];
    json arguments = request.contains("arguments") && request["arguments"].is_object()
                         ? request["arguments"]
                         : json::object();
    if (where != Where::REPLAY && (command == "setBreakpoints" || command == "setExceptionBreakpoints" ||
                                   command == "setFunctionBreakpoints")) {
        std::string key = command;
        if (command == "setBreakpoints" && arguments.contains("source") && arguments["source"].is_object())
            key += " " + string_argument(arguments["source"], "path");
        latest_settings[key] = request;
    }
    if (!initialized && command != "initialize" && command != "disconnect") {
        fail(request, "kelvo_run: the first request must be 'initialize'");
        return;
    }
    // What a replay must repeat, in the order it came.
    if (where == Where::STOPPED && repeated_at_stop(command) && !stops.empty())
        stops.back().actions.push_back(request);
    if ((where == Where::RUNNING || where == Where::IDLE) && phase == Phase::RUNNING &&
        repeated_while_running(command) && command != "pause")
        running_actions.push_back(RunningAction{stops_passed, frame_now(), request});
    if (phase == Phase::CONFIGURING && (command == "setBreakpoints" ||
                                        command == "setExceptionBreakpoints" ||
                                        command == "setFunctionBreakpoints"))
        initial_breakpoints.push_back(request);

    try {
        if (command == "initialize") {
            initialize(request);
        } else if (command == "launch") {
            launch(request);
        } else if (command == "configurationDone") {
            if (!launched) throw DapError("kelvo_run: configurationDone before launch");
            respond(request);
            if (phase == Phase::CONFIGURING) {
                phase = Phase::RUNNING;
                start_pending = true;
            }
        } else if (command == "setBreakpoints") {
            respond(request, set_breakpoints(arguments));
        } else if (command == "setExceptionBreakpoints") {
            set_exception_breakpoints(arguments);
            respond(request, {{"breakpoints", json::array()}});
        } else if (command == "setFunctionBreakpoints") {
            respond(request, set_function_breakpoints(arguments));
        } else if (command == "threads") {
            respond(request, {{"threads", {{{"id", 1}, {"name", game_name()}}}}});
        } else if (command == "stackTrace" || command == "scopes" || command == "variables" ||
                   command == "evaluate" || command == "setVariable") {
            if (!stopped_state) throw DapError("the game is running; pause it first");
            if (command == "stackTrace") {
                respond(request, stopped_state->stack_trace(integer_argument(arguments, "startFrame", 0),
                                                            integer_argument(arguments, "levels", 0)));
            } else if (command == "scopes") {
                respond(request, stopped_state->scopes(integer_argument(arguments, "frameId", 0)));
            } else if (command == "variables") {
                respond(request, stopped_state->variables(
                                     integer_argument(arguments, "variablesReference", 0),
                                     string_argument(arguments, "filter"),
                                     integer_argument(arguments, "start", 0),
                                     integer_argument(arguments, "count", 0)));
            } else if (command == "evaluate") {
                if (!arguments.contains("expression") || !arguments["expression"].is_string())
                    throw DapError("evaluate needs an expression");
                debugger->set_evaluating(true);
                json body;
                try {
                    body = stopped_state->evaluate(integer_argument(arguments, "frameId", 0),
                                                   arguments["expression"]);
                } catch (...) {
                    debugger->set_evaluating(false);
                    throw;
                }
                debugger->set_evaluating(false);
                respond(request, body);
            } else {
                debugger->set_evaluating(true);
                json body;
                try {
                    body = stopped_state->set_variable(
                        integer_argument(arguments, "variablesReference", 0),
                        string_argument(arguments, "name"), string_argument(arguments, "value"));
                } catch (...) {
                    debugger->set_evaluating(false);
                    throw;
                }
                debugger->set_evaluating(false);
                respond(request, body);
            }
        } else if (command == "continue" || command == "next" || command == "stepIn" ||
                   command == "stepOut") {
            if (!resume_request(command) && where != Where::STOPPED) {
                // Running already: nothing to do.
            }
            respond(request, command == "continue" ? json{{"allThreadsContinued", true}} : json::object());
        } else if (command == "pause") {
            respond(request);
            if (where != Where::STOPPED && phase == Phase::RUNNING) debugger->request_pause();
        } else if (command == "goToFrame") {
            // The playground's timeline: to the start of a frame, backwards or forwards.
            if (where != Where::STOPPED) throw DapError("the game is running; pause it first");
            const int64_t frame = integer_argument(arguments, "frame", 0);
            if (frame < 1) throw DapError("goToFrame needs a frame, a whole number from 1");
            respond(request);
            go_to_frame(frame);
        } else if (command == "reverseContinue" || command == "stepBack") {
            if (where != Where::STOPPED) throw DapError("the game is running; pause it first");
            respond(request);
            go_back(command);
        } else if (command == "terminate") {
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
                      {"supportsStepBack", true},
                      {"supportsTerminateRequest", true},
                      {"exceptionBreakpointFilters",
                       {{{"filter", "error"},
                         {"label", "Script errors"},
                         {"description", "Stop where a script error is raised"},
                         {"default", false}}}}});
}

void DapSession::launch(const json& request) {
    if (launched) throw DapError("kelvo_run: launch was already done");
    const json arguments = request.value("arguments", json::object());
    if (!arguments.is_object() || !arguments.contains("program") || !arguments["program"].is_string())
        throw DapError("kelvo_run: launch needs 'program', a .lua path or a built-in game's name");
    if (arguments.contains("cwd")) {
        if (!arguments["cwd"].is_string()) throw DapError("kelvo_run: 'cwd' must be a folder");
        const std::string cwd = arguments["cwd"];
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            throw DapError("kelvo_run: cannot change to the folder " + cwd);
    }
    // The same command line kelvo_run would be given, read by the same rules.
    std::vector<std::string> words = {"kelvo_run"};
    std::string program = arguments["program"];
    if (is_script_path(program)) program = fs::absolute(program).lexically_normal().string();
    const auto number_word = [&](const char* name, const char* option) {
        if (!arguments.contains(name) || arguments[name].is_null()) return;
        const json& value = arguments[name];
        if (!value.is_number_integer() && !value.is_string())
            throw DapError(std::string("kelvo_run: '") + name + "' must be a whole number");
        words.push_back(option);
        words.push_back(value.is_string() ? value.get<std::string>()
                                          : std::to_string(value.get<int64_t>()));
    };
    const auto flag = [&](const char* name, const char* option) {
        if (!arguments.contains(name) || arguments[name].is_null()) return false;
        if (!arguments[name].is_boolean())
            throw DapError(std::string("kelvo_run: '") + name + "' must be true or false");
        if (arguments[name].get<bool>() && option) words.push_back(option);
        return arguments[name].get<bool>();
    };
    if (arguments.contains("input") && !arguments["input"].is_null()) {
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
    words.push_back("--");
    words.push_back(program);
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    std::ostringstream out;
    std::ostringstream err;
    RunOptions parsed;
    if (parse_command_line(int(argv.size()), argv.data(), parsed, out, err) >= 0)
        throw DapError(trimmed(err.str()));
    if (parsed.input_path == "-")
        throw DapError("kelvo_run: 'input' cannot be standard input, which carries the protocol");
    if (in_window && !open_window)
        throw DapError("kelvo_run: this build has no window (it was built without SFML)");
    options = parsed;
    debugger->set_stop_on_entry(stop_on_entry);
    if (!start_run()) throw DapError(trimmed(collected_errors));
    if (in_window) {
        std::string error;
        window = open_window(options, game_name(), error);
        if (!window) {
            run.reset();
            throw DapError(error);
        }
        WindowSession::Options session_options;
        if (options.watch) session_options.watched_script = options.game;
        session_options.report = [this](const std::string& line) { output("stdout", line + "\n"); };
        window_session = std::make_unique<WindowSession>(*run, session_options);
    }
    launched = true;
    respond(request);
    send_event("initialized");
}

// --- Breakpoints ---

json DapSession::set_breakpoints(const json& arguments) {
    const json source = arguments.value("source", json::object());
    const std::string path = source.is_object() ? string_argument(source, "path") : "";
    const json wanted = arguments.value("breakpoints", json::array());
    if (!wanted.is_array()) throw DapError("setBreakpoints: 'breakpoints' must be a list");
    std::vector<LineBreakpoint> requested;
    std::vector<std::string> problems;
    for (const json& item : wanted) {
        LineBreakpoint breakpoint;
        std::string problem;
        if (!item.is_object() || !item.contains("line") || !item["line"].is_number_integer()) {
            problem = "a breakpoint needs a line";
        } else {
            breakpoint.requested_line = item["line"].get<int>();
            breakpoint.condition = string_argument(item, "condition");
            breakpoint.log_message = string_argument(item, "logMessage");
            const std::string hits = trimmed(string_argument(item, "hitCondition"));
            if (!hits.empty()) {
                size_t used = 0;
                long long count = 0;
                try {
                    count = std::stoll(hits, &used);
                } catch (...) {
                    used = 0;
                }
                if (used != hits.size() || count < 1)
                    problem = "the hit condition must be a count, a whole number from 1";
                else
                    breakpoint.hit_target = count;
            }
            if (!breakpoint.condition.empty()) {
                std::set<int> ignored;
                std::string error;
                if (!lines_with_code("return " + breakpoint.condition, "=condition", ignored, error) &&
                    !lines_with_code(breakpoint.condition, "=condition", ignored, error))
                    problem = "the condition does not compile: " + error;
            }
        }
        requested.push_back(breakpoint);
        problems.push_back(problem);
    }
    std::error_code ignored;
    const bool ours = !path.empty() && is_script_path(options.game) &&
                      fs::weakly_canonical(path, ignored) == fs::weakly_canonical(options.game, ignored);
    std::vector<LineBreakpoint> placed;
    if (ours) {
        std::vector<LineBreakpoint> usable;
        for (size_t i = 0; i < requested.size(); ++i)
            if (problems[i].empty()) usable.push_back(requested[i]);
        line_breakpoints = usable;
        usable = place_breakpoints(false);
        size_t next = 0;
        for (size_t i = 0; i < requested.size(); ++i)
            placed.push_back(problems[i].empty() ? usable[next++] : requested[i]);
    } else {
        placed = requested;
        for (LineBreakpoint& breakpoint : placed) breakpoint.line = breakpoint.requested_line;
    }
    json list = json::array();
    static int64_t next_id = 1;
    for (size_t i = 0; i < placed.size(); ++i) {
        const LineBreakpoint& breakpoint = placed[i];
        json item = {{"id", next_id++},
                     {"verified", ours && problems[i].empty() && breakpoint.verified},
                     {"line", breakpoint.line}};
        if (!ours)
            item["message"] = path + " is not the game's script (" +
                              (is_script_path(options.game) ? options.game : "a built-in game") + ")";
        else if (!problems[i].empty())
            item["message"] = problems[i];
        else if (!breakpoint.message.empty())
            item["message"] = breakpoint.message;
        if (!path.empty()) item["source"] = {{"path", path}};
        list.push_back(item);
    }
    return {{"breakpoints", list}};
}

std::vector<LineBreakpoint> DapSession::place_breakpoints(bool functions) {
    // Both kinds are lines to the debugger: the line ones first, then the functions' first
    // lines of code.
    std::vector<LineBreakpoint> all = line_breakpoints;
    all.insert(all.end(), function_breakpoints.begin(), function_breakpoints.end());
    std::vector<LineBreakpoint> placed = debugger->set_breakpoints(options.game, all);
    if (functions)
        return std::vector<LineBreakpoint>(placed.begin() + long(line_breakpoints.size()), placed.end());
    placed.resize(line_breakpoints.size());
    return placed;
}

namespace {

// The line where a function called `name` (global, dotted or local) is defined in the source,
// or 0.
int definition_line(const std::string& path, const std::string& name) {
    std::ifstream file(path);
    std::string text;
    int number = 0;
    const std::string forms[] = {"function " + name + "(", "function " + name + " (",
                                 name + " = function", name + "=function"};
    while (std::getline(file, text)) {
        ++number;
        for (const std::string& form : forms) {
            const size_t at = text.find(form);
            // The name on its own, not the end of a longer one.
            if (at == std::string::npos) continue;
            const size_t start = form[0] == 'f' ? at + 9 : at;
            if (start > 0 && (isalnum(static_cast<unsigned char>(text[start - 1])) ||
                              text[start - 1] == '_' || text[start - 1] == '.'))
                continue;
            return number;
        }
    }
    return 0;
}

}  // namespace

json DapSession::set_function_breakpoints(const json& arguments) {
    const json wanted = arguments.value("breakpoints", json::array());
    if (!wanted.is_array()) throw DapError("setFunctionBreakpoints: 'breakpoints' must be a list");
    function_breakpoints.clear();
    std::vector<std::string> names;
    std::vector<bool> found;
    for (const json& item : wanted) {
        const std::string name = item.is_object() ? string_argument(item, "name") : "";
        const int line = is_script_path(options.game) && !name.empty()
                             ? definition_line(options.game, name)
                             : 0;
        names.push_back(name);
        found.push_back(line > 0);
        if (line == 0) continue;
        LineBreakpoint breakpoint;
        // The body's first line of code, after the header.
        breakpoint.requested_line = line + 1;
        breakpoint.condition = string_argument(item, "condition");
        const std::string hits = trimmed(string_argument(item, "hitCondition"));
        if (!hits.empty() && std::all_of(hits.begin(), hits.end(), ::isdigit))
            breakpoint.hit_target = std::stoll(hits);
        function_breakpoints.push_back(breakpoint);
    }
    const std::vector<LineBreakpoint> placed = place_breakpoints(true);
    json list = json::array();
    static int64_t next_id = 100000;
    size_t next = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        json item = {{"id", next_id++}, {"verified", false}};
        if (!found[i]) {
            item["message"] = "no function '" + names[i] + "' is defined in the game's script";
        } else {
            const LineBreakpoint& breakpoint = placed[next++];
            item["verified"] = breakpoint.verified;
            item["line"] = breakpoint.line;
            item["source"] = {{"path", options.game}};
        }
        list.push_back(item);
    }
    return {{"breakpoints", list}};
}

void DapSession::set_exception_breakpoints(const json& arguments) {
    bool on = false;
    const json filters = arguments.value("filters", json::array());
    if (filters.is_array())
        for (const json& filter : filters) on |= filter == "error";
    const json options_list = arguments.value("filterOptions", json::array());
    if (options_list.is_array())
        for (const json& option : options_list)
            on |= option.is_object() && option.value("filterId", "") == "error";
    debugger->set_break_on_error(on);
}

// --- Running and stopping ---

bool DapSession::resume_request(const std::string& command) {
    if (!stopped_state) return false;
    LuaDebugger::Step step = LuaDebugger::Step::NONE;
    if (command == "next") step = LuaDebugger::Step::NEXT;
    if (command == "stepIn") step = LuaDebugger::Step::IN;
    if (command == "stepOut") step = LuaDebugger::Step::OUT;
    debugger->resume(step);
    resumed = true;
    return true;
}

void DapSession::go_back(const std::string& command) {
    if (stops.empty()) return;
    const size_t current = stops.size() - 1;
    Target target;
    if (command == "stepBack") {
        // The line run before this stop: a first replay counts the lines up to it.
        target.stop_index = current;
        target.measure = true;
    } else if (current > 0) {
        target.stop_index = current - 1;
    } else {
        // Before the first stop: the run's start.
        target.stop_index = 0;
        target.forced_line = 1;
        target.reason = "entry";
        if (stops[0].line_event == 1 && stops[0].info.reason == "entry") target.forced_line = 0;
    }
    going_back = target;
    debugger->abort_script();
    resumed = true;
    // The run being left ends unseen.
    silent = true;
}

void DapSession::go_to_frame(int64_t frame) {
    // The stops before the frame stay what they were; the replay then pauses where the frame
    // begins, as a pause made again would.
    Target target;
    while (target.stop_index < stops.size() && stops[target.stop_index].frame < frame)
        ++target.stop_index;
    target.frame = frame;
    going_back = target;
    debugger->abort_script();
    resumed = true;
    silent = true;
}

bool DapSession::pass_stop_on_the_way(const StopInfo& info, uint64_t index) {
    if (!replaying || !replay_target.frame || index != replay_target.stop_index ||
        frame_now() >= replay_target.frame)
        return false;
    // Going forward past the last stop known: one more, passed as a continue passes it (and
    // so passed again in later replays).
    const json go_on = {{"seq", 0}, {"type", "request"}, {"command", "continue"},
                        {"arguments", {{"threadId", 1}}}};
    stops.insert(stops.begin() + long(index),
                 StopRecord{info, frame_now(), debugger->line_events(), 0, 0, {go_on}});
    ++replay_target.stop_index;
    debugger->resume(LuaDebugger::Step::NONE);
    return true;
}

void DapSession::give_up_frame_target() {
    // A frame that runs no script code has no line to pause on: the run goes on from there.
    if (!replaying || !replay_target.frame || frame_now() < replay_target.frame) return;
    replaying = false;
    run->set_captures_written(true);
    stops.resize(replay_target.stop_index);
    silent = false;
    output("console", "frame " + std::to_string(replay_target.frame) +
                          " runs no script code to stop at: the game runs on\n");
}

int DapSession::status_so_far() const {
    if (!run) return exit_status;
    return run->script_errors() > 0 || run->expectations_failed() > 0 ? 1 : 0;
}

void DapSession::end_session(bool quit_after) {
    quit_after_end = quit_after_end || quit_after;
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
    if (!ending) {
        ending = true;
        ending_status = status_so_far();
    }
    silent = true;
    // The script's call (if one runs) ends at its next instruction; the frame loop then ends
    // the run.
    debugger->abort_script();
    resumed = true;
}

int64_t DapSession::frame_now() const {
    return run ? run->frames_run() : 0;
}

std::string DapSession::game_name() const {
    if (options.game.empty()) return "kelvo";
    if (is_script_path(options.game)) return fs::path(options.game).filename().string();
    if (run && !run->device().launcher.entries().empty())
        return run->device().launcher.entries()[0].name;
    return options.game;
}

bool DapSession::start_run() {
    window_session.reset();
    run.reset();
    run = std::make_unique<Run>(options, *out_stream, *err_stream);
    run->hold_game_start();
    collecting_errors = true;
    collected_errors.clear();
    const int status = run->begin();
    collecting_errors = false;
    if (status != 0) {
        run.reset();
        return false;
    }
    debugger->reset_counters();
    replayed_picture.clear();
    run->after_frame = [this](int64_t, const uint8_t* framebuffer) {
        if (replaying)
            replayed_picture.assign(framebuffer, framebuffer + Device::FRAMEBUFFER_BYTES);
        else
            replayed_picture.clear();
    };
    return true;
}

void DapSession::finish_run() {
    window_session.reset();
    exit_status = run->finish();
    phase = Phase::OVER;
    send_event("exited", {{"exitCode", exit_status}});
    send_event("terminated");
    if (quit_after_end) quit = true;
}

void DapSession::run_one_frame() {
    if (start_pending) {
        start_pending = false;
        if (replaying) apply_running_actions(true);
        run->start_held_game();
    } else {
        if (!replaying) drain(Where::IDLE);
        if (replaying) give_up_frame_target();
        if (replaying) apply_running_actions(false);
        if (ending || going_back || quit) {
            // Nothing of the script runs: the frame is not needed.
        } else {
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
            if (window_session && !replaying)
                window_session->run_frame(events, WindowSession::Clock::now());
            else
                more = run->run_frame(events);
            if (window_session && !replaying) more = window_session->is_running();
            if (!more && !ending && !going_back) {
                finish_run();
                return;
            }
            if (window && !replaying) {
                window->show(window_session ? window_session->picture() : run->device().framebuffer,
                             false);
                window->wait_frame();
            }
        }
    }
    if (going_back) {
        const Target target = *going_back;
        going_back.reset();
        replay(target);
        return;
    }
    if (ending) {
        ending = false;
        window_session.reset();
        run.reset();
        window.reset();
        exit_status = ending_status;
        phase = Phase::OVER;
        silent = false;
        send_event("exited", {{"exitCode", exit_status}});
        send_event("terminated");
        if (quit_after_end) quit = true;
    }
}

void DapSession::stopped(lua_State* thread, int first_level, const StopInfo& info) {
    if (ending || going_back) {
        debugger->abort_script();
        return;
    }
    const uint64_t index = stops_passed++;
    if (pass_stop_on_the_way(info, index)) return;
    if (replaying && index < replay_target.stop_index) {
        // A stop on the way: what was done at it, again, unseen.
        stopped_state = std::make_unique<StoppedState>(thread, first_level,
                                                       debugger->script_path(), options.game);
        resumed = false;
        const std::vector<json> actions = stops[index].actions;
        for (const json& action : actions) handle_request(action, Where::REPLAY);
        stopped_state.reset();
        debugger->observe_all_lines(false);
        if (replay_target.measure && index + 1 == replay_target.stop_index)
            debugger->observe_all_lines(true);
        if (index + 1 < stops.size() && stops[index + 1].forced_all) {
            debugger->observe_all_lines(true);
            debugger->set_forced_all_stop(stops[index + 1].forced_all, stops[index + 1].info.reason);
        }
        if (index + 1 < stops.size() && stops[index + 1].forced_line)
            debugger->set_forced_stop(stops[index + 1].forced_line, stops[index + 1].info.reason);
        else if (index + 1 < stops.size() && stops[index + 1].info.reason == "pause" &&
                 stops[index + 1].frame == frame_now())
            debugger->request_pause();
        if (!resumed) debugger->resume(LuaDebugger::Step::NONE);
        resumed = false;
        return;
    }
    if (replaying && replay_target.measure) {
        // Counted: now to the line before, by a second replay.
        const uint64_t lines = debugger->all_line_events();
        Target target;
        if (lines > 1) {
            target.stop_index = index;
            target.forced_all = lines - 1;
            target.reason = "step";
        } else if (index > 0) {
            target.stop_index = index - 1;
        } else {
            target.forced_line = 1;
            target.reason = "entry";
        }
        going_back = target;
        debugger->abort_script();
        return;
    }
    if (replaying) {
        replaying = false;
        debugger->observe_all_lines(false);
        run->set_captures_written(true);
        stops.resize(size_t(index) + 1);
        StopRecord& record = stops.back();
        record.actions.clear();
        if (replay_target.forced_line || replay_target.forced_all) {
            record.info = info;
            record.forced_line = replay_target.forced_line;
            record.forced_all = replay_target.forced_all;
            record.frame = frame_now();
            record.line_event = debugger->line_events();
        }
        std::vector<RunningAction> kept;
        for (const RunningAction& action : running_actions)
            if (action.after_stops <= index) kept.push_back(action);
        running_actions = kept;
        if (window && !window_session) {
            WindowSession::Options session_options;
            if (options.watch) session_options.watched_script = options.game;
            session_options.report = [this](const std::string& line) {
                output("stdout", line + "\n");
            };
            window_session = std::make_unique<WindowSession>(*run, session_options);
        }
        // The breakpoints the client shows now hold from here on (and in later replays).
        stopped_state = std::make_unique<StoppedState>(thread, first_level,
                                                       debugger->script_path(), options.game);
        for (const auto& [key, request] : latest_settings) handle_request(request, Where::STOPPED);
        stopped_state.reset();
        silent = false;
    } else {
        stops.push_back(StopRecord{info, frame_now(), debugger->line_events(), 0, 0, {}});
    }
    const StopRecord& record = stops.back();
    stopped_state = std::make_unique<StoppedState>(thread, first_level, debugger->script_path(),
                                                   options.game);
    json body = {{"reason", record.info.reason},
                 {"description", "frame " + std::to_string(record.frame)},
                 {"threadId", 1},
                 {"allThreadsStopped", true}};
    if (!record.info.text.empty()) body["text"] = record.info.text;
    send_event("stopped", body);
    resumed = false;
    wait_while_stopped();
    stopped_state.reset();
    resumed = false;
}

void DapSession::wait_while_stopped() {
    while (!resumed && !quit) {
        DebugChannel::Incoming item;
        if (channel.wait(item, window ? WINDOW_WAIT : IDLE_WAIT)) handle(item, Where::STOPPED);
        if (resumed || !window) continue;
        bool closed = false;
        for (const WindowEvent& event : window->poll()) closed |= event.kind == WindowEvent::CLOSED;
        if (closed) {
            end_session(false);
            break;
        }
        // After going back the frame now running is half drawn: the last whole one shows.
        const uint8_t* picture = !replayed_picture.empty() ? replayed_picture.data()
                                 : window_session          ? window_session->picture()
                                                           : run->device().framebuffer;
        window->show(picture, true);
    }
}

void DapSession::tick() {
    if (!replaying && channel.has_incoming()) drain(Where::RUNNING);
}

void DapSession::apply_running_actions(bool at_start) {
    // What came while the script ran is repeated at the end of its frame (where it came is
    // not known again), once the stops before it were passed.
    while (next_running_action < running_actions.size()) {
        const RunningAction& action = running_actions[next_running_action];
        if (action.after_stops > stops_passed || action.frame > frame_now()) break;
        ++next_running_action;
        const json request = action.request;
        handle_request(request, Where::REPLAY);
    }
    // A pause stop is made again at the first line of its frame.
    if (stops_passed < stops.size() && stops[stops_passed].info.reason == "pause" &&
        !stops[stops_passed].forced_line &&
        stops[stops_passed].frame == (at_start ? 0 : frame_now() + 1))
        debugger->request_pause();
}

void DapSession::replay(const Target& target) {
    // The run so far goes, unseen; a fresh one replays it.
    silent = true;
    window_session.reset();
    run.reset();
    if (!start_run()) {
        silent = false;
        end_session(false);
        return;
    }
    run->set_captures_written(false);
    // The breakpoints as they were when the run began.
    line_breakpoints.clear();
    function_breakpoints.clear();
    debugger->set_breakpoints(options.game, {});
    debugger->set_break_on_error(false);
    for (const json& request : initial_breakpoints) handle_request(request, Where::REPLAY);
    replaying = true;
    replay_target = target;
    stops_passed = 0;
    next_running_action = 0;
    if (target.frame) {
        stops.resize(target.stop_index);
        stops.push_back(StopRecord{StopInfo{"pause", "", 0}, target.frame, 0, 0, 0, {}});
    }
    if (target.forced_line || target.forced_all) {
        // A stop no earlier one marks: placed after the stop before it.
        stops.resize(target.stop_index);
        stops.push_back(StopRecord{StopInfo{target.reason, "", 0}, 0, target.forced_line,
                                   target.forced_line, target.forced_all, {}});
    }
    if (target.measure && target.stop_index == 0) debugger->observe_all_lines(true);
    if (!stops.empty() && stops[0].forced_all) {
        debugger->observe_all_lines(true);
        debugger->set_forced_all_stop(stops[0].forced_all, stops[0].info.reason);
    }
    if (!stops.empty() && stops[0].forced_line)
        debugger->set_forced_stop(stops[0].forced_line, stops[0].info.reason);
    start_pending = true;
}

int DapSession::serve() {
    while (serve_once(IDLE_WAIT)) {
    }
    return exit_status;
}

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

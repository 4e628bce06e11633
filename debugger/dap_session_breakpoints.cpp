// DapSession's breakpoint requests: lines, functions, exceptions and data.
#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>

extern "C" {
#include "lua.h"
}

#include "debugger/dap_session.h"
#include "debugger/request_arguments.h"
#include "debugger/stopped_state.h"
#include "kelvo_run/run.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Upper limit handed to integer_field for frame ids and variable references, 2^40. It is unrelated
// to DataWatches::MOST, which caps how many data breakpoints are accepted.
constexpr int64_t MOST = int64_t(1) << 40;

// Strips spaces from both ends but newlines from the end only. Text made up of blanks alone comes
// back empty, which hit_target_of takes to mean no hit condition at all.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// A hit condition: a count from 1, or why not. 0 when there is none.
int64_t hit_target_of(const json& item, std::string& problem) {
    const std::string hits = trimmed(string_field(item, "hitCondition"));
    if (hits.empty()) return 0;
    // The order of the tests matters: std::stoll runs only on text already known to be 1 to 18
    // digits. The largest such number, 999999999999999999, fits in an int64_t, so the conversion
    // cannot throw. " 12 " gives 12, while "-3", "1.5" and "0" are refused.
    if (hits.size() > 18 || !std::all_of(hits.begin(), hits.end(), ::isdigit) ||
        std::stoll(hits) < 1) {
        // 0 is returned here as well as for a missing condition, so callers tell the two apart by
        // looking at `problem`, not at the result.
        problem = "the hit condition must be a count, a whole number from 1";
        return 0;
    }
    return std::stoll(hits);
}

// Why a condition does not compile, or "".
std::string condition_problem(const std::string& condition) {
    if (condition.empty()) return "";
    std::set<int> ignored;
    std::string error;
    // A condition is tried first as an expression, so that `x > 3` becomes `return x > 3`, and
    // then as a chunk of its own, which lets one with its own `return` through. Compiling is all
    // that is wanted here, so the lines found are thrown away.
    if (lines_with_code("return " + condition, "=condition", ignored, error) ||
        lines_with_code(condition, "=condition", ignored, error))
        return "";
    return "the condition does not compile: " + error;
}

// The line where a function called `name` (global, dotted or local) is defined in the source,
// or 0.
int definition_line(const std::string& path, const std::string& name) {
    // A file that cannot be opened makes the first getline fail, so the result is 0, as for a name
    // that is not found.
    std::ifstream file(path);
    std::string text;
    int number = 0;
    // The search is by text, not by parsing: just these four spellings match, spacing included.
    // The name may contain dots, since it is pasted in whole.
    const std::string forms[] = {"function " + name + "(", "function " + name + " (",
                                 name + " = function", name + "=function"};
    while (std::getline(file, text)) {
        ++number;
        for (const std::string& form : forms) {
            const size_t at = text.find(form);
            // The name on its own, not the end of a longer one.
            if (at == std::string::npos) continue;
            const size_t start = form[0] == 'f' ? at + 9 : at;
            // The dot counts as part of a longer name: asking for `update` passes over
            // `enemy.update = function`, which has to be asked for as `enemy.update`.
            if (start > 0 && (isalnum(static_cast<unsigned char>(text[start - 1])) ||
                              text[start - 1] == '_' || text[start - 1] == '.'))
                continue;
            return number;
        }
    }
    return 0;
}

const char* kind_text(VariablePlace::Kind kind) {
    switch (kind) {
    case VariablePlace::LOCAL: return "a local of this call: watched until its function returns";
    case VariablePlace::UPVALUE: return "an upvalue";
    case VariablePlace::FIELD: return "a field";
    }
    return "";
}

}  // namespace

// The request carries the full list for one source, so a list for the game's script replaces
// line_breakpoints entirely. The answer has one entry per requested item, in the same order, and
// is sent either at the end or, for new log points at a stop, from the replay's callback.
void DapSession::set_breakpoints(const json& request, const json& arguments, Where where) {
    const json source = object_field(arguments, "source");
    const std::string path = string_field(source, "path");
    const json wanted = array_field(arguments, "breakpoints");
    std::vector<LineBreakpoint> requested;
    std::vector<std::string> problems;
    for (const json& item : wanted) {
        LineBreakpoint breakpoint;
        std::string problem;
        // An item that cannot be read becomes that item's own problem, so one bad entry does not
        // stop the others from being placed.
        try {
            if (!item.is_object() || !item.contains("line")) throw DapError("a breakpoint needs a line");
            breakpoint.requested_line = int(integer_field(item, "line", 0, 1, INT_MAX));
            breakpoint.condition = string_field(item, "condition");
            breakpoint.log_message = string_field(item, "logMessage");
            breakpoint.hit_target = hit_target_of(item, problem);
            if (problem.empty()) problem = condition_problem(breakpoint.condition);
        } catch (const DapError& error) {
            problem = error.what();
        }
        // Both lists grow on each turn, even after an error, because the code below pairs
        // requested[i] with problems[i].
        requested.push_back(breakpoint);
        problems.push_back(problem);
    }
    std::error_code ignored;
    // Paths are compared in resolved form, so a relative path or a symbolic link to the script
    // still matches. The error_code overload keeps a file system error from throwing out of the
    // request.
    const bool ours = !path.empty() && is_script_path(options.game) &&
                      fs::weakly_canonical(path, ignored) == fs::weakly_canonical(options.game, ignored);
    std::vector<LineBreakpoint> placed;
    // Must be collected before line_breakpoints is overwritten below, as it is the record of the
    // log points the client had already set.
    std::set<std::pair<int, std::string>> logged_before;
    for (const LineBreakpoint& breakpoint : line_breakpoints)
        if (!breakpoint.log_message.empty())
            logged_before.insert({breakpoint.requested_line, breakpoint.log_message});
    if (ours) {
        std::vector<LineBreakpoint> usable;
        for (size_t i = 0; i < requested.size(); ++i)
            if (problems[i].empty()) usable.push_back(requested[i]);
        // place_breakpoints reads this member, so it has to be set first. It keeps the lines as
        // the client asked for them; where they landed is only in the returned copy.
        line_breakpoints = usable;
        usable = place_breakpoints(false);
        // `next` walks the placed ones while `i` walks all the requests. With three requests of
        // which the second has a problem, usable holds two: request 0 takes usable[0], request 1
        // stays as it was sent, and request 2 takes usable[1].
        size_t next = 0;
        for (size_t i = 0; i < requested.size(); ++i)
            placed.push_back(problems[i].empty() ? usable[next++] : requested[i]);
    } else {
        // For another file nothing is given to the debugger and line_breakpoints stays untouched;
        // the client just gets its own line numbers back, unverified.
        placed = requested;
        for (LineBreakpoint& breakpoint : placed) breakpoint.line = breakpoint.requested_line;
    }
    json list = json::array();
    // Ids are handed out afresh for each answer, counting on across calls. Line breakpoints count
    // from 1, function ones from 100000 and data ones from 200000.
    static int64_t next_id = 1;
    std::set<int> new_log_lines;
    for (size_t i = 0; i < placed.size(); ++i) {
        const LineBreakpoint& breakpoint = placed[i];
        const bool verified = ours && problems[i].empty() && breakpoint.verified;
        json item = {{"id", next_id++}, {"verified", verified}, {"line", breakpoint.line}};
        if (!ours)
            item["message"] = path + " is not the game's script (" +
                              (is_script_path(options.game) ? options.game : "a built-in game") + ")";
        else if (!problems[i].empty())
            item["message"] = problems[i];
        else if (!breakpoint.message.empty())
            item["message"] = breakpoint.message;
        if (!path.empty()) item["source"] = {{"path", path}};
        list.push_back(item);
        // Clients resend unchanged log points with each edit, so only a new pair of requested line
        // and message counts; otherwise each edit at a stop would print the past again. The set
        // holds the line where the breakpoint landed, since that is where the replay meets it.
        if (verified && !breakpoint.log_message.empty() &&
            !logged_before.count({breakpoint.requested_line, breakpoint.log_message}))
            new_log_lines.insert(breakpoint.line);
    }
    const json body = {{"breakpoints", list}};
    // A log point set at a stop first prints what it would have printed so far.
    if (where == Where::STOPPED && !new_log_lines.empty() && run && !history.empty()) {
        Replay replay;
        replay.past_log_lines = new_log_lines;
        // The request and the body are captured by value because the callback runs after this
        // function has returned. The early return below keeps the request from being answered
        // twice.
        replay.when_back = [this, request, body] { respond(request, body); };
        replay_to_now(std::move(replay));
        return;
    }
    respond(request, body);
}

// The debugger is given both kinds in one list, so changing either kind means sending the other
// again. The split relies on the result having the order of the input: with 3 line and 2 function
// breakpoints, `functions` returns elements 3 and 4, and otherwise the first 3 are returned.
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

json DapSession::set_function_breakpoints(const json& arguments) {
    const json wanted = array_field(arguments, "breakpoints");
    // Each request replaces the earlier function breakpoints, so an empty list removes them.
    function_breakpoints.clear();
    std::vector<std::string> names;
    std::vector<std::string> problems;
    for (const json& item : wanted) {
        std::string problem;
        std::string name;
        LineBreakpoint breakpoint;
        try {
            name = item.is_object() ? string_field(item, "name") : "";
            breakpoint.condition = string_field(item, "condition");
            breakpoint.hit_target = hit_target_of(item, problem);
            if (problem.empty()) problem = condition_problem(breakpoint.condition);
        } catch (const DapError& error) {
            problem = error.what();
        }
        // A built-in game has no script file to search, so it gives 0 like an unknown or empty
        // name, and the check below turns that into the problem reported.
        const int line = problem.empty() && is_script_path(options.game) && !name.empty()
                             ? definition_line(options.game, name)
                             : 0;
        if (problem.empty() && line == 0)
            problem = "no function '" + name + "' is defined in the game's script";
        names.push_back(name);
        problems.push_back(problem);
        // A failed entry is left out of the placing but stays in names and problems, so it still
        // gets its answer.
        if (!problem.empty()) continue;
        // The body's first line of code, after the header.
        breakpoint.requested_line = line + 1;
        function_breakpoints.push_back(breakpoint);
    }
    // Called even when no entry is usable, so that the debugger drops the function breakpoints set
    // before.
    const std::vector<LineBreakpoint> placed = place_breakpoints(true);
    json list = json::array();
    static int64_t next_id = 100000;
    size_t next = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        json item = {{"id", next_id++}, {"verified", false}};
        if (!problems[i].empty()) {
            item["message"] = problems[i];
        } else {
            // `next` moves on only for entries without a problem, as those alone were placed.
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
    // Starts off, so a request with neither list naming "error" switches the break on errors off.
    // The client may name it as a plain filter or as an option with a filterId.
    bool on = false;
    for (const json& filter : array_field(arguments, "filters")) on |= filter == "error";
    for (const json& option : array_field(arguments, "filterOptions"))
        on |= option.is_object() && message_text(option, "filterId") == "error";
    debugger->set_break_on_error(on);
}

// --- Data breakpoints ---

json DapSession::data_breakpoint_info(const json& request, const json& arguments, Where where) {
    // A null dataId is how the protocol says that a variable cannot be watched; the description
    // then carries the reason.
    const auto none = [](const std::string& why) {
        return json{{"dataId", nullptr}, {"description", why}};
    };
    if (!stopped_state) return none("the game is running: pause it to watch a variable");
    const std::string name = string_field(arguments, "name");
    lua_State* thread = stopped_state->stopped_thread();
    // Locating a variable may leave values on the stopped thread's Lua stack, so each way out
    // after it puts the top back.
    const int top = lua_gettop(thread);
    VariablePlace place;
    std::string why;
    // With a variablesReference the name is looked up inside that container; without one it is
    // taken as an expression in the frame.
    const bool by_reference = arguments.contains("variablesReference") &&
                              !arguments["variablesReference"].is_null();
    const bool located =
        by_reference
            ? stopped_state->locate(integer_field(arguments, "variablesReference", 0, 0, MOST),
                                    name, place, why)
            : stopped_state->locate_expression(integer_field(arguments, "frameId", 0, 0, MOST),
                                               name, place, why);
    if (!located) {
        lua_settop(thread, top);
        return none(why);
    }
    if (where == Where::REPLAY) {
        // Asked again in a replay: the variable is named where it was asked about.
        const std::string id = message_text(request, "kelvoDataId");
        // Only a replay made to name variables does so. The id is checked first because name_watch
        // would otherwise create an empty definition for an unknown one.
        if (current.recording && watch_definitions.count(id)) name_watch(id, thread, place);
        lua_settop(thread, top);
        return json::object();
    }
    const std::string id = "kelvo-data-" + std::to_string(next_data_id++);
    WatchDefinition& definition = watch_definitions[id];
    definition.name = place.name;
    definition.stop = history.back().info.position;
    // Only a local belongs to a call, so other kinds keep -1. The level refers to the stack as it
    // stands at this stop.
    if (place.kind == VariablePlace::LOCAL)
        definition.function = debugger->watches().function_index(thread, place.level);
    lua_settop(thread, top);
    // The replay that names it asks again, as this request, for this definition.
    if (!history.empty() && !history.back().actions.empty())
        history.back().actions.back()["kelvoDataId"] = id;
    return {{"dataId", id},
            {"description", place.name + " (" + kind_text(place.kind) + ")"},
            {"accessTypes", {"write"}},
            {"canPersist", false}};
}

// The second half of dataBreakpointInfo: the definition was made when the client asked, and the
// replay fills in what to watch once it reaches that stop again.
void DapSession::name_watch(const std::string& id, lua_State* thread, const VariablePlace& place) {
    WatchDefinition& definition = watch_definitions[id];
    WatchTarget target;
    std::string why;
    int anchor = 0;
    // Set even when naming fails, so that the client later gets the specific reason in `why` and
    // not the message for a variable never named.
    definition.named = true;
    if (!debugger->watches().name_variable(thread, place, target, why, anchor)) {
        definition.why = why;
        return;
    }
    target.name = definition.name;
    definition.target = target;
    definition.caveat = debugger->watches().caveat(thread, target);
    named_anchors[id] = anchor;
}

void DapSession::set_data_breakpoints(const json& request, const json& arguments, Where where) {
    const json wanted = array_field(arguments, "breakpoints");
    // A variable not yet named (or not watched in this run yet) is found by replaying the run
    // back to here: its table, or its call, is known from the moment it was made.
    bool replay_needed = false;
    for (const json& item : wanted) {
        const std::string id = item.is_object() ? message_text(item, "dataId") : "";
        const auto found = watch_definitions.find(id);
        // A replay cannot help an unknown id or a variable already found unwatchable;
        // apply_data_breakpoints reports both.
        if (found == watch_definitions.end() || !found->second.why.empty()) continue;
        bool watched = false;
        // The target means something only once named, so an unnamed definition never counts as
        // watched and asks for a replay.
        for (const DataBreakpoint& breakpoint : debugger->watches().breakpoints())
            watched |= found->second.named && breakpoint.target.same_variable(found->second.target);
        replay_needed |= !watched;
    }
    // Stored before either path below, because apply_data_breakpoints works from this member,
    // possibly long after this call.
    data_request = wanted;
    if (replay_needed && where == Where::STOPPED && run && !history.empty()) {
        Replay replay;
        replay.recording = true;
        replay.when_back = [this, request] { respond(request, apply_data_breakpoints(true)); };
        replay_to_now(std::move(replay));
        return;
    }
    respond(request, apply_data_breakpoints(false));
}

json DapSession::apply_data_breakpoints(bool named_now) {
    json list = json::array();
    std::vector<DataBreakpoint> breakpoints;
    std::map<int64_t, int> anchors;
    for (const json& item : data_request) {
        json answer = {{"verified", false}};
        std::string problem;
        DataBreakpoint breakpoint;
        std::string id;
        try {
            if (!item.is_object()) throw DapError("a data breakpoint is an object with a dataId");
            id = string_field(item, "dataId");
            breakpoint.condition = string_field(item, "condition");
            breakpoint.hit_target = hit_target_of(item, problem);
            if (problem.empty()) problem = condition_problem(breakpoint.condition);
        } catch (const DapError& error) {
            problem = error.what();
        }
        // An id stays with its dataId across requests. The right side is evaluated before the new
        // entry is made, so size() does not count it: the first dataId gets 200000, the second
        // 200001.
        if (!data_breakpoint_ids.count(id)) data_breakpoint_ids[id] = 200000 + int64_t(data_breakpoint_ids.size());
        breakpoint.id = data_breakpoint_ids[id];
        answer["id"] = breakpoint.id;
        const auto found = watch_definitions.find(id);
        // The empty branch keeps a problem found while reading the item from being replaced by a
        // later one.
        if (!problem.empty()) {
        } else if (found == watch_definitions.end()) {
            problem = "no variable has the dataId '" + id + "': ask dataBreakpointInfo for one";
        } else if (!found->second.why.empty()) {
            problem = found->second.why;
        } else if (!found->second.named) {
            problem = "the variable was asked about at a stop that going back undid, or while "
                      "the game ran: ask dataBreakpointInfo for it again";
        } else if (breakpoints.size() >= size_t(DataWatches::MOST)) {
            // Counts those accepted so far, so refused entries do not use up places.
            problem = "at most " + std::to_string(DataWatches::MOST) + " data breakpoints";
        } else if (!named_now) {
            // Watched already, or to be found by a replay, which only a stop allows.
            bool watched = false;
            for (const DataBreakpoint& b : debugger->watches().breakpoints())
                watched |= b.target.same_variable(found->second.target);
            // While the game runs, a client can therefore keep, change or drop existing data
            // breakpoints but not add one.
            if (!watched) problem = "a data breakpoint is added while the game is stopped";
        }
        if (!problem.empty()) {
            answer["message"] = problem;
            list.push_back(answer);
            continue;
        }
        breakpoint.target = found->second.target;
        breakpoints.push_back(breakpoint);
        // Rekeys the anchor from dataId to breakpoint id, the form place_watches_now takes.
        // Breakpoints the last naming replay did not name have none.
        const auto anchor = named_anchors.find(id);
        if (anchor != named_anchors.end()) anchors[breakpoint.id] = anchor->second;
        answer["verified"] = true;
        answer["description"] = found->second.name;
        if (!found->second.caveat.empty()) answer["message"] = found->second.caveat;
        list.push_back(answer);
    }
    // Replaces the whole set, so anything left out of the request stops being watched. It comes
    // before the placing, whose anchors refer to these ids.
    debugger->set_data_breakpoints(breakpoints);
    // Those just named watch from here, in the run as it is.
    debugger->place_watches_now(anchors);
    return {{"breakpoints", list}};
}

void DapSession::watch_ended(int64_t id, const std::string& why) {
    std::string name;
    for (const DataBreakpoint& breakpoint : debugger->watches().breakpoints())
        if (breakpoint.id == id) name = breakpoint.target.name;
    // A replay runs through the past again, so watches ending there are not announced to the
    // client.
    if (replaying) return;
    output("console", "The data breakpoint on " + name + " ended: " + why + ".\n");
    send_event("breakpoint", {{"reason", "changed"},
                              {"breakpoint", {{"id", id}, {"verified", false},
                                              {"message", name + " ended: " + why}}}});
}

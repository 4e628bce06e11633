// DapSession going back: replays of the run from its start, to search it, to stop at a moment
// of it, or to come back to the stop the session is at.
#include "debugger/dap_session.h"
#include "debugger/stopped_state.h"
#include "kelvo_run/run.h"
#include "kelvo_run/window_session.h"

using json = nlohmann::json;

namespace {

// Step back looks for the line before among the last ticks of the run first (a replay that
// sees every line is slower), then, when none ran there, in the whole run.
constexpr uint64_t STEP_BACK_TICKS = 4096;
// A log point's past: at most this many lines, then one that says how many were left out.
constexpr int64_t PAST_LINES = 10000;

}  // namespace

void DapSession::go_back(const std::string& command) {
    if (history.empty()) return;
    Replay search;
    search.purpose = Purpose::SEARCH;
    search.until = history.back().info.position;
    search.lines = command == "stepBack";
    if (search.lines && search.until.tick > STEP_BACK_TICKS)
        search.lines_from = search.until.tick - STEP_BACK_TICKS;
    begin_replay(std::move(search));
}

// The playground's timeline: to the first line of script code that `frame` runs. Backwards
// (or to the start of the frame the session is in) a replay finds that line; forwards the run
// goes on and pauses there.
void DapSession::go_to_frame(int64_t frame) {
    if (history.empty()) return;
    if (frame > frame_now()) {
        pause_at_frame = frame;
        resume_request("continue");
        return;
    }
    Replay search;
    search.purpose = Purpose::SEARCH;
    search.until = history.back().info.position;
    search.lines = true;
    search.frame = frame;
    begin_replay(std::move(search));
}

void DapSession::replay_to_now(Replay replay) {
    replay.purpose = Purpose::NOW;
    replay.until = history.back().info.position;
    replay.line_hits = debugger->breakpoint_hits();
    replay.watch_hits = debugger->watches().hit_counts();
    begin_replay(std::move(replay));
}

void DapSession::begin_replay(Replay replay) {
    going_back = std::move(replay);
    debugger->abort_script();
    resumed = true;
    // The run being left ends unseen.
    silent = true;
}

void DapSession::replay(const Replay& wanted) {
    // The run so far goes, unseen; a fresh one replays it.
    silent = true;
    window_session.reset();
    run.reset();
    last_picture.clear();
    current = wanted;
    found.reset();
    past_lines = 0;
    past_left_out = 0;
    named_anchors.clear();
    // The stops before the moment it goes to, visited in order, then that moment.
    visit_stops.clear();
    std::vector<RunPosition> positions;
    for (size_t i = 0; i < history.size(); ++i) {
        if (!(history[i].info.position < current.until)) continue;
        visit_stops.push_back(i);
        positions.push_back(history[i].info.position);
    }
    positions.push_back(current.until);
    debugger->set_mode(current.purpose == Purpose::SEARCH ? LuaDebugger::Mode::SEARCH
                                                          : LuaDebugger::Mode::QUIET);
    if (current.purpose == Purpose::SEARCH && current.lines)
        debugger->search_lines_from(current.lines_from);
    std::set<int> calls;
    for (const auto& [id, definition] : watch_definitions)
        if (!definition.named && definition.function >= 0) calls.insert(definition.function);
    debugger->set_recording(current.recording, calls);
    debugger->set_visits(positions);
    replaying = true;
    if (!start_run()) {
        replaying = false;
        silent = false;
        debugger->set_mode(LuaDebugger::Mode::LIVE);
        end_session(false);
        return;
    }
    run->set_captures_written(false);
    start_pending = true;
}

void DapSession::visit(lua_State* thread, int first_level, const StopInfo& info) {
    const size_t index = size_t(info.visit);
    if (index < visit_stops.size()) {
        repeat_stop(visit_stops[index], thread, first_level);
        return;
    }
    if (current.purpose == Purpose::SEARCH)
        search_done();
    else
        arrive(thread, first_level, info);
}

// A stop on the way: what was done at it, again, unseen.
void DapSession::repeat_stop(size_t index, lua_State* thread, int first_level) {
    stopped_state = std::make_unique<StoppedState>(thread, first_level, debugger->script_path(),
                                                   options.game);
    resumed = false;
    const std::vector<json> actions = history[index].actions;
    for (const json& action : actions) handle_request(action, Where::REPLAY);
    stopped_state.reset();
    debugger->resume(LuaDebugger::Step::NONE);
    resumed = false;
}

void DapSession::candidate(const StopInfo& info) {
    if (!replaying || current.purpose != Purpose::SEARCH) return;
    if (!(info.position < current.until)) return;
    if (current.lines && info.position.error) return;
    if (current.frame) {
        if (!found && frame_now() >= current.frame) found = info;
        return;
    }
    found = info;
}

// The search came back to the stop it began at: the last place it found is where to go.
void DapSession::search_done() {
    Replay target;
    target.purpose = Purpose::TARGET;
    if (current.frame) {
        // No line of the frame ran before the stop: the stop itself is the frame's first.
        target.until = found ? found->position : current.until;
        target.target = StopInfo{"pause", "", 0, "", 0, target.until, -1};
    } else if (found) {
        target.until = found->position;
        target.target = *found;
        if (current.lines) target.target = StopInfo{"step", "", 0, "", 0, found->position, -1};
    } else if (current.lines && current.lines_from > 0) {
        // No line ran in the last ticks: the whole run is searched.
        Replay again = current;
        again.lines_from = 0;
        begin_replay(std::move(again));
        return;
    } else {
        // Nothing stops before: the run's start.
        target.until = debugger->entry_position();
        target.target = StopInfo{"entry", "", 0, "", 0, target.until, -1};
    }
    begin_replay(std::move(target));
}

void DapSession::arrive(lua_State* thread, int first_level, const StopInfo& info) {
    replaying = false;
    debugger->set_mode(LuaDebugger::Mode::LIVE);
    debugger->set_visits({});
    run->set_captures_written(true);
    if (window && !window_session) {
        WindowSession::Options session_options;
        if (options.watch) session_options.watched_script = options.game;
        session_options.report = [this](const std::string& line) { reload_reported(line); };
        window_session = std::make_unique<WindowSession>(*run, session_options);
    }
    if (current.purpose == Purpose::TARGET) {
        // What came after it is undone.
        while (!history.empty() && !(history.back().info.position < info.position))
            history.pop_back();
        StopInfo stop = current.target;
        stop.position = info.position;
        stop.visit = -1;
        if (info.position.error) stop.text = info.text;
        history.push_back(HistoryStop{stop, frame_now(), {}});
        debugger->set_recording(false);
        silent = false;
        report_stop(thread, first_level, true);
        return;
    }
    // Back at the stop the session was at. Hits count as they did (but a log point printing
    // its past counts from the start), and its requests are done again, so that what the
    // client holds (frames, references) means what it meant.
    std::map<int, int64_t> line_hits = current.line_hits;
    for (int line : current.past_log_lines) line_hits.erase(line);
    debugger->set_breakpoint_hits(line_hits);
    debugger->watches().set_hit_counts(current.watch_hits);
    stopped_state = std::make_unique<StoppedState>(thread, first_level, debugger->script_path(),
                                                   options.game);
    const std::vector<json> actions = history.back().actions;
    for (const json& action : actions) handle_request(action, Where::REPLAY);
    silent = false;
    if (past_left_out > 0)
        send_always({{"type", "event"},
                     {"event", "output"},
                     {"body", {{"category", "console"},
                               {"output", std::to_string(past_left_out) +
                                              " more lines of the log point's past were left out\n"}}}});
    const std::function<void()> when_back = current.when_back;
    if (when_back) when_back();
    debugger->set_recording(false);
    resumed = false;
    wait_while_stopped();
    stopped_state.reset();
    resumed = false;
}

void DapSession::replay_fell_short() {
    if (current.purpose == Purpose::SEARCH) {
        search_done();
        return;
    }
    // The run went another way than before: it goes on from where the replay ended.
    replaying = false;
    silent = false;
    debugger->set_mode(LuaDebugger::Mode::LIVE);
    debugger->set_visits({});
    output("stderr", "kelvo_run: the replay ended before it came back to where the run was\n");
    finish_run();
}

void DapSession::log_point(int line, const std::string& text) {
    if (!replaying) {
        output("console", text + "\n");
        return;
    }
    if (current.purpose != Purpose::NOW || !current.past_log_lines.count(line)) return;
    if (past_lines >= PAST_LINES) {
        ++past_left_out;
        return;
    }
    ++past_lines;
    send_always({{"type", "event"},
                 {"event", "output"},
                 {"body", {{"category", "console"},
                           {"output", "[frame " + std::to_string(frame_now()) + "] " + text + "\n"}}}});
}

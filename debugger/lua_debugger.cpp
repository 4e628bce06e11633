#include "debugger/lua_debugger.h"

#include <cstring>

#include <csignal>

extern "C" {
#include "lauxlib.h"
#include "lbudget.h"
#include "ldbgmark.h"
#include "lua.h"
// The hook reads the running function's prototype directly: asking lua_getinfo at every call
// would cost more than the rest of the hook.
#include "ldebug.h"
#include "lgc.h"
#include "lobject.h"
#include "lstate.h"
}

#include "lua/lua_game.h"
#include "lua/script_limits.h"

namespace {

LuaDebugger* active = nullptr;
// The debugged state's main thread while it may run script code, for interrupt().
lua_State* volatile interruptible = nullptr;
volatile sig_atomic_t interrupted = 0;

const char* const ABORT_TEXT = "the debugging session ended";

#if defined(LUA_BUDGET_POLL)
// No signal can interrupt the script here (a browser's worker): the time budget's own count
// hook, every thousand instructions, forwards a count event, at which the session looks for
// requests instead.
constexpr bool TICK_ON_EVERY_COUNT = true;
#else
constexpr bool TICK_ON_EVERY_COUNT = false;
#endif

// The interpreter's clock counts down to its alarm (lua_debugticks); the ticks since the
// state was attached are the alarm's tick less what is left.
uint64_t clock_base = uint64_t(LUAI_DEBUGFAR);

uint64_t clock_now() {
    return clock_base - uint64_t(lua_debugticks);
}

void clock_reset() {
    lua_debugticks = LUAI_DEBUGFAR;
    clock_base = uint64_t(LUAI_DEBUGFAR);
}

void clock_alarm(uint64_t at) {
    const uint64_t now = clock_now();
    if (at <= now) at = now + 1;
    clock_base = at;
    lua_debugticks = static_cast<long long>(at - now);
}

void clock_quiet() {
    const uint64_t now = clock_now();
    lua_debugticks = LUAI_DEBUGFAR;
    clock_base = now + uint64_t(LUAI_DEBUGFAR);
}

// Work the debugger does in the script's state that no other run repeats (a condition, a log
// message, a value shown): its ticks and what it makes are not the run's.
int uncounted = 0;

class Uncounted {
public:
    Uncounted() : tick(clock_now()) { ++uncounted; }
    ~Uncounted() {
        --uncounted;
        lua_debugticks = static_cast<long long>(clock_base - tick);
    }
    Uncounted(const Uncounted&) = delete;
    Uncounted& operator=(const Uncounted&) = delete;

private:
    uint64_t tick;
};

const Proto* proto_of(const CallInfo* ci) {
    if (!ci || !isLua(ci)) return nullptr;
    const TValue* function = s2v(ci->func);
    return ttisLclosure(function) ? clLvalue(function)->p : nullptr;
}

bool marked(const Proto* p) {
    return p->marked & LUAI_DEBUGMARK;
}

void set_mark(const Proto* p, bool on) {
    Proto* proto = const_cast<Proto*>(p);
    if (on)
        proto->marked |= LUAI_DEBUGMARK;
    else
        proto->marked &= lu_byte(~LUAI_DEBUGMARK);
}

int depth_of(lua_State* L) {
    int depth = 0;
    for (const CallInfo* ci = L->ci; ci && ci != &L->base_ci; ci = ci->previous) ++depth;
    return depth;
}

void collect_lines(const Proto* p, std::set<int>& lines) {
    // A vararg function's first instruction prepares its arguments and has no line event.
    for (int pc = p->is_vararg ? 1 : 0; pc < p->sizecode; ++pc)
        lines.insert(luaG_getfuncline(p, pc));
    for (int i = 0; i < p->sizep; ++i) collect_lines(p->p[i], lines);
}

// Each function before those it defines.
void collect_functions(const Proto* p, std::vector<const Proto*>& functions) {
    functions.push_back(p);
    for (int i = 0; i < p->sizep; ++i) collect_functions(p->p[i], functions);
}

LuaGame::Observer game_observer;

}  // namespace

struct MarksDispatch {
    static void alarm(lua_State* L) {
        if (active)
            active->on_alarm(L);
        else
            clock_quiet();
    }
    static void entered(lua_State* L) {
        if (active) active->on_entered(L);
    }
    static void written(lua_State* L, void* table) {
        if (active) active->on_written(L, table);
    }
    static void created(lua_State* L, void* object) {
        if (active) active->on_made(L, object);
    }
};

namespace {
const lua_DebugMarks marks = {MarksDispatch::alarm, MarksDispatch::entered,
                              MarksDispatch::written, MarksDispatch::created};
}

bool lines_with_code(const std::string& source, const std::string& chunk_name,
                     std::set<int>& lines, std::string& error) {
    Uncounted own_state;
    lua_State* L = luaL_newstate();
    if (!L) {
        error = "out of memory";
        return false;
    }
    const bool compiled =
        luaL_loadbufferx(L, source.data(), source.size(), chunk_name.c_str(), "t") == LUA_OK;
    if (compiled)
        collect_lines(clLvalue(s2v(L->top - 1))->p, lines);
    else
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "does not compile";
    lua_close(L);
    return compiled;
}

LuaDebugger::LuaDebugger(Callbacks callbacks) : callbacks(std::move(callbacks)) {
    active = this;
    lua_debugmarks = &marks;
    game_observer.attached = on_attached;
    game_observer.detaching = on_detaching;
    game_observer.message_handler = message_handler;
    game_observer.data = this;
}

LuaDebugger::~LuaDebugger() {
    interruptible = nullptr;
    if (active == this) {
        active = nullptr;
        lua_debugmarks = nullptr;
        lua_debugcreations = 0;
        clock_reset();
    }
}

const void* LuaDebugger::observer() {
    return &game_observer;
}

void LuaDebugger::on_attached(LuaGame& game, void* data) {
    static_cast<LuaDebugger*>(data)->attach(game);
}

void LuaDebugger::on_detaching(LuaGame& game, void* data) {
    static_cast<LuaDebugger*>(data)->detach(game);
}

void LuaDebugger::attach(LuaGame& game) {
    state = game.get_lua_state();
    global = G(state);
    interruptible = state;
    chunk_name = game.get_script_path();
    abort = false;
    entry_pending = true;
    pause_pending = false;
    step = Step::NONE;
    outer_calls = 0;
    functions.clear();
    main_ref = LUA_NOREF;
    holders.clear();
    proto_in_script.clear();
    pending_changes.clear();
    armed = forced = nullptr;
    alarm_pending = false;
    const int counting = lua_debugcreations;
    lua_debugcreations = 0;
    data.attach(state);
    lua_debugcreations = counting;
    counting_made();
    schedule_alarm(nullptr);
    // The first line is always seen, so that a run's start is a place to stop at.
    apply_mask(state, mask_for(state, nullptr));
}

void LuaDebugger::begin_run() {
    // The clock and the count of what was made start now, in every run alike.
    clock_reset();
    made_count = 0;
    entry_at = RunPosition{};
    entry_seen = false;
    for (auto& [line, breakpoint] : breakpoints) breakpoint.hits = 0;
    data.begin_run();
    next_visit = 0;
    lines_everywhere = false;
}

void LuaDebugger::detach(LuaGame& game) {
    if (game.get_lua_state() != state) return;
    interruptible = nullptr;
    for (const Proto* p : functions) set_mark(p, false);
    functions.clear();
    luaL_unref(state, LUA_REGISTRYINDEX, main_ref);
    main_ref = LUA_NOREF;
    data.detach();
    set_debug_hook(state, nullptr, 0, 0);
    state = nullptr;
    global = nullptr;
    lua_debugcreations = 0;
    clock_quiet();
}

bool LuaDebugger::ours(lua_State* L) const {
    return state && G(L) == global;
}

std::vector<LineBreakpoint> LuaDebugger::set_breakpoints(const std::string& path,
                                                         std::vector<LineBreakpoint> wanted) {
    std::set<int> lines;
    std::string source;
    std::string error;
    FILE* file = fopen(path.c_str(), "rb");
    if (file) {
        char buffer[8192];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) source.append(buffer, got);
        fclose(file);
    }
    const bool compiled = file && lines_with_code(source, "=script", lines, error);
    if (!file) error = "cannot read " + path;
    std::map<int, LineBreakpoint> placed;
    for (LineBreakpoint& breakpoint : wanted) {
        breakpoint.hits = 0;
        breakpoint.line = breakpoint.requested_line;
        auto found = lines.lower_bound(breakpoint.requested_line);
        if (!compiled) {
            breakpoint.verified = false;
            breakpoint.message = error;
        } else if (found == lines.end()) {
            breakpoint.verified = false;
            breakpoint.message = "no code on or after line " +
                                 std::to_string(breakpoint.requested_line);
        } else {
            breakpoint.verified = true;
            breakpoint.line = *found;
            if (*found != breakpoint.requested_line)
                breakpoint.message = "moved from line " +
                                     std::to_string(breakpoint.requested_line) +
                                     ", which holds no code, to line " + std::to_string(*found);
            // Two asked for the same line: the first one holds.
            if (!placed.count(breakpoint.line)) placed[breakpoint.line] = breakpoint;
        }
    }
    // A breakpoint asked for again as it was keeps its count.
    for (auto& [line, breakpoint] : placed) {
        const auto old = breakpoints.find(line);
        if (old != breakpoints.end() && old->second.condition == breakpoint.condition &&
            old->second.hit_target == breakpoint.hit_target &&
            old->second.log_message == breakpoint.log_message)
            breakpoint.hits = old->second.hits;
    }
    breakpoints = std::move(placed);
    mark_functions();
    if (state) apply_mask(state, mask_for(state, state->ci));
    return wanted;
}

std::map<int, int64_t> LuaDebugger::breakpoint_hits() const {
    std::map<int, int64_t> hits;
    for (const auto& [line, breakpoint] : breakpoints) hits[line] = breakpoint.hits;
    return hits;
}

void LuaDebugger::set_breakpoint_hits(const std::map<int, int64_t>& hits) {
    for (auto& [line, breakpoint] : breakpoints) {
        const auto found = hits.find(line);
        if (found != hits.end()) breakpoint.hits = found->second;
    }
}

bool LuaDebugger::set_data_breakpoints(std::vector<DataBreakpoint> wanted) {
    const bool placed = data.set(std::move(wanted));
    mark_functions();
    counting_made();
    if (state) apply_mask(state, mask_for(state, state->ci));
    return placed;
}

void LuaDebugger::set_recording(bool on, std::set<int> functions_to_record) {
    data.set_recording(on, std::move(functions_to_record));
    mark_functions();
}

void LuaDebugger::place_watches_now(const std::map<int64_t, int>& anchors) {
    data.place_now(anchors);
    mark_functions();
    if (state) apply_mask(state, mask_for(state, state->ci));
}

void LuaDebugger::request_pause() {
    pause_pending = true;
    if (state) apply_mask(state, mask_for(state, state->ci));
}

void LuaDebugger::resume(Step how) {
    step = how;
}

void LuaDebugger::abort_script() {
    abort = true;
}

void LuaDebugger::set_mode(Mode new_mode) {
    mode = new_mode;
    lines_from = UINT64_MAX;
    lines_everywhere = false;
    counting_made();
}

void LuaDebugger::counting_made() {
    // A replay counts from its start; a run goes on counting while a watched table or closure
    // is still to be made.
    lua_debugcreations = mode != Mode::LIVE || data.waiting_for_made(made_count);
}

void LuaDebugger::set_visits(std::vector<RunPosition> positions) {
    visits = std::move(positions);
    next_visit = 0;
    armed = nullptr;
    if (state) schedule_alarm(nullptr);
}

void LuaDebugger::schedule_alarm(lua_State* L) {
    uint64_t at = UINT64_MAX;
    if (next_visit < visits.size()) {
        const RunPosition& visit = visits[next_visit];
        // An error is met by the message handler; the tick after it tells it was not.
        at = visit.error ? visit.tick + 1 : visit.tick;
        if (!visit.error && visit.tick <= clock_now() && L) armed = L;
    }
    if (mode == Mode::SEARCH && !lines_everywhere && lines_from < at) at = lines_from;
    if (at == UINT64_MAX)
        clock_quiet();
    else
        clock_alarm(at);
}

void LuaDebugger::on_alarm(lua_State* L) {
    // An alarm in work that is not the run's comes again once it is over.
    if (uncounted) return;
    clock_quiet();
    if (!ours(L)) return;
    if (in_hook) {
        alarm_pending = true;
        return;
    }
    arm(L);
}

void LuaDebugger::arm(lua_State* L) {
    const uint64_t now = clock_now();
    if (mode == Mode::SEARCH && now >= lines_from) lines_everywhere = true;
    if (next_visit < visits.size() && now >= visits[next_visit].tick) {
        armed = L;
        // The line hook takes up from where the code is, as if it had been on.
        if (L->ci != &L->base_ci && isLua(L->ci))
            L->oldpc = pcRel(L->ci->u.l.savedpc, ci_func(L->ci)->p);
    }
    schedule_alarm(L);
    apply_mask(L, mask_for(L, L->ci));
}

bool LuaDebugger::visit_due(const RunPosition& here) const {
    return next_visit < visits.size() && !(here < visits[next_visit]);
}

void LuaDebugger::look_at_watches() {
    if (!state || !data.any() || abort) return;
    std::vector<WatchChange> changes;
    {
        Uncounted shown;
        data.look(state, nullptr, false, changes);
    }
    if (changes.empty()) return;
    pending_changes.insert(pending_changes.end(), changes.begin(), changes.end());
    forced = state;
    apply_mask(state, mask_for(state, state->ci));
}

bool LuaDebugger::line_everywhere() const {
    return step != Step::NONE || pause_pending || entry_pending || lines_everywhere;
}

bool LuaDebugger::in_script(const Proto* p) {
    auto found = proto_in_script.find(p);
    if (found != proto_in_script.end()) return found->second;
    const bool in = p->source && tsslen(p->source) == chunk_name.size() &&
                    memcmp(getstr(p->source), chunk_name.data(), chunk_name.size()) == 0;
    proto_in_script.emplace(p, in);
    return in;
}

bool LuaDebugger::holds_breakpoint(const Proto* p) const {
    return holders.count(p) > 0;
}

bool LuaDebugger::wants_lines(const Proto* p) const {
    return marked(p) && (holds_breakpoint(p) || data.watches_lines(p));
}

void LuaDebugger::mark_functions() {
    holders.clear();
    for (const Proto* p : functions) {
        // The main chunk spans the file. Lines of nested functions count for the outer ones
        // too: the line hook is on a little more than it need be, never less.
        bool holds = false;
        if (!breakpoints.empty()) {
            holds = p->linedefined == 0;
            if (!holds) {
                auto first = breakpoints.lower_bound(p->linedefined);
                holds = first != breakpoints.end() && first->first <= p->lastlinedefined;
            }
        }
        if (holds) holders.insert(p);
        set_mark(p, holds || data.watches_lines(p) || data.watches_calls(p));
    }
}

void LuaDebugger::on_first_line(lua_State* L, const CallInfo* ci) {
    // The main chunk's closure is kept, and with it every function's prototype, which the
    // debugger marks and reads.
    lua_checkstack(L, 2);
    setclLvalue2s(L, L->top, clLvalue(s2v(ci->func)));
    L->top++;
    main_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    collect_functions(clLvalue(s2v(ci->func))->p, functions);
    data.know_functions(functions);
    mark_functions();
}

// A function marked for its lines runs with the line hook, and with the call and return hooks
// to follow the functions it calls: they run without the line hook but keep the return hook,
// to turn it back on when they return. Where no such function is on the thread's stack there
// is no hook at all: a marked function tells when its code starts or goes on (on_entered).
int LuaDebugger::mask_for(lua_State* L, const CallInfo* ci) {
    const int count = interrupted || TICK_ON_EVERY_COUNT ? LUA_MASKCOUNT : 0;
    if (line_everywhere() || armed == L || forced == L)
        return count | LUA_MASKLINE | LUA_MASKCALL | LUA_MASKRET;
    for (const CallInfo* at = ci; at && at->previous; at = at->previous) {
        const Proto* p = proto_of(at);
        if (!p || !wants_lines(p)) continue;
        return count | LUA_MASKCALL | LUA_MASKRET | (at == ci ? LUA_MASKLINE : 0);
    }
    return count;
}

// On entering the function of `ci`: as mask_for, but the callers are known from the hook
// in place (the return hook is on when one of them wants lines).
int LuaDebugger::mask_on_call(lua_State* L, const CallInfo* ci) {
    if (line_everywhere() || armed == L || forced == L) return mask_for(L, ci);
    const int count = interrupted || TICK_ON_EVERY_COUNT ? LUA_MASKCOUNT : 0;
    const Proto* p = proto_of(ci);
    if (p && wants_lines(p)) return count | LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;
    const int kept = lua_gethookmask(L) & LUA_MASKRET;
    return kept ? count | LUA_MASKCALL | kept : count;
}

void LuaDebugger::apply_mask(lua_State* L, int mask) {
    if (lua_gethookmask(L) == mask && (mask == 0 || lua_gethook(L) == hook)) return;
    // While the budget's own hook keeps the time (polling, or the time is up) it forwards our
    // events; setting it again would restart its count, and a line event each loop iteration
    // would then keep its count event (the clock's check) from ever coming.
    const ScriptLimits* limits = limits_of_state(L);
    const ScriptHook wanted = mask ? hook : nullptr;
    if (lua_gethook(L) != nullptr && lua_gethook(L) != hook && limits->debug_hook == wanted &&
        limits->debug_mask == mask && (lua_gethookmask(L) | LUA_MASKCOUNT) == (mask | LUA_MASKCOUNT))
        return;
    set_debug_hook(L, wanted, mask, 1);
}

void LuaDebugger::force_line(lua_State* L) {
    forced = L;
    // The line where the write was is not the next one.
    if (L->ci != &L->base_ci && isLua(L->ci))
        L->oldpc = pcRel(L->ci->u.l.savedpc, ci_func(L->ci)->p);
    apply_mask(L, mask_for(L, L->ci));
}

void LuaDebugger::interrupt() {
    interrupted = 1;
    lua_State* L = interruptible;
    if (!L) return;
    // Not over the time budget's own hook: it is keeping the time, or ending the call.
    const auto set = [](lua_State* thread) {
        if (lua_gethook(thread) == nullptr || lua_gethook(thread) == hook)
            lua_sethook(thread, hook, lua_gethookmask(thread) | LUA_MASKCOUNT, 1);
    };
    set(L);
    const sig_atomic_t depth = lua_budgetdepth;
    const int last = depth < LUA_BUDGETCHAIN ? int(depth) : LUA_BUDGETCHAIN - 1;
    for (int i = 0; i <= last; ++i)
        if (lua_State* thread = lua_budgetchain[i]) set(thread);
}

void LuaDebugger::on_entered(lua_State* L) {
    if (!ours(L) || uncounted || in_hook || evaluating || abort) return;
    CallInfo* ci = L->ci;
    const Proto* p = proto_of(ci);
    if (!p) return;
    const bool fresh = ci->u.l.savedpc == p->code;
    if (data.any() || data.recording_calls()) {
        std::vector<std::pair<int64_t, std::string>> ended;
        data.entered(L, ci, clock_now(), fresh, ended);
        end_watches(ended);
    }
    // Going on after a call: the line hook takes up from the call.
    if (!fresh) L->oldpc = pcRel(ci->u.l.savedpc, p);
    apply_mask(L, mask_for(L, ci));
}

void LuaDebugger::on_written(lua_State* L, void* table) {
    // What a stop's requests set is not the script's change (the stop looks again after).
    if (!ours(L) || uncounted || in_hook || evaluating) return;
    if (data.written(table)) force_line(L);
}

void LuaDebugger::on_made(lua_State* L, void* object) {
    if (!ours(L) || uncounted) return;
    ++made_count;
    data.made(L, object, made_count);
}

void LuaDebugger::end_watches(const std::vector<std::pair<int64_t, std::string>>& ended) {
    for (const auto& [id, why] : ended)
        if (callbacks.watch_ended) callbacks.watch_ended(id, why);
}

void LuaDebugger::hook(lua_State* L, lua_Debug* ar) {
    LuaDebugger* debugger = active;
    // Not inside itself (a finalizer run by the hook's own allocations), nor in evaluations.
    if (!debugger || debugger->in_hook || debugger->evaluating || !debugger->state) return;
    if (debugger->on_event(L, ar)) return;
    // Nothing of C++ is left on this frame: the error may unwind it. Every instruction from
    // now on fails again, so that a pcall cannot keep the call going.
    set_debug_hook(L, hook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", ABORT_TEXT);
}

bool LuaDebugger::on_event(lua_State* L, lua_Debug* ar) {
    if (abort) return false;
    in_hook = true;
    switch (ar->event) {
    case LUA_HOOKCOUNT:
        if (interrupted || TICK_ON_EVERY_COUNT) {
            interrupted = 0;
            if (callbacks.tick) callbacks.tick();
        }
        apply_mask(L, mask_for(L, L->ci));
        break;
    case LUA_HOOKCALL:
    case LUA_HOOKTAILCALL:
        if (L == state && ar->i_ci->previous == &L->base_ci) ++outer_calls;
        apply_mask(L, mask_on_call(L, ar->i_ci));
        break;
    case LUA_HOOKRET:
        if (data.any()) {
            std::vector<WatchChange> changes;
            std::vector<std::pair<int64_t, std::string>> ended;
            {
                Uncounted shown;
                data.returned(L, ar->i_ci, changes, ended);
            }
            end_watches(ended);
            if (!changes.empty()) {
                // Told at the next line, in the caller.
                pending_changes.insert(pending_changes.end(), changes.begin(), changes.end());
                forced = L;
            }
        }
        // The function returns: what matters now is its caller.
        apply_mask(L, mask_for(L, ar->i_ci->previous));
        break;
    case LUA_HOOKLINE:
        on_line(L, ar);
        break;
    default:
        break;
    }
    in_hook = false;
    if (alarm_pending && !abort) {
        alarm_pending = false;
        arm(L);
    }
    return !abort;
}

bool LuaDebugger::step_stops(lua_State* L) const {
    if (step == Step::IN) return true;
    // A callback that ended has nothing more to step over or out of: the next one stops.
    if (outer_calls != step_outer_call) return true;
    if (L != step_thread) return L == state;
    const int depth = depth_of(L);
    return step == Step::NEXT ? depth <= step_depth : depth < step_depth;
}

void LuaDebugger::on_line(lua_State* L, lua_Debug* ar) {
    CallInfo* ci = ar->i_ci;
    const Proto* p = proto_of(ci);
    if (!p) return;
    if (functions.empty() && p->linedefined == 0 && in_script(p)) on_first_line(L, ci);
    const RunPosition here{clock_now(), pcRel(ci->u.l.savedpc, p), false};
    const bool first = entry_pending;
    if (first) {
        entry_pending = false;
        if (!entry_seen) entry_at = here;
        entry_seen = true;
    }
    // What stops here: the first of the entry, a pause and a step (LIVE only), then what
    // would have stopped a run from its start: a breakpoint, a data breakpoint, and in a
    // search every line. Breakpoints and data breakpoints count here whatever stops.
    StopInfo why;
    const auto take = [&](StopInfo info) {
        if (why.reason.empty()) why = std::move(info);
    };
    if (mode == Mode::LIVE) {
        if (first && stop_on_entry) take(StopInfo{"entry", "", 0, "", 0, here, -1});
        if (pause_pending) take(StopInfo{"pause", "", 0, "", 0, here, -1});
        if (step != Step::NONE && step_stops(L)) take(StopInfo{"step", "", 0, "", 0, here, -1});
    }
    const bool kept = !why.reason.empty();
    StopInfo probe;
    if (holds_breakpoint(p)) {
        auto found = breakpoints.find(ar->currentline);
        if (found != breakpoints.end() && breakpoint_stops(L, found->second))
            probe = StopInfo{"breakpoint", "", found->first, "", 0, here, -1};
    }
    if (data.any() || !pending_changes.empty()) {
        std::vector<WatchChange> changes;
        changes.swap(pending_changes);
        {
            Uncounted shown;
            if (forced == L && data.field_changed()) data.look(L, ci, true, changes);
            if (data.watches_lines(p)) data.look(L, ci, false, changes);
        }
        for (const WatchChange& change : changes) {
            if (!data_stops(L, change) || !probe.reason.empty()) continue;
            probe = StopInfo{"data breakpoint", "", ar->currentline, change.description,
                             change.id, here, -1};
        }
    }
    if (forced == L) forced = nullptr;
    if (probe.reason.empty() && lines_everywhere)
        probe = StopInfo{"step", "", ar->currentline, "", 0, here, -1};
    if (!probe.reason.empty()) take(probe);
    // A moment the replay visits is one of the run's like any other.
    if (mode == Mode::SEARCH && !kept && !probe.reason.empty() && callbacks.candidate)
        callbacks.candidate(probe);
    if (visit_due(here)) {
        StopInfo visit = why;
        visit.position = here;
        visit.visit = int(next_visit);
        ++next_visit;
        armed = nullptr;
        schedule_alarm(L);
        stop(L, 0, visit);
        return;
    }
    if (mode == Mode::LIVE && !why.reason.empty()) {
        stop(L, 0, why);
        return;
    }
    apply_mask(L, mask_for(L, ci));
}

bool LuaDebugger::breakpoint_stops(lua_State* L, LineBreakpoint& breakpoint) {
    std::string value;
    bool truth = true;
    if (!breakpoint.condition.empty() && callbacks.evaluate) {
        Uncounted condition;
        suspend_script_budget();
        evaluating = true;
        const bool ok = callbacks.evaluate(L, 0, breakpoint.condition, value, truth);
        evaluating = false;
        resume_script_budget();
        // A condition that fails stops, so that its error is seen.
        if (!ok) truth = true;
        if (!truth) return false;
    }
    ++breakpoint.hits;
    if (breakpoint.hit_target > 0 && breakpoint.hits != breakpoint.hit_target) return false;
    if (!breakpoint.log_message.empty()) {
        const std::string text = fill_log_message(L, breakpoint.log_message);
        if (callbacks.log_point) callbacks.log_point(breakpoint.line, text);
        return false;
    }
    return true;
}

bool LuaDebugger::data_stops(lua_State* L, const WatchChange& change) {
    const DataBreakpoint* breakpoint = nullptr;
    for (const DataBreakpoint& b : data.breakpoints())
        if (b.id == change.id) breakpoint = &b;
    if (!breakpoint) return false;
    if (!breakpoint->condition.empty() && callbacks.evaluate) {
        std::string value;
        bool truth = true;
        Uncounted condition;
        suspend_script_budget();
        evaluating = true;
        const bool ok = callbacks.evaluate(L, 0, breakpoint->condition, value, truth);
        evaluating = false;
        resume_script_budget();
        if (ok && !truth) return false;
    }
    return data.counts_hit(change.id);
}

std::string LuaDebugger::fill_log_message(lua_State* L, const std::string& message) {
    std::string text;
    Uncounted filled;
    suspend_script_budget();
    evaluating = true;
    for (size_t i = 0; i < message.size(); ++i) {
        const size_t close = message.find('}', i);
        if (message[i] != '{' || close == std::string::npos) {
            text += message[i];
            continue;
        }
        const std::string expression = message.substr(i + 1, close - i - 1);
        std::string value;
        bool truth = false;
        if (callbacks.evaluate && callbacks.evaluate(L, 0, expression, value, truth))
            text += value;
        else
            text += "{" + expression + ": " + value + "}";
        i = close;
    }
    evaluating = false;
    resume_script_budget();
    return text;
}

void LuaDebugger::stop(lua_State* L, int first_level, const StopInfo& info) {
    step = Step::NONE;
    pause_pending = false;
    suspend_script_budget();
    if (callbacks.stopped) callbacks.stopped(L, first_level, info);
    resume_script_budget();
    // What the stop's requests set is where the watched values start again.
    data.resync();
    if (step != Step::NONE) {
        step_thread = L;
        step_depth = depth_of(L);
        step_outer_call = outer_calls;
    }
    counting_made();
    apply_mask(L, mask_for(L, L->ci));
}

int LuaDebugger::message_handler(lua_State* L) {
    LuaDebugger* debugger = active;
    if (!debugger || debugger->abort || debugger->evaluating || debugger->in_hook ||
        !debugger->state)
        return 1;
    const char* text = lua_tostring(L, 1);
    const std::string message = text ? text : "(an error value that is not text)";
    // An overrun is not the script's fault to look at: its time is up.
    if (message.find(SCRIPT_TIME_ERROR) != std::string::npos) return 1;
    // The error stops on the line that raised it: the innermost Lua frame.
    int level = 0;
    lua_Debug ar;
    while (lua_getstack(L, level, &ar)) {
        lua_getinfo(L, "S", &ar);
        if (ar.what[0] != 'C') break;
        ++level;
    }
    if (!lua_getstack(L, level, &ar)) return 1;
    const CallInfo* ci = ar.i_ci;
    const RunPosition here{clock_now(), pcRel(ci->u.l.savedpc, ci_func(ci)->p), true};
    StopInfo info{"exception", message, 0, "", 0, here, -1};
    const bool visit = debugger->next_visit < debugger->visits.size() &&
                       debugger->visits[debugger->next_visit] == here;
    if (debugger->break_on_error && debugger->mode == Mode::SEARCH && debugger->callbacks.candidate)
        debugger->callbacks.candidate(info);
    if (visit) {
        info.visit = int(debugger->next_visit);
        ++debugger->next_visit;
        debugger->schedule_alarm(L);
    } else if (!debugger->break_on_error || debugger->mode != Mode::LIVE) {
        return 1;
    }
    debugger->in_hook = true;
    debugger->stop(L, level, info);
    debugger->in_hook = false;
    lua_settop(L, 1);
    return 1;
}

#include "debugger/lua_debugger.h"

#include <cstring>

#include <csignal>

extern "C" {
#include "lauxlib.h"
#include "lbudget.h"
#include "lua.h"
// The hook reads the running function's prototype directly: asking lua_getinfo at every call
// would cost more than the rest of the hook.
#include "ldebug.h"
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

const Proto* proto_of(const CallInfo* ci) {
    if (!ci) return nullptr;
    const TValue* function = s2v(ci->func);
    return ttisLclosure(function) ? clLvalue(function)->p : nullptr;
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

LuaGame::Observer game_observer;

}  // namespace

bool lines_with_code(const std::string& source, const std::string& chunk_name,
                     std::set<int>& lines, std::string& error) {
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
    game_observer.attached = on_attached;
    game_observer.detaching = on_detaching;
    game_observer.message_handler = message_handler;
    game_observer.data = this;
}

LuaDebugger::~LuaDebugger() {
    interruptible = nullptr;
    if (active == this) active = nullptr;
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
    interruptible = state;
    chunk_name = game.get_script_path();
    abort = false;
    entry_pending = true;
    pause_pending = false;
    step = Step::NONE;
    outer_calls = 0;
    forget_prototypes();
    for (auto& [line, breakpoint] : breakpoints) breakpoint.hits = 0;
    // The first line is always seen, so that a run's start is a place to stop at.
    apply_mask(state, mask_for(nullptr));
}

void LuaDebugger::detach(LuaGame& game) {
    if (game.get_lua_state() != state) return;
    interruptible = nullptr;
    set_debug_hook(state, nullptr, 0, 0);
    state = nullptr;
    forget_prototypes();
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
    breakpoints = std::move(placed);
    forget_prototypes();
    if (state) apply_mask(state, mask_for(state->ci));
    return wanted;
}

void LuaDebugger::request_pause() {
    pause_pending = true;
    if (state) apply_mask(state, mask_for(state->ci));
}

void LuaDebugger::resume(Step how) {
    step = how;
}

void LuaDebugger::abort_script() {
    abort = true;
}

void LuaDebugger::set_forced_stop(uint64_t line_event, const std::string& reason) {
    forced_line = line_event;
    forced_reason = reason;
}

void LuaDebugger::observe_all_lines(bool on) {
    observe_all = on;
    all_count = 0;
    forced_all = 0;
    if (state) apply_mask(state, mask_for(state->ci));
}

void LuaDebugger::set_forced_all_stop(uint64_t line, const std::string& reason) {
    forced_all = line;
    forced_all_reason = reason;
}

bool LuaDebugger::line_everywhere() const {
    // Not a forced stop: a replay sees the lines the first run saw, no more.
    return step != Step::NONE || pause_pending || entry_pending;
}

bool LuaDebugger::in_script(const Proto* p) {
    auto found = proto_in_script.find(p);
    if (found != proto_in_script.end()) return found->second;
    const bool in = p->source && tsslen(p->source) == chunk_name.size() &&
                    memcmp(getstr(p->source), chunk_name.data(), chunk_name.size()) == 0;
    proto_in_script.emplace(p, in);
    return in;
}

bool LuaDebugger::holds_breakpoint(const Proto* p) {
    if (breakpoints.empty()) return false;
    // A small cache in front of the map: this runs at every call.
    HoldsCache& slot = holds_cache[(reinterpret_cast<uintptr_t>(p) >> 4) % HOLDS_CACHE_SIZE];
    if (slot.proto == p) return slot.holds;
    auto found = proto_has_breakpoint.find(p);
    bool holds = false;
    if (found != proto_has_breakpoint.end()) {
        holds = found->second;
    } else if (in_script(p)) {
        // The main chunk spans the file. Lines of nested functions count for the outer ones
        // too: the line hook is on a little more than it need be, never less.
        holds = p->linedefined == 0;
        if (!holds) {
            auto first = breakpoints.lower_bound(p->linedefined);
            holds = first != breakpoints.end() && first->first <= p->lastlinedefined;
        }
        proto_has_breakpoint.emplace(p, holds);
    } else {
        proto_has_breakpoint.emplace(p, false);
    }
    slot = HoldsCache{p, holds};
    return holds;
}

void LuaDebugger::forget_prototypes() {
    proto_has_breakpoint.clear();
    proto_in_script.clear();
    for (HoldsCache& slot : holds_cache) slot = HoldsCache{};
}

// Where breakpoints are, the call hook looks at each function entered: one whose lines hold a
// breakpoint runs with the line hook, and with the return hook to see where it returns. A
// function it calls runs without the line hook but keeps the return hook, to turn the line
// hook back on when it returns; elsewhere there is only the call hook.
int LuaDebugger::mask_for(const CallInfo* ci) {
    const int count = interrupted || TICK_ON_EVERY_COUNT ? LUA_MASKCOUNT : 0;
    if (line_everywhere() || observe_all) return count | LUA_MASKLINE | LUA_MASKCALL | LUA_MASKRET;
    if (breakpoints.empty()) return count;
    for (const CallInfo* at = ci; at && at->previous; at = at->previous) {
        const Proto* p = proto_of(at);
        if (!p || !holds_breakpoint(p)) continue;
        return count | LUA_MASKCALL | LUA_MASKRET | (at == ci ? LUA_MASKLINE : 0);
    }
    return count | LUA_MASKCALL;
}

// On entering the function of `ci`: as mask_for, but the callers are known from the hook
// in place (the return hook is on when one of them holds a breakpoint).
int LuaDebugger::mask_on_call(lua_State* L, const CallInfo* ci) {
    if (line_everywhere() || observe_all || breakpoints.empty()) return mask_for(ci);
    const int count = interrupted || TICK_ON_EVERY_COUNT ? LUA_MASKCOUNT : 0;
    const Proto* p = proto_of(ci);
    if (p && holds_breakpoint(p)) return count | LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;
    return count | LUA_MASKCALL | (lua_gethookmask(L) & LUA_MASKRET);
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
        apply_mask(L, mask_for(L->ci));
        break;
    case LUA_HOOKCALL:
    case LUA_HOOKTAILCALL:
        if (L == state && ar->i_ci->previous == &L->base_ci) ++outer_calls;
        apply_mask(L, mask_on_call(L, ar->i_ci));
        break;
    case LUA_HOOKRET:
        // The function returns: what matters now is its caller.
        apply_mask(L, mask_for(ar->i_ci->previous));
        break;
    case LUA_HOOKLINE:
        on_line(L, ar);
        break;
    default:
        break;
    }
    in_hook = false;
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
    const Proto* p = proto_of(ar->i_ci);
    if (observe_all) {
        ++all_count;
        if (forced_all != 0 && all_count == forced_all) {
            forced_all = 0;
            stop(L, 0, StopInfo{forced_all_reason, "", 0});
            return;
        }
        // A line the run would not have seen: only counted.
        if (!line_everywhere() && !(p && holds_breakpoint(p))) return;
    }
    ++line_count;
    if (forced_line != 0 && line_count == forced_line) {
        forced_line = 0;
        entry_pending = false;
        stop(L, 0, StopInfo{forced_reason, "", 0});
        return;
    }
    if (entry_pending) {
        entry_pending = false;
        if (stop_on_entry) {
            stop(L, 0, StopInfo{"entry", "", 0});
            return;
        }
    }
    if (pause_pending) {
        stop(L, 0, StopInfo{"pause", "", 0});
        return;
    }
    if (step != Step::NONE && step_stops(L)) {
        stop(L, 0, StopInfo{"step", "", 0});
        return;
    }
    if (p && holds_breakpoint(p)) {
        lua_getinfo(L, "l", ar);
        auto found = breakpoints.find(ar->currentline);
        if (found != breakpoints.end() && breakpoint_stops(L, found->second)) {
            stop(L, 0, StopInfo{"breakpoint", "", found->first});
            return;
        }
    }
    apply_mask(L, mask_for(ar->i_ci));
}

bool LuaDebugger::breakpoint_stops(lua_State* L, LineBreakpoint& breakpoint) {
    std::string value;
    bool truth = true;
    if (!breakpoint.condition.empty() && callbacks.evaluate) {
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
        if (callbacks.log_point) callbacks.log_point(text);
        return false;
    }
    return true;
}

std::string LuaDebugger::fill_log_message(lua_State* L, const std::string& message) {
    std::string text;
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
    if (step != Step::NONE) {
        step_thread = L;
        step_depth = depth_of(L);
        step_outer_call = outer_calls;
    }
    apply_mask(L, mask_for(L->ci));
}

int LuaDebugger::message_handler(lua_State* L) {
    LuaDebugger* debugger = active;
    if (!debugger || !debugger->break_on_error || debugger->abort || debugger->evaluating ||
        debugger->in_hook || !debugger->state)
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
    debugger->in_hook = true;
    debugger->stop(L, level, StopInfo{"exception", message, 0});
    debugger->in_hook = false;
    lua_settop(L, 1);
    return 1;
}

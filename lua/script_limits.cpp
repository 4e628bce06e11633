#include "lua/script_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

extern "C" {
#include "lauxlib.h"
#include "lbudget.h"
#include "lua.h"
}

#if !defined(LUA_BUDGET_POLL)
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

const char* const SCRIPT_TIME_ERROR = "script ran longer than 1 second";

namespace {

// Instructions between two clock checks when a count hook keeps the time: cheap enough to be
// invisible next to the hook itself, frequent enough that an overrun is caught within
// microseconds.
constexpr int CHECK_INTERVAL = 1000;
// Once the time is up every instruction fails, so a script that catches the error with pcall
// cannot keep a loop going: the error surfaces at the callback's own frame. (Not every call:
// the library's own cleanup, such as a string buffer's closing function, must still run.)
constexpr int SPENT_MASK = LUA_MASKCOUNT;

size_t next_memory_limit = ScriptLimits::DEFAULT_MEMORY_LIMIT;
std::chrono::steady_clock::duration next_time_limit = ScriptLimits::TIME_LIMIT;

// The call that owns the budget right now. The timer's signal handler reads the volatile ones.
volatile sig_atomic_t budget_running = 0;
// The main thread of the call, hooked when the time is up; none while closing, since the
// state is freed before the close returns.
lua_State* volatile hooked_state = nullptr;
ScriptLimits* running_limits = nullptr;
int call_depth = 0;
bool polling = false;  // this call is timed by a count hook, not by the timer

ScriptLimits* limits_of(lua_State* L) {
    static_assert(LUA_EXTRASPACE == sizeof(void*), "limits_of_state reads one pointer");
    return limits_of_state(L);
}

void* limited_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    ScriptLimits* limits = static_cast<ScriptLimits*>(ud);
    // Lua passes the block's old size only when ptr is set; otherwise osize is a type tag.
    const size_t old_size = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        limits->memory_used -= old_size;
        return nullptr;
    }
    const bool grows = nsize > old_size;
    if (grows && limits->enforce_memory &&
        (limits->memory_used > limits->memory_limit ||
         nsize - old_size > limits->memory_limit - limits->memory_used))
        return nullptr;
    void* block = realloc(ptr, nsize);
    if (!block) return nullptr;
    limits->memory_used = limits->memory_used - old_size + nsize;
    if (limits->memory_used > limits->memory_peak) limits->memory_peak = limits->memory_used;
    return block;
}

void time_hook(lua_State* L, lua_Debug* ar);

// Every thread that runs now fails at its next instruction or call: the main one and the
// coroutines resumed from it. Safe in a signal handler.
void hook_running_threads() {
    if (lua_State* L = hooked_state) lua_sethook(L, time_hook, SPENT_MASK, 1);
    // Entries above the depth are null, except the one being entered right now.
    const sig_atomic_t depth = lua_budgetdepth;
    const int last = depth < LUA_BUDGETCHAIN ? int(depth) : LUA_BUDGETCHAIN - 1;
    for (int i = 0; i <= last; ++i)
        if (lua_State* thread = lua_budgetchain[i]) lua_sethook(thread, time_hook, SPENT_MASK, 1);
}

bool time_is_up() {
    if (!budget_running) return false;
    if (lua_budgetspent) return true;
    // With the timer this is only a safety net: the hook runs only once the time is up.
    if (std::chrono::steady_clock::now() < running_limits->deadline) return false;
    lua_budgetspent = 1;
    hook_running_threads();
    return true;
}

// The error names the position of the script function that was running: the current one, or
// its caller when the current one is a library function.
[[noreturn]] void raise_time_error(lua_State* L) {
    if (lua_gethookmask(L) != SPENT_MASK || lua_gethookcount(L) != 1)
        lua_sethook(L, time_hook, SPENT_MASK, 1);
    luaL_checkstack(L, 2, nullptr);
    luaL_where(L, 0);
    if (lua_rawlen(L, -1) == 0) {
        lua_pop(L, 1);
        luaL_where(L, 1);
    }
    lua_pushstring(L, SCRIPT_TIME_ERROR);
    lua_concat(L, 2);
    lua_error(L);
    abort();  // lua_error does not return
}

void time_hook(lua_State* L, lua_Debug* ar) {
    const ScriptLimits* limits = limits_of(L);
    // A debugger's line, call and return events, while this hook keeps the time.
    if (ar->event != LUA_HOOKCOUNT) {
        if (limits->debug_hook) limits->debug_hook(L, ar);
        return;
    }
    if (time_is_up()) raise_time_error(L);
    if (polling) {
        // A thread that overran in an earlier call is back to the normal interval.
        if (lua_gethookcount(L) != CHECK_INTERVAL ||
            lua_gethookmask(L) != (LUA_MASKCOUNT | limits->debug_mask))
            lua_sethook(L, time_hook, LUA_MASKCOUNT | limits->debug_mask, CHECK_INTERVAL);
        // Also a debugger's chance to look at requests, as it has no count hook of its own.
        if (limits->debug_hook) limits->debug_hook(L, ar);
        return;
    }
    // Left from a call that overran; this one has time, so the thread runs free again (or
    // under the debugger's hook). The timer may fire while the hook is being replaced: then
    // it goes back on.
    lua_sethook(L, limits->debug_hook, limits->debug_mask, limits->debug_count);
    if (lua_budgetspent) lua_sethook(L, time_hook, SPENT_MASK, 1);
}

// Called by the patched library loops: when the mark is raised (or, polling, every few
// thousand steps).
void check_budget(lua_State* L) {
    if (time_is_up()) raise_time_error(L);
}

// Finalizers of a script's state run only inside a budgeted call of that state, so the host's
// own code never runs one; other states keep Lua's rules. Inside a hook a finalizer would run
// with no hooks, out of the time hook's reach: it waits until the hook has returned.
int may_finalize(lua_State* L, int in_hook) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != limited_alloc) return 1;
    return !in_hook && budget_running && ud == running_limits && !time_is_up();
}

// For the collector's atomic step and its convergence of weak-keyed tables, which may take
// quadratic time: a script's state has time for them only inside its own budgeted call, before
// the time is up. Other states keep Lua's rules.
int time_spent(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != limited_alloc) return 0;
    if (!budget_running || ud != running_limits) return 1;
    // The timer raises the mark; reading the clock here would slow every round down.
    return polling ? time_is_up() : lua_budgetspent != 0;
}

const lua_Budget BUDGET = {check_budget, may_finalize, time_spent};

#if !defined(LUA_BUDGET_POLL)

// The timer: one-shot, on the monotonic clock, delivering a signal to the thread that runs the
// scripts. Its handler only raises the mark and sets hooks, which Lua allows in a signal.
struct BudgetTimer {
    bool tried = false;
    bool made = false;
    pid_t thread = 0;
    timer_t id{};
};
BudgetTimer budget_timer;
thread_local const pid_t this_thread = pid_t(syscall(SYS_gettid));

void on_timer_signal(int) {
    const int saved_errno = errno;
    if (budget_running) {
        lua_budgetspent = 1;
        hook_running_threads();
    }
    errno = saved_errno;
}

int timer_signal() {
    return SIGRTMIN + 3;
}

bool make_timer() {
    BudgetTimer& t = budget_timer;
    if (t.tried) return t.made && t.thread == this_thread;
    t.tried = true;
    struct sigaction action = {};
    action.sa_handler = on_timer_signal;
    // Interrupted system calls of the host resume as if nothing happened.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(timer_signal(), &action, nullptr) != 0) return false;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, timer_signal());
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = timer_signal();
    event._sigev_un._tid = this_thread;
    if (timer_create(CLOCK_MONOTONIC, &event, &t.id) != 0) return false;
    t.made = true;
    t.thread = this_thread;
    return true;
}

// Once the time is up the signal comes again at this interval until the call ends: a hook the
// handler sets while the interpreter is between reading its hook mask and counting an
// instruction misses its first count (and would then wait billions of instructions for the
// next); the next signal sets it afresh.
constexpr long RETRY_NS = 10 * 1000 * 1000;

// Zero disarms the timer.
void set_timer(std::chrono::nanoseconds after) {
    const auto ns = after.count();
    struct itimerspec timeout = {};
    timeout.it_value.tv_sec = time_t(ns / 1000000000);
    timeout.it_value.tv_nsec = long(ns % 1000000000);
    if (ns != 0) timeout.it_interval.tv_nsec = RETRY_NS;
    timer_settime(budget_timer.id, 0, &timeout, nullptr);
}

bool have_timer() {
    return make_timer();
}
void arm_timer(std::chrono::steady_clock::duration after) {
    // A zero time would disarm the timer; the shortest wait stands for it.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(after);
    set_timer(std::max(ns, std::chrono::nanoseconds(1)));
}
void disarm_timer() {
    set_timer(std::chrono::nanoseconds(0));
}

#else

bool have_timer() {
    return false;
}
void arm_timer(std::chrono::steady_clock::duration) {}
void disarm_timer() {}

#endif

void start_budget(lua_State* L, ScriptLimits* limits, bool closing,
                  std::chrono::steady_clock::duration time) {
    limits->enforce_memory = true;
    limits->deadline = std::chrono::steady_clock::now() + time;
    running_limits = limits;
    lua_budgetspent = 0;
    // No coroutine runs between calls; an entry left by a resume that unwound past its own
    // end (an error raised while reporting an error) must not reach the signal handler.
    lua_budgetdepth = 0;
    for (lua_State* volatile& thread : lua_budgetchain) thread = nullptr;
    const bool timer = have_timer();
    // While closing, the main thread is freed at the very end, so the signal handler must not
    // hold it: a count hook keeps its time instead.
    polling = closing || !timer;
    hooked_state = closing ? nullptr : L;
    if (polling) lua_sethook(L, time_hook, LUA_MASKCOUNT | limits->debug_mask, CHECK_INTERVAL);
    budget_running = 1;
    if (timer) arm_timer(time);
    // The collector's atomic step waits for a call with time (the convergence of weak-keyed
    // tables in it may take long); a step put off between calls is taken now.
    if (!closing) lua_budgetbegincall(L);
}

void finish_budget(ScriptLimits* limits) {
    // First the mark, so that a signal still on its way does nothing.
    budget_running = 0;
    if (have_timer()) disarm_timer();
    lua_budgetspent = 0;
    hooked_state = nullptr;
    running_limits = nullptr;
    limits->enforce_memory = false;
}

}  // namespace

void set_script_memory_limit(size_t bytes) {
    next_memory_limit = bytes;
}

size_t script_memory_limit() {
    return next_memory_limit;
}

void set_script_time_limit(std::chrono::steady_clock::duration limit) {
    next_time_limit = limit;
}

std::chrono::steady_clock::duration script_time_limit() {
    return next_time_limit;
}

lua_State* new_limited_state(ScriptLimits* limits) {
    lua_budget = &BUDGET;
    limits->memory_limit = next_memory_limit;
    limits->time_limit = next_time_limit;
    limits->memory_used = 0;
    limits->memory_peak = 0;
    limits->enforce_memory = true;
    lua_State* L = lua_newstate(limited_alloc, limits);
    limits->enforce_memory = false;
    if (!L) return nullptr;
    // The extra space is invisible to scripts, so they cannot detach the budget.
    *static_cast<ScriptLimits**>(lua_getextraspace(L)) = limits;
#if defined(LUA_BUDGET_POLL)
    // Every coroutine inherits the count hook from the thread that creates it.
    lua_sethook(L, time_hook, LUA_MASKCOUNT, CHECK_INTERVAL);
#endif
    return L;
}

void begin_script_call(lua_State* L) {
    if (call_depth++ == 0) start_budget(L, limits_of(L), false, limits_of(L)->time_limit);
}

void end_script_call(lua_State* L) {
    if (--call_depth == 0) finish_budget(limits_of(L));
}

void close_limited_state(lua_State* L) {
    ScriptLimits* limits = limits_of(L);
    const bool owner = call_depth++ == 0;
    if (owner) start_budget(L, limits, true, limits->time_limit);
    lua_close(L);
    --call_depth;
    if (owner) finish_budget(limits);
}

void set_debug_hook(lua_State* L, ScriptHook hook, int mask, int count) {
    ScriptLimits* limits = limits_of(L);
    limits->debug_hook = hook;
    limits->debug_mask = hook ? mask : 0;
    limits->debug_count = hook ? count : 0;
    if (lua_gethook(L) == time_hook) {
        // Keeping time: polling, or the time is up. The budget's hook forwards the events.
        if (lua_gethookmask(L) != SPENT_MASK || lua_gethookcount(L) != 1)
            lua_sethook(L, time_hook, LUA_MASKCOUNT | limits->debug_mask, CHECK_INTERVAL);
        return;
    }
    lua_sethook(L, limits->debug_hook, limits->debug_mask, limits->debug_count);
}

namespace {

// The call held by suspend_script_budget.
struct SuspendedCall {
    bool held = false;
    std::chrono::steady_clock::duration left{};
    int depth = 0;
    lua_State* main_thread = nullptr;
    ScriptLimits* limits = nullptr;
    bool polling = false;
    bool spent = false;
    sig_atomic_t chain_depth = 0;
    lua_State* chain[LUA_BUDGETCHAIN] = {};
};
SuspendedCall suspended;

}  // namespace

void suspend_script_budget() {
    if (suspended.held || !budget_running || call_depth == 0) return;
    SuspendedCall& s = suspended;
    s.held = true;
    s.left = std::max(running_limits->deadline - std::chrono::steady_clock::now(),
                      std::chrono::steady_clock::duration(1));
    s.depth = call_depth;
    s.main_thread = hooked_state;
    s.limits = running_limits;
    s.polling = polling;
    s.spent = lua_budgetspent != 0;
    s.chain_depth = lua_budgetdepth;
    for (int i = 0; i < LUA_BUDGETCHAIN; ++i) s.chain[i] = lua_budgetchain[i];
    finish_budget(running_limits);
    call_depth = 0;
}

void resume_script_budget() {
    if (!suspended.held) return;
    SuspendedCall& s = suspended;
    s.held = false;
    call_depth = s.depth;
    ScriptLimits* limits = s.limits;
    limits->enforce_memory = true;
    limits->deadline = std::chrono::steady_clock::now() + s.left;
    running_limits = limits;
    lua_budgetspent = s.spent ? 1 : 0;
    lua_budgetdepth = s.chain_depth;
    for (int i = 0; i < LUA_BUDGETCHAIN; ++i) lua_budgetchain[i] = s.chain[i];
    hooked_state = s.main_thread;
    const bool timer = have_timer();
    polling = s.polling;
    budget_running = 1;
    if (timer && !s.polling) arm_timer(s.left);
    if (s.spent) hook_running_threads();
}

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lua/script_limits.h"
#include "lua_test_support.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

// The time-budget patch keeps Lua's behaviour where a script can see it: these are the faults
// Lua's own test suite found in it (tests/lua_suite.cmake runs the whole suite). The patch
// also mends faults of Lua 5.4.4 that a script reaches: LuaPatchFault runs one game a fault.

namespace {

// A state with every library open: one with Lua's own rules, or one made as the script host
// makes it, whose chunks run inside a budgeted call (of an hour, so that no time runs out).
class PatchState {
public:
    explicit PatchState(bool limited) : limited_(limited) {
        if (limited) {
            const auto saved = script_time_limit();
            set_script_time_limit(std::chrono::hours(1));
            L_ = new_limited_state(&limits_);
            set_script_time_limit(saved);
        } else {
            L_ = luaL_newstate();
        }
        if (L_) luaL_openlibs(L_);
    }
    ~PatchState() {
        if (!L_) return;
        if (limited_)
            close_limited_state(L_);
        else
            lua_close(L_);
    }
    PatchState(const PatchState&) = delete;
    PatchState& operator=(const PatchState&) = delete;

    lua_State* state() const { return L_; }

    // Runs a chunk (inside a budgeted call for the host's kind) and gives its results joined
    // by spaces, or "error: ..." .
    std::string run(const std::string& source) {
        if (luaL_loadstring(L_, source.c_str()) != LUA_OK) return take_error();
        const int base = lua_gettop(L_) - 1;
        if (limited_) begin_script_call(L_);
        const int status = lua_pcall(L_, 0, LUA_MULTRET, 0);
        if (limited_) end_script_call(L_);
        if (status != LUA_OK) return take_error();
        std::string joined;
        for (int i = base + 1; i <= lua_gettop(L_); ++i) {
            if (i > base + 1) joined += ' ';
            joined += luaL_tolstring(L_, i, nullptr);
            lua_pop(L_, 1);
        }
        lua_settop(L_, base);
        return joined;
    }

private:
    std::string take_error() {
        std::string text = std::string("error: ") + luaL_tolstring(L_, -1, nullptr);
        lua_pop(L_, 2);
        return text;
    }

    bool limited_;
    ScriptLimits limits_;
    lua_State* L_ = nullptr;
};

const char* kind_name(bool limited) {
    return limited ? "limited state" : "plain state";
}

}  // namespace

// A hook that collects garbage while a finalizer is pending is not entered again by the
// finalizer (Lua runs finalizers with no hooks; the host's state lets the finalizer wait until
// the hook has returned, where a hook that bounds it is allowed). The finalizer still runs.
TEST(LuaPatch, HookCollectingWithPendingFinalizerIsEnteredOnce) {
    for (const bool limited : {false, true}) {
        PatchState lua(limited);
        ASSERT_NE(lua.state(), nullptr);
        EXPECT_EQ(lua.run("local depth, deepest, finalized = 0, 0, false\n"
                          "setmetatable({}, {__gc = function() finalized = true end})\n"
                          "debug.sethook(function()\n"
                          "  depth = depth + 1 deepest = math.max(deepest, depth)\n"
                          "  collectgarbage()\n"
                          "  depth = depth - 1\n"
                          "end, 'l')\n"
                          "local x = 1\n"
                          "debug.sethook()\n"
                          "collectgarbage()\n"
                          "return deepest, finalized\n"),
                  "1 true")
            << kind_name(limited);
    }
}

namespace {

// Weak-keyed entries that only a converging collection frees: a chain whose values hold the
// next key, and an entry whose value reaches its own key. None is reachable from outside.
const char* const WEAK_GARBAGE =
    "weak = setmetatable({}, {__mode = 'k'})\n"
    "local x\n"
    "for i = 1, 50 do local n = {} weak[n] = {k = {x}} x = n end\n"
    "local own = {} weak[own] = {own}\n";

const char* const COUNT_WEAK = "local n = 0 for _ in pairs(weak) do n = n + 1 end return n";

// The entries of the global table `weak`, counted by the host (no script code runs).
int count_weak_from_host(lua_State* L) {
    int count = 0;
    lua_getglobal(L, "weak");
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) ++count;
    lua_pop(L, 1);
    return count;
}

}  // namespace

// One full collection frees them, as in Lua: started by the script inside its call, or by the
// host between two calls.
TEST(LuaPatch, FullCollectionFreesWeakKeyedGarbage) {
    for (const bool limited : {false, true})
        for (const bool in_call : {false, true}) {
            PatchState lua(limited);
            ASSERT_NE(lua.state(), nullptr);
            ASSERT_EQ(lua.run(WEAK_GARBAGE), "");
            ASSERT_EQ(lua.run(COUNT_WEAK), "51");
            if (in_call)
                EXPECT_EQ(lua.run("collectgarbage()"), "");
            else
                lua_gc(lua.state(), LUA_GCCOLLECT);
            EXPECT_EQ(lua.run(COUNT_WEAK), "0")
                << kind_name(limited) << (in_call ? ", inside a call" : ", between calls");
        }
}

// The host's own steps of the collector between calls (as on the allocation of an event
// table) leave the atomic step, where weak-keyed tables converge, to the next call, which
// frees the same entries Lua frees (Lua's own state has freed them already).
TEST(LuaPatch, CollectorStepsBetweenCallsFreeWeakKeyedGarbage) {
    for (const bool limited : {false, true}) {
        PatchState lua(limited);
        ASSERT_NE(lua.state(), nullptr);
        ASSERT_EQ(lua.run(WEAK_GARBAGE), "");
        for (int step = 0; step < 1000; ++step) lua_gc(lua.state(), LUA_GCSTEP, 0);
        EXPECT_EQ(count_weak_from_host(lua.state()), limited ? 51 : 0) << kind_name(limited);
        EXPECT_EQ(lua.run(COUNT_WEAK), "0") << kind_name(limited);
    }
}

// Between calls the convergence is bounded on its own: a chain of 40 000 weak-keyed tables,
// in an order the collector meets one link or two per round, would take seconds. Past the
// bound the values left are kept, so the chain is whole and an entry that reaches its own key
// stays too (Lua would free it).
TEST(LuaPatch, ConvergenceBetweenCallsIsBounded) {
    PatchState lua(true);
    ASSERT_NE(lua.state(), nullptr);
    ASSERT_EQ(lua.run("local n = 40000 math.randomseed(7) local tabs, keys = {}, {}\n"
                      "for i = 1, n + 1 do keys[i] = {} tabs[i] = setmetatable({}, {__mode = 'k'}) end\n"
                      "local order = {} for i = 1, n do order[i] = tabs[i] end\n"
                      "for i = n, 2, -1 do local j = math.random(i) order[i], order[j] = order[j], order[i] end\n"
                      "for i = 1, n do order[i][keys[i]] = keys[i + 1] end\n"
                      "root, chain = keys[1], tabs\n"
                      "local own = {} tabs[1][own] = {own}\n"),
              "");
    lua_gc(lua.state(), LUA_GCCOLLECT);
    EXPECT_EQ(lua.run("local links, key = 0, root\n"
                      "local where = {} for _, t in ipairs(chain) do for k in pairs(t) do where[k] = t end end\n"
                      "while where[key] do key = where[key][key] links = links + 1 end\n"
                      "local kept = 0 for k, v in pairs(chain[1]) do if type(v) == 'table' then kept = kept + 1 end end\n"
                      "return links, kept"),
              "40000 2");
}

namespace {

// A game with 300 string constants in `init` before the code given, so that constants the code
// adds get indices too large for an instruction's K operand.
std::string with_many_constants(const std::string& code) {
    std::string names;
    for (int i = 1; i <= 300; ++i) names += "'k" + std::to_string(i) + "', ";
    return "function init()\n  local names = {" + names + "}\n" + code + "end\n";
}

const std::string AT = "[string \"row.lua\"]:";

struct FaultRow {
    const char* name;
    std::string script;
    std::vector<std::string> init_log;  // what init prints, the host's error line included
    std::string error_box;              // the error the host shows, or ""
};

// Closes coroutine N, whose pending __close handler closes coroutine N - 1, and so on: each
// closing nests on the C stack.
const char* const CLOSE_CHAIN =
    "local CLOSE = {__close = function(v)\n"
    "  local ok, err = coroutine.close(v.previous)\n"
    "  if not ok then error(err, 0) end\n"
    "end}\n"
    "function init()\n"
    "  local co = coroutine.create(function() end)\n"
    "  for i = 1, 20000 do\n"
    "    local previous = co\n"
    "    co = coroutine.create(function()\n"
    "      local v <close> = setmetatable({previous = previous}, CLOSE)\n"
    "      coroutine.yield()\n"
    "    end)\n"
    "    coroutine.resume(co)\n"
    "  end\n"
    "  assert(coroutine.close(co))\n"
    "end\n";

const FaultRow FAULT_ROWS[] = {
    {"CloseNestedInCloseHandlersMeetsTheCStackLimit", CLOSE_CHAIN,
     {"LuaGame Error [init]: " + AT + "15: C stack overflow"},
     "init: " + AT + "15: C stack overflow"},
    {"BitwiseOperatorOnAConstantPastTheKOperands",
     with_many_constants("  print(1 ~ (2 or 3), 1 | (2 or 3), 1 & (2 or 3))\n"
                         "  print((2 or 3) ~ 1, 6 & (5 or 0))\n"),
     {"3\t3\t0", "3\t4"}, ""},
    {"BreakOutOfGenericForClosesItsClosingValue",
     "function init()\n"
     "  local closed = 0\n"
     "  local value = setmetatable({}, {__close = function() closed = closed + 1 end})\n"
     "  local function step(_, i) if i < 3 then return i + 1 end end\n"
     "  local captured\n"
     "  for i in step, nil, 0, value do\n"
     "    captured = function() return i end\n"
     "    break\n"
     "  end\n"
     "  print('closed', closed, captured())\n"
     "  local a, b, c, d = 1, 2, 3, 4\n"
     "end\n",
     {"closed\t1\t1"}, ""},
    {"Utf8CodesRefusesStrayContinuationBytes",
     "local function codes(s)\n"
     "  local t = {}\n"
     "  for p, c in utf8.codes(s) do t[#t + 1] = p .. ':' .. c end\n"
     "  return table.concat(t, ' ')\n"
     "end\n"
     "function init()\n"
     "  print(codes('a\\u{E9}\\u{20AC}\\u{1F600}z'))\n"
     "  print(pcall(codes, 'in\\x80valid'))\n"
     "  print(pcall(codes, '\\x80'))\n"
     "  print(pcall(codes, '\\u{E9}\\xBF'))\n"
     "end\n",
     {"1:97 2:233 4:8364 7:128512 11:122", "false\t" + AT + "3: invalid UTF-8 code",
      "false\t" + AT + "3: invalid UTF-8 code", "false\t" + AT + "3: invalid UTF-8 code"},
     ""},
    {"DivisionByZeroNamesItsOwnLine",
     "local function idiv(x)\n"
     "  local y = 10\n"
     "  return y // x\n"
     "end\n"
     "local function consts(x, op)\n"
     "  if op == 1 then return x // 0 end\n"
     "  return x % 0\n"
     "end\n"
     "function init()\n"
     "  print(pcall(idiv, 0))\n"
     "  print(pcall(consts, 1, 1))\n"
     "  print(pcall(consts, 1, 2))\n"
     "  local a = 0\n"
     "  local b = 7\n"
     "  return b % a\n"
     "end\n",
     {"false\t" + AT + "3: attempt to divide by zero",
      "false\t" + AT + "6: attempt to divide by zero",
      "false\t" + AT + "7: attempt to perform 'n%0'",
      "LuaGame Error [init]: " + AT + "15: attempt to perform 'n%0'"},
     "init: " + AT + "15: attempt to perform 'n%0'"},
    {"CallNamesTheLineWhereItsArgumentsOpen",
     "function init()\n"
     "  local t = {}\n"
     "  print(pcall(function() t:method\n"
     "    ('x') end))\n"
     "  t.missing\n"
     "  (1)\n"
     "end\n",
     {"false\t" + AT + "4: attempt to call a nil value (method 'method')",
      "LuaGame Error [init]: " + AT + "6: attempt to call a nil value (field 'missing')"},
     "init: " + AT + "6: attempt to call a nil value (field 'missing')"},
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

class LuaPatchFault : public testing::TestWithParam<FaultRow> {};

}  // namespace

// Each script runs as a game (from its own folder, so that messages name it "row.lua"): the
// sound result or the usual error, never a crash. Each row fails on Lua 5.4.4 as Debian ships
// it (the first one with a segmentation fault).
TEST_P(LuaPatchFault, RunsAsAGame) {
    const FaultRow& row = GetParam();
    TempDir dir;
    dir.write("row.lua", row.script);
    WorkingDirectory cwd(dir.path());
    // A call's budget is an hour: the rows test results, not speed.
    const auto saved = script_time_limit();
    set_script_time_limit(std::chrono::hours(1));
    ScriptGame game("row.lua");
    set_script_time_limit(saved);
    ASSERT_TRUE(game.game->is_loaded()) << game.log;
    EXPECT_EQ(game.init(), row.init_log);
    EXPECT_EQ(game.game->get_error_message(), row.error_box);
}

INSTANTIATE_TEST_SUITE_P(MendedInLua544, LuaPatchFault, testing::ValuesIn(FAULT_ROWS),
                         [](const testing::TestParamInfo<FaultRow>& info) {
                             return std::string(info.param.name);
                         });

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lua/script_limits.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

// The time-budget patch keeps Lua's behaviour where a script can see it: these are the faults
// Lua's own test suite found in it (tests/lua_suite.cmake runs the whole suite).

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

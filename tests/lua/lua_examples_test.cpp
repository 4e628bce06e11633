#include <gtest/gtest.h>

#include <random>

#include "kelvo_run/stdout_silencer.h"
#include "lua/lua_game_loader_emulator.h"
#include "lua/script_seed.h"
#include "lua_test_support.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

std::vector<std::string> shipped_scripts() {
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KELVO_SOURCE_DIR) + "/games/lua_examples"))
        if (entry.path().extension() == ".lua") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string example(const char* name) {
    return std::string(KELVO_SOURCE_DIR) + "/games/lua_examples/" + name;
}

// The value of a Lua expression in the game's state, as text.
std::string eval(LuaGame& game, const std::string& expression) {
    lua_State* L = game.get_lua_state();
    const int top = lua_gettop(L);
    std::string value = "nothing";
    if (luaL_dostring(L, ("return " + expression).c_str()) != LUA_OK)
        value = std::string("error: ") + lua_tostring(L, -1);
    else if (lua_gettop(L) > top)
        value = luaL_tolstring(L, top + 1, nullptr);
    lua_settop(L, top);
    return value;
}

// Hands every error line any LuaGame logs to `lines` (and not to the log) while it lives.
class ErrorLines {
public:
    explicit ErrorLines(std::vector<std::string>& lines) {
        heard = &lines;
        LuaGame::set_error_listener(hear, true);
    }
    ~ErrorLines() {
        LuaGame::set_error_listener(nullptr);
        heard = nullptr;
    }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

private:
    static void hear(const char* line) { heard->push_back(line); }
    static inline std::vector<std::string>* heard = nullptr;
};

InputEvent event(InputType type, int x = 0, int y = 0) {
    InputEvent e;
    e.type = type;
    e.x = int16_t(x);
    e.y = int16_t(y);
    e.valid = true;
    return e;
}

bool any_pixel_lit(const LowLevelRenderer& renderer, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (renderer.get_pixel(x, y)) return true;
    return false;
}

}  // namespace

TEST(LuaExamples, EachHasAHeader) {
    const std::vector<std::string> scripts = shipped_scripts();
    EXPECT_GE(scripts.size(), 4u);
    for (const std::string& path : scripts) {
        char name[64], description[128];
        LuaGameLoader::parse_metadata(path.c_str(), name, description);
        const std::string stem = std::filesystem::path(path).stem().string();
        EXPECT_NE(std::string(name), stem) << path << " has no NAME line";
        EXPECT_NE(std::string(description), "") << path << " has no DESC line";
    }
}

// Every shipped game survives a long random session of ticks, buttons and touches without a
// single error line and draws something each frame; a game that asks to leave is started anew.
// The error lines come through the listener and the log goes nowhere, so that thousands of
// frames need not capture the log of each call.
TEST(LuaExamples, EachPlaysWithoutErrors) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> kind(0, 9), px(0, 399), py(0, 299);
    for (const std::string& path : shipped_scripts()) {
        std::vector<std::string> errors;
        int blank_frame = -1;
        {
            const ErrorLines heard(errors);
            const StdoutSilencer silence;
            TestScreen screen;
            InputManager input;
            const auto start = [&] {
                auto game = std::make_unique<LuaGame>(path.c_str(), 400, 300, &screen.renderer, nullptr, &input);
                game->init();
                return game;
            };
            auto game = start();
            for (int frame = 0; frame < 2500 && errors.empty() && blank_frame < 0; ++frame) {
                const int k = kind(random);
                if (k == 0) game->update(event(BUTTON_0));
                else if (k == 1) game->update(event(BUTTON_1));
                else if (k <= 3) game->update(event(TOUCH_DOWN, px(random), py(random)));
                if (game->wants_frame_updates()) game->update(event(FRAME_TICK));
                if (game->wants_to_exit()) {
                    game = start();
                    continue;
                }
                screen.renderer.clear_buffer();
                game->draw();
                if (!any_pixel_lit(screen.renderer, 0, 0, 399, 40)) blank_frame = frame;
            }
        }
        EXPECT_TRUE(errors.empty()) << path << ": " << (errors.empty() ? "" : errors[0]);
        EXPECT_EQ(blank_frame, -1) << path << " drew nothing at the top in a frame";
    }
}

// The documented way out of each game leads back to the menu.
TEST(LuaExamples, DocumentedExitsWork) {
    struct Step {
        InputType type;
        int x, y, repeat;
    };
    struct Row {
        const char* script;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"snake.lua",     {{BUTTON_0, 0, 0, 1}, {FRAME_TICK, 0, 0, 400}, {BUTTON_1, 0, 0, 1}}},
        {"quickdraw.lua", {{FRAME_TICK, 0, 0, 10}, {TOUCH_DOWN, 200, 10, 1}}},
        {"sketch.lua",    {{TOUCH_DOWN, 100, 100, 1}, {TOUCH_DOWN, 390, 10, 1}}},
    };
    for (const Row& row : rows) {
        ScriptGame run(std::string(KELVO_SOURCE_DIR) + "/games/lua_examples/" + row.script);
        run.init();
        for (const Step& step : row.steps)
            for (int i = 0; i < step.repeat && !run.game->wants_to_exit(); ++i)
                run.update(step.type, step.x, step.y);
        EXPECT_TRUE(run.game->wants_to_exit()) << row.script;
    }
}

// When a game ends, a button pressed a moment later (to steer or turn) neither leaves nor
// restarts it; after the pause the documented keys work.
TEST(LuaExamples, GameOverWaitsBeforeTakingInput) {
    for (const char* script : {"snake.lua", "bricks.lua"}) {
        // A fixed seed: food placed in the snake's way would make it longer than it starts.
        set_script_random_seed(1);
        ScriptGame run(example(script));
        clear_script_random_seed();
        run.init();
        run.update(BUTTON_0);
        int ticks = 0;
        while (eval(*run.game, "game.vars.state") != "over" && ticks < 20000) {
            // The paddle keeps away from the ball.
            if (std::string(script) == "bricks.lua") {
                if (eval(*run.game, "game.vars.stuck") == "true") run.update(TOUCH_DOWN, 0, 250);
                eval(*run.game, "(function(v) v.target = v.bx < 200 and 340 or 0 end)(game.vars)");
            }
            run.update(FRAME_TICK);
            ++ticks;
        }
        ASSERT_EQ(eval(*run.game, "game.vars.state"), "over") << script;
        if (std::string(script) == "snake.lua") {
            EXPECT_EQ(eval(*run.game, "#game.vars.snake"), "3") << "the dead snake lost its tail";
        }
        run.update(BUTTON_1);
        run.update(BUTTON_0);
        EXPECT_FALSE(run.game->wants_to_exit()) << script;
        EXPECT_EQ(eval(*run.game, "game.vars.state"), "over") << script;
        for (int i = 0; i < 40; ++i) run.update(FRAME_TICK);
        run.update(BUTTON_1);
        EXPECT_TRUE(run.game->wants_to_exit()) << script;
    }
}

// The quit box of Quick Draw is hidden while DRAW! shows, and a touch there is then a shot.
TEST(LuaExamples, QuickDrawQuitBoxOnlyWhileShown) {
    ScriptGame run(example("quickdraw.lua"));
    run.init();
    int ticks = 0;
    while (eval(*run.game, "game.vars.state") != "draw" && ticks++ < 1000) run.update(FRAME_TICK);
    ASSERT_EQ(eval(*run.game, "game.vars.state"), "draw");
    run.update(TOUCH_DOWN, 210, 10);
    EXPECT_FALSE(run.game->wants_to_exit());
    EXPECT_EQ(eval(*run.game, "game.vars.score[2]"), "1");
    run.update(TOUCH_DOWN, 210, 10);
    EXPECT_TRUE(run.game->wants_to_exit());
}

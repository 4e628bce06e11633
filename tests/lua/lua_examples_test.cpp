#include <gtest/gtest.h>

#include <random>

#include "lua/lua_game_loader_emulator.h"
#include "lua_test_support.h"

namespace {

std::vector<std::string> shipped_scripts() {
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KELVO_SOURCE_DIR) + "/games/lua_examples"))
        if (entry.path().extension() == ".lua") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool is_error(const std::string& line) {
    return line.rfind("LuaGame Error", 0) == 0 || line.rfind("LuaGame: Failed", 0) == 0;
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
TEST(LuaExamples, EachPlaysWithoutErrors) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> kind(0, 9), px(0, 399), py(0, 299);
    for (const std::string& path : shipped_scripts()) {
        auto run = std::make_unique<ScriptGame>(path);
        ASSERT_TRUE(run->game->is_loaded()) << run->log;
        std::vector<std::string> errors;
        auto collect = [&](const std::vector<std::string>& lines) {
            for (const std::string& line : lines)
                if (is_error(line)) errors.push_back(line);
        };
        collect(run->init());
        for (int frame = 0; frame < 2500 && errors.empty(); ++frame) {
            const int k = kind(random);
            if (k == 0) collect(run->update(BUTTON_0));
            else if (k == 1) collect(run->update(BUTTON_1));
            else if (k <= 3) collect(run->update(TOUCH_DOWN, px(random), py(random)));
            if (run->game->wants_frame_updates()) collect(run->update(FRAME_TICK));
            if (run->game->wants_to_exit()) {
                run = std::make_unique<ScriptGame>(path);
                collect(run->init());
                continue;
            }
            collect(run->draw());
            EXPECT_FALSE(lit_pixels_in(run->screen.renderer, 0, 0, 399, 40).empty()) << path;
        }
        EXPECT_TRUE(errors.empty()) << path << ": " << (errors.empty() ? "" : errors[0]);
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

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua_test_support.h"

namespace {

std::vector<std::string> heard;

void listen(const char* line) { heard.push_back(line); }

// Installs the listener for one test and removes it again.
struct Listening {
    Listening() {
        heard.clear();
        LuaGame::set_error_listener(listen);
    }
    ~Listening() { LuaGame::set_error_listener(nullptr); }
};

}  // namespace

// Every error line the host logs is passed on as it is logged: a failed load ends with its
// "Failed to load" line, each failing callback logs one line each time.
TEST(LuaErrorListener, HearsEachStoredErrorOnce) {
    Listening listening;
    struct Row {
        const char* name;
        std::string source;  // empty: the file does not exist
        int updates;
        int draws;
        size_t lines;
    };
    const Row rows[] = {
        {"missing file", "", 0, 0, 1},
        {"syntax error", "function draw(", 0, 0, 2},
        {"top-level error", "error('at load')", 0, 0, 2},
        {"update fails twice", "function update(e) error('in update') end", 2, 1, 2},
        {"draw fails each frame", "function draw() local t = nil; t.x = 1 end", 1, 3, 3},
        {"no error", "function update(e) return true end\nfunction draw() end", 2, 2, 0},
    };
    for (const Row& row : rows) {
        heard.clear();
        TempDir dir;
        const std::string path = row.source.empty() ? dir.file("missing.lua")
                                                    : dir.write("game.lua", row.source);
        ScriptGame run(path);
        run.init();
        for (int n = 0; n < row.updates; ++n) run.update(BUTTON_0);
        for (int n = 0; n < row.draws; ++n) run.draw();
        ASSERT_EQ(heard.size(), row.lines) << row.name;
        if (heard.empty()) continue;
        const std::string& error = run.game->get_error_message();
        const std::string& last = heard.back();
        EXPECT_EQ(last.compare(0, 7, "LuaGame"), 0) << row.name << ": " << last;
        // The line ends with the stored message's text, after its phase.
        const std::string text = error.substr(error.find(": ") + 2);
        ASSERT_GE(last.size(), text.size()) << row.name;
        EXPECT_EQ(last.substr(last.size() - text.size()), text) << row.name << ": " << last;
    }
}

// A listener that shows the errors elsewhere can keep them off the log; the other lines stay.
TEST(LuaErrorListener, CanTakeTheErrorLinesOffTheLog) {
    heard.clear();
    LuaGame::set_error_listener(listen, true);
    TempDir dir;
    ScriptGame run(dir.write("game.lua", "function update(e) error('in update') end"));
    const std::vector<std::string> logged = run.update(BUTTON_0);
    LuaGame::set_error_listener(nullptr);
    EXPECT_NE(run.log.find("LuaGame: Successfully loaded"), std::string::npos) << run.log;
    EXPECT_TRUE(logged.empty()) << logged.front();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].rfind("LuaGame Error [update]: ", 0), 0u) << heard[0];
}

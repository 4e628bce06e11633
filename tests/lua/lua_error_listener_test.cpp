#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua_test_support.h"

namespace {

std::vector<std::string> heard;

void listen(const std::string& message) { heard.push_back(message); }

// Installs the listener for one test and removes it again.
struct Listening {
    Listening() {
        heard.clear();
        LuaGame::set_error_listener(listen);
    }
    ~Listening() { LuaGame::set_error_listener(nullptr); }
};

}  // namespace

// Every stored error is passed on once, as it is stored: a failed load (whatever failed) once,
// each failing callback each time.
TEST(LuaErrorListener, HearsEachStoredErrorOnce) {
    Listening listening;
    struct Row {
        const char* name;
        std::string source;  // empty: the file does not exist
        int updates;
        int draws;
        size_t errors;
    };
    const Row rows[] = {
        {"missing file", "", 0, 0, 1},
        {"syntax error", "function draw(", 0, 0, 1},
        {"top-level error", "error('at load')", 0, 0, 1},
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
        ASSERT_EQ(heard.size(), row.errors) << row.name;
        for (const std::string& message : heard) EXPECT_EQ(message, run.game->get_error_message()) << row.name;
    }
}

#include "kelvo_run/window_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/device.h"
#include "host/frame_loop.h"
#include "lua/lua_game.h"
#include "lua/lua_test_support.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using Events = std::vector<WindowEvent>;
using std::chrono::milliseconds;

const WindowEvent SPACE = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
const WindowEvent ENTER = WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
const WindowEvent ESCAPE = WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
const WindowEvent CLOSE = WindowEvent::closed();

// A script that lights the pixel (N, N) and counts the touches it got in pixels along row 1.
std::string script_lighting(int n) {
    return "touches = 0\n"
           "function update(e) if e.type == INPUT.TOUCH_DOWN then touches = touches + 1 end end\n"
           "function draw()\n"
           "  renderer.pixel(" + std::to_string(n) + ", " + std::to_string(n) + ", true)\n"
           "  for i = 1, touches do renderer.pixel(i, 299, true) end\n"
           "end\n";
}

bool lit(const uint8_t* picture, int x, int y) {
    const int n = y * Device::WIDTH + x;
    return (picture[n / 8] >> (7 - n % 8)) & 1;
}

// The device with one script entry, started as kelvo_run starts a GAME, and a session over it.
struct SessionTest : testing::Test {
    void start(WindowSession::Options options) {
        CaptureStdout();
        const std::string script = path;
        device.launcher.register_game("game", "", [script](uint16_t w, uint16_t h, LowLevelRenderer* r,
                                                           LowLevelGUI* g, InputManager* i) -> Game* {
            return new LuaGame(script.c_str(), w, h, r, g, i);
        });
        InputEvent start{};
        start.type = BUTTON_1;
        start.valid = true;
        device.launcher.update(start);
        session = std::make_unique<WindowSession>(device, loop, std::move(options));
        GetCapturedStdout();
    }
    // Runs frames 16 ms apart, as the window does; returns what they logged on stdout.
    std::string frames(int count, const Events& hand = {}) {
        CaptureStdout();
        for (int i = 0; i < count; ++i) {
            now += milliseconds(16);
            session->run_frame(i == 0 ? hand : Events{}, now);
        }
        return GetCapturedStdout();
    }
    const uint8_t* framebuffer() const { return device.framebuffer; }

    TempDir dir;
    std::string path = dir.write("game.lua", script_lighting(10));
    Device device;
    FrameLoop loop{device.launcher, device.input, device.renderer};
    std::unique_ptr<WindowSession> session;
    WindowSession::Clock::time_point now = WindowSession::Clock::now();
};

}  // namespace

TEST_F(SessionTest, TheInputFilePlaysFirstThenTheHand) {
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(dir.file("played.txt"), "", error));
    WindowSession::Options options;
    options.scripted = {{2, WindowEvent::mouse_pressed(5, 5)}, {3, SPACE}};
    options.recorder = &recorder;
    start(options);
    frames(1, {WindowEvent::mouse_pressed(1, 1)});  // frame 1: the file still plays
    frames(1, {WindowEvent::mouse_pressed(1, 1)});  // frame 2: its touch, not the hand's
    frames(1);
    frames(1, {ENTER, WindowEvent::mouse_pressed(7, 7)});  // frame 4: the hand
    frames(1, {CLOSE});
    EXPECT_FALSE(session->is_running());
    EXPECT_EQ(session->frames_run(), 5);
    EXPECT_TRUE(lit(framebuffer(), 2, 299));
    EXPECT_FALSE(lit(framebuffer(), 3, 299)) << "two touches delivered";
    EXPECT_EQ(recorder.text(), "2 touch 5 5\n3 key0\n4 key1\n4 touch 7 7\n5 close\n");
}

TEST_F(SessionTest, TheCloseRequestOfTheHandEndsEvenWhileTheFilePlays) {
    WindowSession::Options options;
    options.scripted = {{100, SPACE}};
    start(options);
    frames(1, {CLOSE});
    EXPECT_FALSE(session->is_running());
}

TEST_F(SessionTest, FrameLimitEndsTheRun) {
    WindowSession::Options options;
    options.frame_limit = 3;
    int captured = 0;
    options.after_frame = [&](int64_t frame) { captured = int(frame); };
    start(options);
    frames(2);
    EXPECT_TRUE(session->is_running());
    frames(1);
    EXPECT_FALSE(session->is_running());
    EXPECT_EQ(captured, 3);
}

// Each way an editor saves ends in the new version running, started afresh.
TEST_F(SessionTest, SavedVersionsAreReloaded) {
    WindowSession::Options options;
    options.watched_script = path;
    start(options);
    frames(1, {WindowEvent::mouse_pressed(1, 1)});
    ASSERT_TRUE(lit(framebuffer(), 10, 10));
    ASSERT_TRUE(lit(framebuffer(), 1, 299));

    const std::string reloaded = "Reloaded " + path + "\n";
    struct Save {
        const char* how;
        std::function<void(int n)> save;
    };
    const std::vector<Save> saves = {
        {"in place", [&](int n) { dir.write("game.lua", script_lighting(n)); }},
        {"deleted, then written back",
         [&](int n) {
             std::remove(path.c_str());
             frames(10);
             dir.write("game.lua", script_lighting(n));
         }},
        {"renamed over",
         [&](int n) {
             const std::string temporary = dir.write("game.lua.tmp", script_lighting(n));
             std::rename(temporary.c_str(), path.c_str());
         }},
    };
    int n = 20;
    for (const Save& save : saves) {
        save.save(n);
        const std::string log = frames(12);
        EXPECT_NE(log.find(reloaded), std::string::npos) << save.how << ": " << log;
        EXPECT_TRUE(lit(framebuffer(), n, n)) << save.how;
        EXPECT_FALSE(lit(framebuffer(), 10, 10)) << save.how;
        EXPECT_FALSE(lit(framebuffer(), 1, 299)) << save.how << ": the game starts afresh";
        EXPECT_TRUE(device.launcher.is_game_selected());
        EXPECT_EQ(frames(20), "") << save.how << ": one reload per save";
        n += 10;
    }
    EXPECT_EQ(session->versions(), 4);
}

TEST_F(SessionTest, AtTheMenuAReloadLeavesTheMenu) {
    WindowSession::Options options;
    options.watched_script = path;
    start(options);
    frames(1, {ESCAPE});
    ASSERT_FALSE(device.launcher.is_game_selected());
    dir.write("game.lua", script_lighting(30));
    EXPECT_NE(frames(12).find("Reloaded "), std::string::npos);
    EXPECT_FALSE(device.launcher.is_game_selected());
    frames(1, {ENTER});
    EXPECT_TRUE(lit(framebuffer(), 30, 30)) << "started from the new file";
}

// The box shows over the picture only; a fix, Escape or a newer error change it.
TEST_F(SessionTest, ScriptErrorsShowInABoxOverThePicture) {
    WindowSession::Options options;
    options.watched_script = path;
    start(options);
    frames(1);
    EXPECT_FALSE(session->error_box_showing());

    dir.write("game.lua", "function draw() renderer.pixel(200, 200, true) end\nthis is not Lua\n");
    frames(12);
    ASSERT_TRUE(session->error_box_showing());
    EXPECT_NE(memcmp(session->picture(), framebuffer(), Device::FRAMEBUFFER_BYTES), 0);
    EXPECT_TRUE(lit(session->picture(), 0, 0)) << "the box's frame";
    EXPECT_FALSE(lit(framebuffer(), 0, 0)) << "the framebuffer keeps what the game drew";

    dir.write("game.lua", script_lighting(40));
    frames(12);
    EXPECT_FALSE(session->error_box_showing());
    EXPECT_EQ(memcmp(session->picture(), framebuffer(), Device::FRAMEBUFFER_BYTES), 0);

    dir.write("game.lua", "function update(e) error('at ' .. e.x, 0) end\n");
    frames(12);
    EXPECT_FALSE(session->error_box_showing());
    frames(1, {WindowEvent::mouse_pressed(3, 3)});
    EXPECT_TRUE(session->error_box_showing());
    frames(1, {ESCAPE});
    EXPECT_FALSE(session->error_box_showing()) << "Escape ends the game and its box";

    // Errors count for the version running at the end only; earlier ones are kept apart.
    EXPECT_EQ(session->version_errors(), (std::vector<uint64_t>{0, 1, 0, 1}));
}

TEST_F(SessionTest, AFileGoneForGoodIsReportedAndTheGameRunsOn) {
    WindowSession::Options options;
    options.watched_script = path;
    start(options);
    frames(1);
    std::remove(path.c_str());
    CaptureStderr();
    frames(100);
    EXPECT_EQ(GetCapturedStderr(), "kelvo_run: " + path + " is gone; the last version keeps running\n");
    EXPECT_TRUE(lit(framebuffer(), 10, 10));
}

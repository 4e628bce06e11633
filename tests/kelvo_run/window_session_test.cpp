/*
 * Runs a script game through a window session without a window, and checks what input reaches it,
 * how saved versions are picked up and when errors are shown. The fixture owns a Run and a
 * WindowSession over it, begins the run first and then feeds the session frames with an artificial
 * time that moves 16 ms a frame. File changes are therefore noticed after a number of frames, not
 * after real waiting. The scripts light a known pixel for each version, so the framebuffer tells
 * which version is running.
 */
#include "kelvo_run/window_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kelvo_run/run.h"
#include "lua/lua_test_support.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using Events = std::vector<WindowEvent>;
using std::chrono::milliseconds;

// In a recording the space key appears as key0, Enter as key1 and a closed window as close.
const WindowEvent SPACE = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
const WindowEvent ENTER = WindowEvent::key_pressed(WindowEvent::KEY_ENTER);
const WindowEvent ESCAPE = WindowEvent::key_pressed(WindowEvent::KEY_ESCAPE);
const WindowEvent CLOSE = WindowEvent::closed();

// A script that lights the pixel (N, N) and counts the touches it got in pixels along row 1.
std::string script_lighting(int n) {
    // The pixel (n, n) identifies the version. The touch count is a global set to 0 on loading, so
    // the pixels at y = 299 vanish when the script is started afresh and stay when it is not.
    return "touches = 0\n"
           "function update(e) if e.type == INPUT.TOUCH_DOWN then touches = touches + 1 end end\n"
           "function draw()\n"
           "  renderer.pixel(" + std::to_string(n) + ", " + std::to_string(n) + ", true)\n"
           "  for i = 1, touches do renderer.pixel(i, 299, true) end\n"
           "end\n";
}

// The framebuffer holds one bit per pixel, row after row, the leftmost pixel in the highest bit.
// For (10, 10), n is 10 * 400 + 10 = 4010: byte 501, remainder 2, so the byte is shifted right by
// 5.
bool lit(const uint8_t* picture, int x, int y) {
    const int n = y * Device::WIDTH + x;
    return (picture[n / 8] >> (7 - n % 8)) & 1;
}

// A window-mode run of the script game.lua, begun as kelvo_run begins it, and a session over it.
struct SessionTest : testing::Test {
    void start(RunOptions options, WindowSession::Options session_options = {}) {
        // The session is built on *run, so an earlier one has to go before its run is replaced.
        session.reset();
        options.game = path;
        options.window = true;
        run = std::make_unique<::Run>(options, out, err);
        CaptureStdout();
        const int status = run->begin();
        // The capture ends before the assertion, whose early return would otherwise leave it open.
        GetCapturedStdout();
        ASSERT_EQ(status, 0) << err.str();
        session = std::make_unique<WindowSession>(*run, std::move(session_options));
    }
    void start_watching(WindowSession::Options session_options = {}) {
        // The watched file has to be the one that start gives the run as its game.
        session_options.watched_script = path;
        start(RunOptions(), std::move(session_options));
    }
    // Runs frames 16 ms apart, as the window does; returns what they logged on stdout.
    std::string frames(int count, const Events& hand = {}) {
        CaptureStdout();
        for (int i = 0; i < count; ++i) {
            // The time handed to the session is counted up here, so 12 frames are 192 ms to it
            // however fast the test runs. The events of the hand go into the first frame of the
            // batch only.
            now += milliseconds(16);
            session->run_frame(i == 0 ? hand : Events{}, now);
        }
        return GetCapturedStdout();
    }
    const uint8_t* framebuffer() { return run->device().framebuffer; }
    bool game_runs() { return run->device().launcher.is_game_selected(); }
    // The summary line and the exit status.
    std::pair<std::string, int> finish() {
        const int status = run->finish();
        // The error stream also collects earlier messages; the summary is the last thing written
        // to it.
        const std::vector<std::string> lines = split_lines(err.str());
        return {lines.empty() ? "" : lines.back(), status};
    }

    // The order of the members matters. The path is written into dir, the run prints to out and
    // err, and the session uses the run, so each must be built after what it needs and destroyed
    // before it.
    TempDir dir;
    std::string path = dir.write("game.lua", script_lighting(10));
    std::ostringstream out, err;
    std::unique_ptr<::Run> run;
    std::unique_ptr<WindowSession> session;
    WindowSession::Clock::time_point now = WindowSession::Clock::now();
};

}  // namespace

TEST_F(SessionTest, TheInputFilePlaysFirstThenTheHand) {
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(dir.file("played.txt"), "", error));
    RunOptions options;
    options.input_path = dir.write("input.txt", "2 touch 5 5\n3 key0\n");
    WindowSession::Options session_options;
    session_options.recorder = &recorder;
    start(options, session_options);
    frames(1, {WindowEvent::mouse_pressed(1, 1)});  // frame 1: the file still plays
    frames(1, {WindowEvent::mouse_pressed(1, 1)});  // frame 2: its touch, not the hand's
    frames(1);
    frames(1, {ENTER, WindowEvent::mouse_pressed(7, 7)});  // frame 4: the hand
    EXPECT_TRUE(session->is_running()) << "a window run lasts until the window closes";
    frames(1, {CLOSE});
    EXPECT_FALSE(session->is_running());
    // The frame in which the window is closed still runs and counts.
    EXPECT_EQ(run->frames_run(), 5);
    // The script lights one pixel for each touch: x = 1 for the file's touch in frame 2 and x = 2
    // for the hand's in frame 4.
    EXPECT_TRUE(lit(framebuffer(), 2, 299));
    EXPECT_FALSE(lit(framebuffer(), 3, 299)) << "two touches delivered";
    // The recording holds what the game received and not what was offered: the clicks in frames 1
    // and 2 are missing, and the file's own events are included.
    EXPECT_EQ(recorder.text(), "2 touch 5 5\n3 key0\n4 key1\n4 touch 7 7\n5 close\n");
}

TEST_F(SessionTest, TheCloseRequestOfTheHandEndsEvenWhileTheFilePlays) {
    RunOptions options;
    options.input_path = dir.write("input.txt", "100 key0\n");
    start(options);
    // The file has a line for frame 100, so other events of the hand would be dropped in this
    // frame; the close request gets through.
    frames(1, {CLOSE});
    EXPECT_FALSE(session->is_running());
}

TEST_F(SessionTest, FramesEndTheRunAndTheRecordingCloses) {
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(dir.file("played.txt"), "", error));
    RunOptions options;
    options.frames = 3;
    WindowSession::Options session_options;
    session_options.recorder = &recorder;
    start(options, session_options);
    frames(2, {SPACE});
    EXPECT_TRUE(session->is_running());
    frames(1, {SPACE, CLOSE});
    EXPECT_FALSE(session->is_running());
    // The close request and the frame limit both fall in frame 3, and the recording still has a
    // single close line.
    EXPECT_EQ(recorder.text(), "1 key0\n3 key0\n3 close\n");

    InputRecorder by_frames;
    ASSERT_TRUE(by_frames.open(dir.file("played2.txt"), "", error));
    session_options.recorder = &by_frames;
    start(options, session_options);
    frames(3);
    // Nobody closed the window here. The session adds the close line itself, so that a replay of
    // the recording ends at frame 3 too.
    EXPECT_EQ(by_frames.text(), "3 close\n");
}

// Each way an editor saves ends in the new version running, started afresh.
TEST_F(SessionTest, SavedVersionsAreReloaded) {
    start_watching();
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
             // The file is missing for 160 ms of session time, then comes back as the new version.
             frames(10);
             dir.write("game.lua", script_lighting(n));
         }},
        {"renamed over",
         [&](int n) {
             // The new text is written under another name and then moved over the script, so the
             // path goes straight from the old contents to the new.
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
        EXPECT_TRUE(game_runs());
        // Another 20 frames log nothing, so the same change is not picked up twice.
        EXPECT_EQ(frames(20), "") << save.how << ": one reload per save";
        n += 10;
    }
    const auto [summary, status] = finish();
    // The frame count runs on across reloads: 1 at the start, 12 + 20 for each of the three saves
    // and 10 while the file was deleted make 107.
    EXPECT_EQ(summary.rfind("kelvo_run: 107 frames, 0 script errors, 0 expectations passed", 0), 0u) << summary;
    EXPECT_EQ(status, 0);
}

TEST_F(SessionTest, AtTheMenuAReloadLeavesTheMenu) {
    start_watching();
    frames(1, {ESCAPE});
    ASSERT_FALSE(game_runs());
    dir.write("game.lua", script_lighting(30));
    EXPECT_NE(frames(12).find("Reloaded "), std::string::npos);
    EXPECT_FALSE(game_runs());
    // The menu has this one entry, so Enter starts it.
    frames(1, {ENTER});
    EXPECT_TRUE(lit(framebuffer(), 30, 30)) << "started from the new file";
}

// The box shows over the picture only; a fix, Escape or a newer error change it.
TEST_F(SessionTest, ScriptErrorsShowInABoxOverThePicture) {
    start_watching();
    frames(1);
    EXPECT_FALSE(session->error_box_showing());

    // The first line is valid, but a syntax error anywhere keeps the whole file from compiling, so
    // its draw never exists and its pixel is not lit.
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

    // This version loads without trouble and fails only when update gets an event, so the box must
    // stay away until the touch.
    dir.write("game.lua", "function update(e) error('at ' .. e.x, 0) end\n");
    frames(12);
    EXPECT_FALSE(session->error_box_showing());
    frames(1, {WindowEvent::mouse_pressed(3, 3)});
    EXPECT_TRUE(session->error_box_showing());
    frames(1, {ESCAPE});
    EXPECT_FALSE(session->error_box_showing()) << "Escape ends the game and its box";

}

// Only the version running at the end decides the status; the summary names the others' errors.
TEST_F(SessionTest, EarlierVersionsErrorsAreNamedButDoNotCount) {
    start_watching();
    dir.write("game.lua", "this is not Lua\n");
    frames(12);
    // One error for not loading, then one a frame from draw.
    dir.write("game.lua", "function draw() error('no', 0) end\n");
    frames(12);
    dir.write("game.lua", script_lighting(40));
    frames(12);
    const auto [summary, status] = finish();
    // The version that does not load gives 1 error. The next is picked up some frames after its
    // save and replaced after the same delay, so it draws 12 times: 13 errors. The two versions
    // named are those that had errors, out of 4 loaded, the first one included.
    EXPECT_EQ(summary.rfind("kelvo_run: 36 frames, 0 script errors (and 13 in 2 earlier versions of 4), ", 0), 0u) << summary;
    EXPECT_EQ(status, 0);
}

TEST_F(SessionTest, TheRunningVersionsErrorsCount) {
    start_watching();
    dir.write("game.lua", "function draw() error('no', 0) end\n");
    frames(12);
    EXPECT_EQ(finish().second, 1);
}

TEST_F(SessionTest, AFileGoneForGoodIsReportedAndTheGameRunsOn) {
    start_watching();
    frames(1);
    std::remove(path.c_str());
    // Standard error is captured apart from standard output, so this can stay open while frames
    // captures the other. The 100 frames are 1.6 seconds of session time, and the message may come
    // once in them.
    CaptureStderr();
    frames(100);
    EXPECT_EQ(GetCapturedStderr(), "kelvo_run: " + path + " is gone; the last version keeps running\n");
    EXPECT_TRUE(lit(framebuffer(), 10, 10));
}

// With --stats every game is wrapped in a timer; the box still finds the script's error.
TEST_F(SessionTest, TheBoxSeesThroughTheStatsTimer) {
    // The faulty version is in place before the run begins, so the error comes from the first
    // frame and no reload is involved.
    dir.write("game.lua", "function draw() error('timed', 0) end\n");
    RunOptions options;
    options.stats = true;
    start(options);
    frames(1);
    EXPECT_TRUE(session->error_box_showing());
    CaptureStdout();
    run->finish();
    GetCapturedStdout();
}

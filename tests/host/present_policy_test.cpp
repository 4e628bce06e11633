/*
 * Runs the launcher frame by frame on a simulated clock and records which frames PresentPolicy
 * wants shown. PresentingLoop joins a device, a frame loop and a policy: window events reach the
 * policy first, then the loop draws, then the policy judges the framebuffer. The table test feeds
 * scripted events to such a loop and compares the presented frame numbers. A second test covers
 * reading the keep-alive time from text.
 */
#include "host/present_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/recording_game.h"
#include "graphics/low_level_render.h"
#include "host/device.h"
#include "host/frame_loop.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Events = std::vector<WindowEvent>;

// A game whose picture changes on every frame tick.
class SweepGame : public Game {
public:
    using Game::Game;
    void init() override {}
    bool update(const InputEvent& event) override {
        if (event.type == FRAME_TICK) ++ticks;
        return true;
    }
    // The pixel moves one column per tick and drops to the next row after `width` ticks.
    void draw() override { renderer->set_pixel(ticks % width, ticks / width % height, true); }
    bool wants_frame_updates() const override { return true; }

private:
    int ticks = 0;
};

// Row i of the menu is hit at y = 75 + 40 * i; "Sweep" is the third row.
const WindowEvent CLICK_SWEEP = WindowEvent::mouse_pressed(20, 75 + 40 * 2);
// Moves the menu's highlight. With three games registered, three presses bring back the first
// picture.
const WindowEvent SPACE = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
const WindowEvent OTHER_KEY = WindowEvent::key_pressed(WindowEvent::KEY_OTHER);
const WindowEvent OTHER = WindowEvent::other();
const WindowEvent EXPOSED = WindowEvent::exposed();

// The program's frame as main() runs it, `frame_time` apart, minus the window: the policy hears
// every window event, the loop runs the frame, and the policy decides about presenting it.
struct PresentingLoop {
    PresentingLoop(std::chrono::milliseconds frame_time, std::chrono::milliseconds keep_alive)
        : frame_time(frame_time), policy(keep_alive) {
        // Output printed while registering games and running frames is captured and dropped, to
        // keep it out of the test log.
        CaptureStdout();
        register_recording_game(device.launcher, "A", &journal);
        register_recording_game(device.launcher, "B", &journal);
        device.launcher.register_game(
            "Sweep", "", [](uint16_t w, uint16_t h, LowLevelRenderer* r, LowLevelGUI* g,
                            InputManager* i) -> Game* { return new SweepGame(w, h, r, g, i); });
        GetCapturedStdout();
    }
    // Order matters: an expose event must be noted before the decision about the same frame, and
    // the framebuffer must be drawn before it is judged. Time advances last, so frame i is judged
    // at i * frame_time, with frame 0 at time zero.
    bool frame(const Events& events) {
        for (const WindowEvent& event : events) policy.note_window_event(event);
        CaptureStdout();
        loop.run_frame(events);
        GetCapturedStdout();
        const bool presented =
            policy.should_present(device.framebuffer, sizeof device.framebuffer, now);
        now += frame_time;
        return presented;
    }

    std::chrono::milliseconds frame_time;

    // Declared before the device so that it is destroyed after it; the games registered there were
    // given a pointer to the journal.
    Journal journal;
    Device device;
    // Holds on to parts of `device`, which therefore has to be declared, and so constructed,
    // first.
    FrameLoop loop{device.launcher, device.input, device.renderer};
    PresentPolicy policy;
    // Moved forward by frame() alone, so the result does not depend on how fast the machine is.
    PresentPolicy::Clock::time_point now{};
};

}  // namespace

TEST(PresentPolicyTest, PresentsChangedFramesExposedWindowsAndAKeepAlive) {
    constexpr int FRAMES = 70;
    std::vector<int> every_frame;
    for (int i = 0; i < FRAMES; ++i) every_frame.push_back(i);
    struct Case {
        const char* name;
        std::map<int, Events> events;  // by frame number
        std::vector<int> presented;    // frame numbers
        int frame_ms = 16;
        // With 100 ms and 16 ms frames, the sixth frame comes at 96 ms and the seventh would come
        // at 112 ms, too late; hence a present every 6 frames.
        int keep_alive_ms = 500;
    };
    // The keep-alive goes out in the last frame before 500 ms have passed since the last
    // present: 31 frames of 16 ms (496 ms) or 29 of 17 ms (493 ms) after it.
    const Case cases[] = {
        {"idle menu: the first frame, then the keep-alive", {}, {0, 31, 62}},
        {"ignored input changes nothing", {{5, {OTHER_KEY, OTHER}}, {40, {OTHER}}}, {0, 31, 62}},
        {"a moved highlight at once, the keep-alive counts from it", {{5, {SPACE}}}, {0, 5, 36, 67}},
        {"back to the first picture is a change too",
         {{5, {SPACE}}, {6, {SPACE}}, {7, {SPACE}}}, {0, 5, 6, 7, 38, 69}},
        {"a resized or uncovered window", {{5, {EXPOSED}}, {6, {EXPOSED, OTHER}}}, {0, 5, 6, 37, 68}},
        {"exposed and changed in one frame is one present", {{5, {EXPOSED, SPACE}}}, {0, 5, 36, 67}},
        {"a game changing its picture every frame", {{0, {CLICK_SWEEP}}}, every_frame},
        {"slower frames: the keep-alive still within 500 ms", {}, {0, 29, 58}, 17},
        {"a keep-alive of 100 ms: every 6 frames", {}, {0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66}, 16, 100},
        {"a keep-alive longer than the run: changes only",
         {{5, {SPACE}}, {40, {EXPOSED}}}, {0, 5, 40}, 16, 3600000},
    };
    for (const Case& c : cases) {
        // A fresh loop per case, so that clock, picture and policy carry nothing over.
        PresentingLoop loop{std::chrono::milliseconds(c.frame_ms), std::chrono::milliseconds(c.keep_alive_ms)};
        std::vector<int> presented;
        for (int i = 0; i < FRAMES; ++i) {
            const auto it = c.events.find(i);
            if (loop.frame(it == c.events.end() ? Events{} : it->second)) presented.push_back(i);
        }
        EXPECT_EQ(presented, c.presented) << c.name;
    }
}

TEST(PresentPolicyTest, KeepAliveSetForTestsByWholeMilliseconds) {
    using std::chrono::milliseconds;
    // No text and empty text both give the default of 500 ms.
    EXPECT_EQ(keep_alive_from_text(nullptr), milliseconds(500));
    EXPECT_EQ(keep_alive_from_text(""), milliseconds(500));
    EXPECT_EQ(keep_alive_from_text("60000"), milliseconds(60000));
    EXPECT_EQ(keep_alive_from_text("1"), milliseconds(1));
    // "2s" and "1.5" begin with a valid number, so they show that the whole text has to be one;
    // zero and negative values fall back to the default too.
    for (const char* bad : {"0", "-5", "2s", "1.5"})
        EXPECT_EQ(keep_alive_from_text(bad), milliseconds(500)) << bad;
}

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
    void draw() override { renderer->set_pixel(ticks % width, ticks / width % height, true); }
    bool wants_frame_updates() const override { return true; }

private:
    int ticks = 0;
};

// Row i of the menu is hit at y = 75 + 40 * i; "Sweep" is the third row.
const WindowEvent CLICK_SWEEP = WindowEvent::mouse_pressed(20, 75 + 40 * 2);
const WindowEvent SPACE = WindowEvent::key_pressed(WindowEvent::KEY_SPACE);
const WindowEvent OTHER_KEY = WindowEvent::key_pressed(WindowEvent::KEY_OTHER);
const WindowEvent OTHER = WindowEvent::other();
const WindowEvent EXPOSED = WindowEvent::exposed();

// The program's frame as main() runs it, 16 ms apart, minus the window: the policy hears every
// window event, the loop runs the frame, and the policy decides about presenting it.
struct PresentingLoop {
    PresentingLoop() {
        CaptureStdout();
        register_recording_game(device.launcher, "A", &journal);
        register_recording_game(device.launcher, "B", &journal);
        device.launcher.register_game(
            "Sweep", "", [](uint16_t w, uint16_t h, LowLevelRenderer* r, LowLevelGUI* g,
                            InputManager* i) -> Game* { return new SweepGame(w, h, r, g, i); });
        GetCapturedStdout();
    }
    bool frame(const Events& events) {
        for (const WindowEvent& event : events) policy.note_window_event(event);
        CaptureStdout();
        loop.run_frame(events);
        GetCapturedStdout();
        const bool presented =
            policy.should_present(device.framebuffer, sizeof device.framebuffer, now);
        now += std::chrono::milliseconds(16);
        return presented;
    }

    Journal journal;
    Device device;
    FrameLoop loop{device.launcher, device.input, device.renderer};
    PresentPolicy policy;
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
    };
    // 32 frames of 16 ms are the first span of at least 500 ms.
    const Case cases[] = {
        {"idle menu: the first frame, then the keep-alive", {}, {0, 32, 64}},
        {"ignored input changes nothing", {{5, {OTHER_KEY, OTHER}}, {40, {OTHER}}}, {0, 32, 64}},
        {"a moved highlight at once, the keep-alive counts from it", {{5, {SPACE}}}, {0, 5, 37, 69}},
        {"back to the first picture is a change too",
         {{5, {SPACE}}, {6, {SPACE}}, {7, {SPACE}}}, {0, 5, 6, 7, 39}},
        {"a resized or uncovered window", {{5, {EXPOSED}}, {6, {EXPOSED, OTHER}}}, {0, 5, 6, 38}},
        {"exposed and changed in one frame is one present", {{5, {EXPOSED, SPACE}}}, {0, 5, 37, 69}},
        {"a game changing its picture every frame", {{0, {CLICK_SWEEP}}}, every_frame},
    };
    for (const Case& c : cases) {
        PresentingLoop loop;
        std::vector<int> presented;
        for (int i = 0; i < FRAMES; ++i) {
            const auto it = c.events.find(i);
            if (loop.frame(it == c.events.end() ? Events{} : it->second)) presented.push_back(i);
        }
        EXPECT_EQ(presented, c.presented) << c.name;
    }
}

/*
 * Checks that frames keep a rate of sixty a second whatever the display's refresh rate, and that
 * window events reach the right frame. The first tests feed made-up time stamps in milliseconds to
 * a bare pacer and count the frames it asks for. The later one puts a paced loop around a real
 * device and reads from a recording game's journal which frame received the queued events. A pacer
 * remembers earlier stamps, so the order of calls within a test matters.
 */
#include "host/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/recording_game.h"
#include "host/device.h"
#include "host/frame_loop.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr double FRAME_MS = FramePacer::FRAME_MS;

// Frames run by each refresh of a display at `hertz` for `seconds`, its time stamps off by up
// to `jitter_ms` either way (a fixed pseudo-random pattern), starting at an arbitrary time.
std::vector<int> refreshes(double hertz, double seconds, double jitter_ms) {
    // The unsigned noise wraps by definition, so every run gives the same pattern. Its upper bits
    // modulo 2001 give 0 to 2000, which becomes -1.0 to 1.0 times the jitter.
    FramePacer pacer;
    std::vector<int> frames;
    unsigned noise = 12345;
    const int count = int(std::lround(hertz * seconds));
    // Includes both ends of the span: 60 Hz for 10 seconds makes 601 calls.
    for (int n = 0; n <= count; ++n) {
        noise = noise * 1103515245u + 12345u;
        const double offset = jitter_ms * ((noise >> 16) % 2001 / 1000.0 - 1.0);
        frames.push_back(pacer.frames_due(98765.4 + n * 1000.0 / hertz + offset));
    }
    return frames;
}

int sum(const std::vector<int>& values) {
    int total = 0;
    for (int v : values) total += v;
    return total;
}

}  // namespace

TEST(FramePacerTest, SixtyFramesASecondAtAnyRefreshRate) {
    struct Case {
        double hertz;
        double jitter_ms;
        int fewest_per_refresh;  // after the first refresh
        int most_per_refresh;
    };
    // The bounds follow from 60 / hertz: 20 Hz needs exactly 3 frames per refresh, 50 Hz needs 1.2
    // and so 1 or 2, and 144 Hz needs fewer than one, so 0 or 1.
    const Case cases[] = {
        {20, 0, 3, 3},     {30, 0.5, 2, 2},   {50, 0, 1, 2},     {59.94, 0.3, 1, 1},
        {60, 0, 1, 1},     {60, 0.9, 1, 1},   {75, 0.3, 0, 1},   {90, 0, 0, 1},
        {120, 0.5, 0, 1},  {144, 0.2, 0, 1},  {165, 0, 0, 1},    {240, 0.3, 0, 1},
        {360, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const std::vector<int> frames = refreshes(c.hertz, 10, c.jitter_ms);
        const std::string name = std::to_string(c.hertz) + " Hz, jitter " +
                                 std::to_string(c.jitter_ms) + " ms";
        EXPECT_EQ(frames[0], 1) << name;
        // One frame at the start plus 600 in ten seconds. The margin covers rates such as 59.94
        // Hz, where 600 refreshes with one frame each make 600.
        EXPECT_NEAR(sum(frames), 601, 2) << name;
        for (size_t n = 1; n < frames.size(); ++n) {
            EXPECT_GE(frames[n], c.fewest_per_refresh) << name << ", refresh " << n;
            EXPECT_LE(frames[n], c.most_per_refresh) << name << ", refresh " << n;
        }
    }
}

TEST(FramePacerTest, BacklogBeyondTheLimitIsDroppedAndAClockGoingBackAddsNothing) {
    FramePacer pacer;
    EXPECT_EQ(pacer.frames_due(1000), 1);
    EXPECT_EQ(pacer.frames_due(1000 + FRAME_MS), 1);
    // Two seconds without a refresh: a few frames catch up, the rest are dropped.
    EXPECT_EQ(pacer.frames_due(3000), FramePacer::MAX_FRAMES_PER_REFRESH);
    // A single frame shows that the rest of the backlog is gone, not postponed.
    EXPECT_EQ(pacer.frames_due(3000 + FRAME_MS), 1);
    // After the step back, time counts from 2000: half a frame later nothing is due, a whole frame
    // later one is, without waiting for 3000 to come round again.
    EXPECT_EQ(pacer.frames_due(2000), 0);
    EXPECT_EQ(pacer.frames_due(2000 + FRAME_MS / 2), 0);
    EXPECT_EQ(pacer.frames_due(2000 + FRAME_MS), 1);
}

namespace {

struct PacedFrameLoopTest : testing::Test {
    PacedFrameLoopTest() {
        CaptureStdout();
        // The Ticker has no exit button, so it keeps running for the whole test.
        register_recording_game(device.launcher, "Ticker", &journal, {true, NONE, false});
        GetCapturedStdout();
    }
    int refresh(double now_ms) {
        CaptureStdout();
        const int frames = paced.on_refresh(now_ms);
        GetCapturedStdout();
        return frames;
    }

    // Declared first and so destroyed last, as a game deleted along with the device may still
    // write to it.
    Journal journal;
    Device device;
    FrameLoop loop{device.launcher, device.input, device.renderer};
    PacedFrameLoop paced{loop};
};

}  // namespace

TEST_F(PacedFrameLoopTest, EventsWaitForTheNextFrameAndGoToTheFirstOfSeveral) {
    paced.push_event(WindowEvent::mouse_pressed(10, 75));  // the Ticker's row
    EXPECT_EQ(refresh(0), 1);
    EXPECT_EQ(journal, (Journal{"Ticker#1 init", "Ticker#1 update FRAME_TICK 0,0", "Ticker#1 draw"}));

    journal.clear();
    paced.push_event(WindowEvent::mouse_pressed(1, 2));
    paced.push_event(WindowEvent::key_pressed(WindowEvent::KEY_SPACE));
    EXPECT_EQ(refresh(FRAME_MS / 3), 0);  // too early: nothing runs, the events wait
    EXPECT_TRUE(journal.empty());
    // Three frame times have passed since the frame at 0. Both waiting events go to the first
    // frame, where the Space wins and takes the click's position; the other two get only their
    // tick.
    EXPECT_EQ(refresh(3 * FRAME_MS), 3);
    EXPECT_EQ(journal, (Journal{"Ticker#1 update BUTTON_0 1,2", "Ticker#1 update FRAME_TICK 0,0",
                                "Ticker#1 draw", "Ticker#1 update FRAME_TICK 0,0", "Ticker#1 draw",
                                "Ticker#1 update FRAME_TICK 0,0", "Ticker#1 draw"}));
    // The three refreshes ran 1 + 0 + 3 frames.
    EXPECT_EQ(paced.frames_run(), 4u);
}

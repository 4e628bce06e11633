#include "host/window_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// A window whose events come from a list of frames, that journals what the loop does with it.
struct FakeDisplay {
    std::deque<std::vector<WindowEvent>> frames;  // the events pending at each frame
    std::vector<std::string> journal;
    bool open = true;

    std::optional<WindowEvent> poll_window_event() {
        if (frames.empty() || frames.front().empty()) return std::nullopt;
        const WindowEvent event = frames.front().front();
        frames.front().erase(frames.front().begin());
        return event;
    }
    void close() {
        open = false;
        journal.push_back("close");
    }
    bool isOpen() const { return open; }
    void draw_buffer(const uint8_t* picture) { journal.push_back("draw " + std::to_string(*picture)); }
    void refresh() { journal.push_back("refresh"); }
    void wait_frame() {
        journal.push_back("wait");
        if (!frames.empty()) frames.pop_front();
    }
};

}  // namespace

TEST(WindowLoop, EachFrameRunsWithItsEventsAndIsPresented) {
    FakeDisplay display;
    display.frames = {{}, {WindowEvent::mouse_pressed(1, 2), WindowEvent::other()},
                      {WindowEvent::closed(), WindowEvent::mouse_pressed(3, 4)}, {}};
    uint8_t picture = 0;
    std::vector<size_t> event_counts;
    run_window_loop(
        display, 1, [] { return true; },
        [&](const std::vector<WindowEvent>& events) {
            event_counts.push_back(events.size());
            display.journal.push_back("frame");
            ++picture;
            return &picture;
        });
    // The frame of the close request still runs with every event and is shown.
    EXPECT_EQ(event_counts, (std::vector<size_t>{0, 2, 2}));
    EXPECT_EQ(display.journal,
              (std::vector<std::string>{"frame", "draw 1", "refresh", "wait",
                                        "frame", "draw 2", "refresh", "wait",
                                        "close", "frame", "draw 3", "refresh", "wait"}));
}

TEST(WindowLoop, EndsWhenTheRunDoes) {
    FakeDisplay display;
    display.frames = {{}, {}, {}, {}};
    uint8_t picture = 7;
    int frames = 0;
    run_window_loop(
        display, 1, [&] { return frames < 2; },
        [&](const std::vector<WindowEvent>&) {
            ++frames;
            return &picture;
        });
    EXPECT_EQ(frames, 2);
    EXPECT_TRUE(display.isOpen());
    // The second frame shows what the window already holds.
    EXPECT_EQ(display.journal, (std::vector<std::string>{"draw 7", "refresh", "wait", "wait"}));
}

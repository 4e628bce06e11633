#pragma once
#include <cstdint>
#include <vector>

#include "host/window_event.h"

class FrameLoop;

// Paces device frames by a clock instead of a sleep, for hosts whose display calls back on every
// refresh, at whatever rate it refreshes: elapsed time is accumulated and one frame is due per
// FRAME_MS of it.
class FramePacer {
public:
    static constexpr double FRAME_MS = 1000.0 / 60.0;
    // A refresh this close to a whole frame already counts as one, so that a 60 Hz display
    // whose time stamps jitter runs exactly one frame per refresh; the frames still average
    // 60 a second because a whole FRAME_MS is taken off the backlog for each.
    static constexpr double SLACK_MS = 1.0;
    // The most frames one refresh runs. A larger backlog (a hidden page, a script that ran long,
    // a display slower than 15 Hz) is dropped: the device falls behind instead of racing.
    static constexpr int MAX_FRAMES_PER_REFRESH = 4;

    // Frames to run for the refresh at `now_ms`; the first refresh runs one.
    int frames_due(double now_ms);

private:
    bool started = false;
    double last_ms = 0;
    double backlog_ms = 0;
};

// The frame loop driven by display refreshes. Window events gathered since the last frame go to
// the next frame that runs; a refresh that runs several frames gives them to the first.
class PacedFrameLoop {
public:
    explicit PacedFrameLoop(FrameLoop& loop) : loop(loop) {}

    void push_event(const WindowEvent& event) { events.push_back(event); }
    // Runs the frames due at `now_ms`; returns how many ran.
    int on_refresh(double now_ms);
    uint64_t frames_run() const { return frames; }

private:
    FrameLoop& loop;
    FramePacer pacer;
    std::vector<WindowEvent> events;
    uint64_t frames = 0;
};

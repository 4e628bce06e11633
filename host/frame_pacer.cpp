/*
 * Turns clock readings into whole frames: frames_due banks elapsed milliseconds, and on_refresh
 * spends them on run_frame calls.
 */
#include "host/frame_pacer.h"

#include "host/frame_loop.h"

int FramePacer::frames_due(double now_ms) {
    if (!started) {
        started = true;
        last_ms = now_ms;
        return 1;
    }
    // A clock that steps back adds nothing.
    if (now_ms > last_ms) backlog_ms += now_ms - last_ms;
    last_ms = now_ms;

    int due = 0;
    while (backlog_ms >= FRAME_MS - SLACK_MS && due < MAX_FRAMES_PER_REFRESH) {
        // The slack can leave a small debt: a 16 ms refresh runs one frame and leaves about -0.67
        // ms.
        backlog_ms -= FRAME_MS;
        ++due;
    }
    if (backlog_ms >= FRAME_MS - SLACK_MS) backlog_ms = 0;
    return due;
}

int PacedFrameLoop::on_refresh(double now_ms) {
    const int due = pacer.frames_due(now_ms);
    for (int n = 0; n < due; ++n) {
        loop.run_frame(events);
        events.clear();
        ++frames;
    }
    return due;
}

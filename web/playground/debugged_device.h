#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "debugger/dap_session.h"
#include "host/frame_pacer.h"
#include "host/window_event.h"
#include "web/playground/frame_recording.h"
#include "web/playground/worker_channel.h"

// The playground's device under the debugger: each run is a fresh DapSession, which the page
// launches as a desktop client launches `kelvo_run --dap` in window mode, so that its frames
// are kelvo_run's and stops, steps and replays are the desktop adapter's. Frames are paced by
// the page's display refreshes; the hand's events reach the run through the session's window,
// which keeps the picture shown and records the GIF.
class DebuggedDevice {
public:
    static constexpr int64_t MAX_RECORDED_FRAMES = 60 * 60;

    // `show_paused` gets each new picture while the script is stopped, when the worker's event
    // loop is held (after going back, say).
    explicit DebuggedDevice(std::function<void(const uint8_t* picture)> show_paused,
                            int64_t max_recorded_frames = MAX_RECORDED_FRAMES);
    ~DebuggedDevice();

    // Ends the session that runs and starts one for the page's run number `run`, whose first
    // requests are `first` (initialize, launch, breakpoints, configurationDone). Returns once
    // its first frame is shown, as of the display refresh at `now_ms` (below zero: none yet),
    // or once the session has ended without one or waits for more requests.
    void run(int run, std::deque<nlohmann::json> first, double now_ms);
    // Window events for the next frame that runs.
    void push_event(const WindowEvent& event);
    // Runs the frames due at the display refresh at `now_ms`, answering requests between them;
    // returns how many were shown.
    int refresh(double now_ms);
    // Answers the requests that wait while no frame runs (before the run is configured, after
    // it is over).
    void answer_requests();

    // The picture shown last (the framebuffer with the error box of window mode over it).
    const uint8_t* picture() const { return shown.data(); }
    uint64_t frames_shown() const { return frames; }
    // The frame the debugged run is in (after going back, an earlier one than was shown last).
    int64_t current_frame() const { return session ? session->frame_now() : 0; }

    bool start_recording(const std::string& path, std::string& error) {
        return gif.start(path, frames > 0 ? picture() : nullptr, error);
    }
    int64_t recorded_frames() const { return gif.frames(); }
    bool recording_full() const { return gif.full(); }
    bool stop_recording(std::string& error) { return gif.stop(error); }

    DebuggedDevice(const DebuggedDevice&) = delete;
    DebuggedDevice& operator=(const DebuggedDevice&) = delete;

private:
    class Window;

    void show(const uint8_t* picture, bool paused);

    std::function<void(const uint8_t* picture)> show_paused;
    WorkerChannel channel;
    std::unique_ptr<DapSession> session;
    std::vector<WindowEvent> events;
    std::vector<uint8_t> shown;
    // Whether the page has had the stop's picture: frames shown since went out with their turn.
    bool paused_sent = false;
    uint64_t frames = 0;
    FramePacer pacer;
    FrameRecording gif;
};

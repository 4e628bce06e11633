#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/device.h"
#include "host/frame_loop.h"
#include "host/frame_pacer.h"
#include "host/window_event.h"
#include "web/playground/frame_recording.h"

// The playground's device: each run is a fresh device whose menu holds only the edited script,
// started as kelvo_run starts a script it is given, so that its frames are kelvo_run's. Frames
// are paced by the page's display refreshes; a recording goes through kelvo_run's GIF writer.
class PlaygroundSession {
public:
    // A recording stops taking frames after this many (60 s of the device's time).
    static constexpr int64_t MAX_RECORDED_FRAMES = 60 * 60;

    explicit PlaygroundSession(int64_t max_recorded_frames = MAX_RECORDED_FRAMES)
        : gif(max_recorded_frames) {}

    // Ends whatever runs and starts the script at `script_path`; its first frame runs at once,
    // as of the display refresh at `now_ms` (below zero: none yet, and the next refresh runs
    // the second frame).
    void run(const std::string& script_path, double now_ms);
    // Window events for the next frame that runs; nothing before the first run.
    void push_event(const WindowEvent& event);
    // Runs the frames due at the display refresh at `now_ms`; returns how many ran.
    int refresh(double now_ms);

    bool running() const { return state != nullptr; }
    // The framebuffer as the last frame left it; only while running.
    const uint8_t* framebuffer() const { return state->device.framebuffer; }
    uint64_t frames_run() const { return frames; }
    // The running script's menu name: its `-- NAME:` header, or the file's stem; "" before any run.
    std::string game_name() const;

    // Starts a GIF at `path`: the screen as it shows now is its first frame, then each frame
    // run. False, with the reason in `error`, when the file cannot be written.
    bool start_recording(const std::string& path, std::string& error) {
        return gif.start(path, running() && frames > 0 ? framebuffer() : nullptr, error);
    }
    bool recording() const { return gif.active(); }
    int64_t recorded_frames() const { return gif.frames(); }
    bool recording_full() const { return gif.full(); }
    // Puts the GIF in place. False when no frame was recorded (nothing is left at the path) or
    // the file could not be written (the reason in `error`).
    bool stop_recording(std::string& error) { return gif.stop(error); }

private:
    struct State {
        Device device;
        FrameLoop loop{device.launcher, device.input, device.renderer};
        FramePacer pacer;
    };

    void run_one_frame();

    std::unique_ptr<State> state;
    std::vector<WindowEvent> events;
    uint64_t frames = 0;
    FrameRecording gif;
};

#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/window_event.h"
#include "kelvo_run/error_box.h"
#include "kelvo_run/file_watcher.h"
#include "kelvo_run/input_recorder.h"

struct Device;
class FrameLoop;

// An event of an input file, on the frame it is delivered on (from 1).
struct TimedEvent {
    int64_t frame;
    WindowEvent event;
};

// Window mode's work per frame, apart from the window itself: the input file's events played
// first, then the hand's; the frame run by the device's own loop; what was delivered recorded;
// the watched script reloaded when a new version is saved; and the picture to present, which
// is the frame with the script's error box drawn over a copy of it.
class WindowSession {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::vector<TimedEvent> scripted;  // in frame order
        std::string watched_script;        // empty: no reloading
        InputRecorder* recorder = nullptr;
        int64_t frame_limit = 0;  // 0: until the window closes
        // Runs after each frame is drawn, with its number, before the picture is composed (the
        // captures of the run see the device's frame).
        std::function<void(int64_t frame)> after_frame;
    };

    WindowSession(Device& device, FrameLoop& loop, Options options);
    ~WindowSession();

    // Runs the next frame with the hand's window events of it. While the input file still
    // plays, the hand's events other than the close request are not delivered.
    void run_frame(const std::vector<WindowEvent>& hand, Clock::time_point now);
    // False once the window was closed (by the hand or the input file) or the frame limit is
    // reached; the frame that ended it has run.
    bool is_running() const;
    // The frame as it is to be shown: the framebuffer, with the error box when one shows.
    const uint8_t* picture() const { return shown.data(); }
    bool error_box_showing() const { return error_box.showing(); }
    int64_t frames_run() const { return frame; }
    // Versions of the watched script run so far, the first one included.
    int versions() const { return int(errors_per_version.size()); }
    // Script errors logged while each version ran.
    const std::vector<uint64_t>& version_errors() const { return errors_per_version; }

    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

private:
    void watch(Clock::time_point now);
    void reload();
    void count_errors();

    Device& device;
    FrameLoop& loop;
    Options options;
    std::unique_ptr<FileWatcher> watcher;
    ScriptErrorBox error_box;
    size_t next_scripted = 0;
    int64_t frame = 0;
    bool closed = false;
    bool record_failed = false;
    std::vector<WindowEvent> events;
    std::vector<uint8_t> shown;
    std::vector<uint64_t> errors_per_version{0};
    uint64_t errors_counted = 0;
};

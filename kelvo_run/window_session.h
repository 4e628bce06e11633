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

class Run;

// Window mode's work per frame, apart from the window itself: the input file plays first and
// then the hand; the run's frame (captures, expectations, GIF) goes on as in a headless run;
// what was delivered is recorded; the watched script is reloaded when a new version is saved;
// and the picture to present is the frame with the script's error box drawn over a copy.
class WindowSession {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::string watched_script;  // empty: no reloading
        InputRecorder* recorder = nullptr;
        // Where "Reloaded FILE" goes (standard output even when game logs are silenced).
        std::function<void(const std::string& line)> report;
    };

    // `run` has begun.
    WindowSession(Run& run, Options options);
    ~WindowSession();

    // Runs the next frame with the hand's window events of it. While the input file still
    // plays, the hand's events other than the close request are not delivered.
    void run_frame(const std::vector<WindowEvent>& hand, Clock::time_point now);
    // False once the run is over: the window was closed (by the hand or the input file) or
    // --frames were run. The frame that ended it has run.
    bool is_running() const { return running; }
    // The frame as it is to be shown: the framebuffer, with the error box when one shows.
    const uint8_t* picture() const { return shown.data(); }
    bool error_box_showing() const { return error_box.showing(); }

    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

private:
    void watch(Clock::time_point now);
    void reload();

    Run& run;
    Options options;
    std::unique_ptr<FileWatcher> watcher;
    ScriptErrorBox error_box;
    bool running = true;
    bool record_failed = false;
    std::vector<WindowEvent> hand_events;
    std::vector<uint8_t> shown;
};

#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/window_event.h"

// Decides which finished frames reach the window. Presenting costs far more than drawing a
// frame, so a frame is shown only when it differs from the one last shown, when the window may
// have lost its picture, or when waiting another frame would let more than the keep-alive
// interval pass since the last present (for a picture lost without an event saying so). Nothing
// else about the frame loop depends on it.
class PresentPolicy {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds KEEP_ALIVE{500};

    explicit PresentPolicy(Clock::duration keep_alive = KEEP_ALIVE) : keep_alive(keep_alive) {}

    // Every window event of the frame; an EXPOSED one makes the next frame be shown.
    void note_window_event(const WindowEvent& event);
    // Whether the frame of `bytes` bytes at `frame` is to be presented at `now`; a frame it
    // answers true for counts as shown from then on.
    bool should_present(const uint8_t* frame, size_t bytes, Clock::time_point now);

private:
    Clock::duration keep_alive;
    std::vector<uint8_t> shown;  // empty until the first present
    Clock::time_point shown_at;
    Clock::time_point asked_at;  // the previous frame's time, once there was one
    bool asked = false;
    bool picture_lost = false;
};

// The keep-alive interval the windowed programs use: KEEP_ALIVE, unless the environment variable
// KELVO_KEEP_ALIVE_MS (whole milliseconds, more than 0) sets another. It is a setting for tests:
// with a keep-alive longer than the test, a picture that shows up can only have been presented
// for its own frame, however slowly the machine runs.
std::chrono::milliseconds keep_alive_from_environment();
// The same rule for a given value of the variable (nullptr when it is not set).
std::chrono::milliseconds keep_alive_from_text(const char* text);

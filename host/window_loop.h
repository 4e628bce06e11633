#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/present_policy.h"
#include "host/window_event.h"

// The desktop window's loop, shared by every program that shows the device in a window. Each
// frame: drain the window's events (a close request closes the window, and the frame still
// runs), run the frame, present the picture it returns when the present policy says so, wait
// out the frame time. It ends when the window is closed or `running` turns false. The policy's
// keep-alive comes from keep_alive_from_environment() (a setting for tests).
//
// Display: poll_window_event, close, isOpen, draw_buffer, refresh, wait_frame.
// Running: () -> bool. Frame: (const std::vector<WindowEvent>&) -> picture of `picture_bytes`.
template <class Display, class Running, class Frame>
void run_window_loop(Display& display, size_t picture_bytes, Running&& running, Frame&& frame) {
    PresentPolicy present(keep_alive_from_environment());
    std::vector<WindowEvent> events;
    while (display.isOpen() && running()) {
        events.clear();
        while (std::optional<WindowEvent> event = display.poll_window_event()) {
            if (event->kind == WindowEvent::CLOSED) display.close();
            present.note_window_event(*event);
            events.push_back(*event);
        }
        const uint8_t* picture = frame(events);
        // Every frame is still run and drawn; only the costly present is skipped when the
        // window already shows it.
        if (present.should_present(picture, picture_bytes, PresentPolicy::Clock::now())) {
            display.draw_buffer(picture);
            display.refresh();
        }
        display.wait_frame();
    }
}

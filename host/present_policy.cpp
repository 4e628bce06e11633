#include "host/present_policy.h"

#include <cstdlib>
#include <cstring>

#include "host/milliseconds_setting.h"

void PresentPolicy::note_window_event(const WindowEvent& event) {
    if (event.kind == WindowEvent::EXPOSED) picture_lost = true;
}

bool PresentPolicy::should_present(const uint8_t* frame, size_t bytes, Clock::time_point now) {
    // The next frame is expected as far ahead as the last one was behind; the keep-alive goes
    // out now if it would come too late then.
    const Clock::duration frame_time = asked ? now - asked_at : Clock::duration::zero();
    asked_at = now;
    asked = true;
    const bool same =
        !shown.empty() && shown.size() == bytes && memcmp(shown.data(), frame, bytes) == 0;
    if (same && !picture_lost && now - shown_at + frame_time <= keep_alive) return false;
    if (!same) shown.assign(frame, frame + bytes);
    shown_at = now;
    picture_lost = false;
    return true;
}

std::chrono::milliseconds keep_alive_from_text(const char* text) {
    return milliseconds_setting(text, PresentPolicy::KEEP_ALIVE);
}

std::chrono::milliseconds keep_alive_from_environment() {
    return keep_alive_from_text(getenv("KELVO_KEEP_ALIVE_MS"));
}

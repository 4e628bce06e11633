/*
 * Holds a GIF writer only while recording: start creates it, add feeds it up to the limit, and
 * stop closes and drops it.
 */
#include "web/playground/frame_recording.h"

#include "host/device.h"

bool FrameRecording::start(const std::string& path, const uint8_t* shown, std::string& error) {
    gif = std::make_unique<GifWriter>();
    recorded = 0;
    if (!gif->open(path, Device::WIDTH, Device::HEIGHT, 1, error)) {
        // A writer kept here would make active() report a recording that never opened.
        gif.reset();
        return false;
    }
    if (shown) add(shown);
    return true;
}

void FrameRecording::add(const uint8_t* framebuffer) {
    if (!gif || recorded >= max_frames) return;
    gif->add_frame(framebuffer);
    ++recorded;
}

bool FrameRecording::stop(std::string& error) {
    if (!gif) return false;
    // Without a frame the writer is dropped unclosed, and its temporary file with it.
    const bool written = recorded > 0 && gif->close(error);
    gif.reset();
    recorded = 0;
    return written;
}

#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kelvo_run/gif_writer.h"

// The playground's Record GIF: the frames shown from the start on, through kelvo_run's GIF
// writer, up to a limit.
class FrameRecording {
public:
    explicit FrameRecording(int64_t max_frames) : max_frames(max_frames) {}

    // Starts a GIF at `path`, whose first frame is `shown` (the screen as it shows now; null
    // when nothing shows yet). False, with the reason in `error`, when the file cannot be
    // written.
    bool start(const std::string& path, const uint8_t* shown, std::string& error);
    // The next frame, while recording and below the limit.
    void add(const uint8_t* framebuffer);
    bool active() const { return gif != nullptr; }
    int64_t frames() const { return recorded; }
    bool full() const { return gif && recorded >= max_frames; }
    // Puts the GIF in place. False when no frame was recorded (nothing is left at the path) or
    // the file could not be written (the reason in `error`).
    bool stop(std::string& error);

private:
    std::unique_ptr<GifWriter> gif;
    int64_t recorded = 0;
    int64_t max_frames;
};

#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kelvo_run/output_file.h"

struct GifFileType;

// Writes a run as a looping animated GIF on the emulator's clock: frame n (from 0) starts at
// frame_start(n) hundredths of a second, so delays go 2, 2, 1 in turn (60 frames a second).
// Browsers stretch a delay below 2 hundredths to 10, so a frame due to show for a single
// hundredth is not stored: the frame after it takes its place, one hundredth early. Frames
// equal to the one before are not stored either, only the delay grows; every stored frame
// holds just the rectangle that changed, with the unchanged pixels in it transparent.
class GifWriter {
public:
    static constexpr int MIN_DELAY = 2;
    static int64_t frame_start(int64_t frame) { return (5 * frame + 2) / 3; }

    GifWriter() = default;
    ~GifWriter();

    // Creates the file (under a temporary name until close) for frames of width x height
    // one-bit pixels, drawn `scale` times larger.
    bool open(const std::string& path, int width, int height, int scale, std::string& error);
    // Adds the next frame: a one-bit framebuffer of the size given to open.
    void add_frame(const uint8_t* framebuffer);
    // Stores the last frame and puts the file in place.
    bool close(std::string& error);

    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

private:
    bool put_image(int64_t delay);
    bool put_changes(int delay);
    // Adds to the delay of the image stored last, in the file already written.
    bool extend_last_delay(int delay);
    void fail(int gif_error);

    OutputFile out;
    std::string path;
    GifFileType* gif = nullptr;
    int width = 0;
    int height = 0;
    int scale = 1;
    std::vector<uint8_t> shown;    // what the GIF shows after the images stored so far
    std::vector<uint8_t> pending;  // the frame waiting to be stored
    bool anything_shown = false;
    int64_t frames = 0;
    int64_t pending_start = 0;
    long last_delay_offset = -1;
    int last_delay = 0;
    std::vector<uint8_t> row;
    std::string failure;
};

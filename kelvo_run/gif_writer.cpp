/*
 * Encodes a run of one-bit frames as differences between successive images. A frame's delay is
 * known only when a different one follows, so add_frame holds one frame in pending and stores it
 * once its successor arrives; close stores the last. put_image splits delays that are too long,
 * and put_changes compares pending with shown, writes the difference and then makes pending the
 * new shown. open has to succeed before frames are added. The first encoding error stays in
 * failure, stops further images and makes close discard the output.
 */
#include "kelvo_run/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "kelvo_run/picture.h"

namespace {

constexpr int MAX_DELAY = 65535;
constexpr GifPixelType BLACK = 0;
constexpr GifPixelType WHITE = 1;
constexpr GifPixelType TRANSPARENT = 2;

// The library takes a count lower than the one asked for as a write error, so a full disk shows up
// in its return codes.
int write_to_file(GifFileType* gif, const GifByteType* bytes, int count) {
    FILE* file = static_cast<FILE*>(gif->UserData);
    return int(fwrite(bytes, 1, size_t(count), file));
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel that differs between two one-bit framebuffers.
Rect changed_rect(const uint8_t* a, const uint8_t* b, int width, int height) {
    // Rows are taken as packed without padding, so the width has to be a multiple of 8.
    const int row_bytes = width / 8;
    int top = 0;
    while (top < height && memcmp(a + top * row_bytes, b + top * row_bytes, row_bytes) == 0)
        ++top;
    // Equal frames give a rectangle of width 0, which put_changes tests for. Past this point row
    // top differs, which also stops the upward search for bottom.
    if (top == height) return {};
    int bottom = height - 1;
    while (memcmp(a + bottom * row_bytes, b + bottom * row_bytes, row_bytes) == 0) --bottom;
    int left = width, right = -1;
    // Differences of the rows are merged per byte column, the highest bit being the leftmost
    // pixel. If byte 2 merges to 0x18, bits 3 and 4 are set, so left is 19, right is 20 and the
    // width is 2.
    for (int byte = 0; byte < row_bytes; ++byte) {
        uint8_t differs = 0;
        for (int y = top; y <= bottom; ++y)
            differs |= a[y * row_bytes + byte] ^ b[y * row_bytes + byte];
        if (!differs) continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(differs & (0x80 >> bit))) continue;
            left = std::min(left, byte * 8 + bit);
            right = std::max(right, byte * 8 + bit);
        }
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

GifWriter::~GifWriter() {
    if (gif) EGifCloseFile(gif, nullptr);
}

bool GifWriter::open(const std::string& target, int frame_width, int frame_height,
                     int frame_scale, std::string& error) {
    if (!out.open(target, error)) return false;
    path = target;
    width = frame_width;
    height = frame_height;
    scale = frame_scale;
    shown.assign(size_t(width) * height / 8, 0);
    pending = shown;
    row.resize(size_t(width) * scale);
    int gif_error = 0;
    gif = EGifOpen(out.file(), write_to_file, &gif_error);
    if (!gif) {
        error = "cannot write " + path + ": " + GifErrorString(gif_error);
        return false;
    }
    // Delays, transparency and looping are extensions, which need the newer GIF version. It has to
    // be set before the screen description writes the header.
    EGifSetGifVersion(gif, true);
    // Index 2 is only ever used as the transparent colour.
    const GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    bool ok = map && EGifPutScreenDesc(gif, width * scale, height * scale, 2, 0, map) == GIF_OK;
    // The encoder keeps its own copy of the map, so this one is released whether or not the call
    // succeeded.
    GifFreeMapObject(map);
    // The application extension that makes viewers loop forever.
    const GifByteType loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    if (ok) return true;
    error = "cannot write " + path + ": " + GifErrorString(gif->Error);
    return false;
}

void GifWriter::add_frame(const uint8_t* framebuffer) {
    const int64_t start = frame_start(frames++);
    const size_t bytes = pending.size();
    if (frames == 1) {
        memcpy(pending.data(), framebuffer, bytes);
        return;
    }
    if (memcmp(pending.data(), framebuffer, bytes) == 0) return;
    // Frames 2 and 3 start at 4 and 5. If frame 2 has been pending since 4, it would show for 1
    // only, so it is overwritten by frame 3 while pending_start stays 4.
    if (start - pending_start >= MIN_DELAY) {
        put_image(start - pending_start);
        pending_start = start;
    }
    memcpy(pending.data(), framebuffer, bytes);
}

bool GifWriter::close(std::string& error) {
    if (!gif) {
        error = "cannot write " + path + ": not open";
        return false;
    }
    // The end of the last frame is where the next would start. The minimum matters when that frame
    // took over or began just one hundredth before the end.
    if (frames > 0) put_image(std::max<int64_t>(MIN_DELAY, frame_start(frames) - pending_start));
    int gif_error = 0;
    const bool closed = EGifCloseFile(gif, &gif_error) == GIF_OK;
    // Cleared so that the destructor does not close the encoder a second time.
    gif = nullptr;
    if (!closed && failure.empty()) failure = GifErrorString(gif_error);
    if (!failure.empty()) {
        error = "cannot write " + path + ": " + failure;
        out.discard();
        return false;
    }
    return out.commit(error);
}

bool GifWriter::extend_last_delay(int delay) {
    FILE* file = out.file();
    const int total = last_delay + delay;
    // The delay is stored low byte first: a total of 300 becomes 44, 1.
    const uint8_t bytes[2] = {uint8_t(total & 0xFF), uint8_t(total >> 8)};
    if (last_delay_offset < 0 || fseek(file, last_delay_offset, SEEK_SET) != 0) return false;
    const bool written = fwrite(bytes, 1, 2, file) == 2;
    // The position has to return to the end even after a failed write, as the encoder appends to
    // this same stream.
    if (fseek(file, 0, SEEK_END) != 0 || !written) {
        failure = "cannot update a delay";
        return false;
    }
    last_delay = total;
    return true;
}

void GifWriter::fail(int gif_error) {
    if (failure.empty()) failure = GifErrorString(gif_error);
}

bool GifWriter::put_image(int64_t delay) {
    // A delay longer than a GIF can hold continues in empty images.
    for (; delay > MAX_DELAY; delay -= MAX_DELAY)
        if (!put_changes(MAX_DELAY)) return false;
    return put_changes(int(delay));
}

bool GifWriter::put_changes(int delay) {
    if (!failure.empty()) return false;
    Rect rect = anything_shown ? changed_rect(shown.data(), pending.data(), width, height)
                               : Rect{0, 0, width, height};
    if (rect.width == 0) {
        // The screen came back to what is shown (a frame that showed for one hundredth was
        // dropped): the image before simply stays longer.
        if (last_delay + delay <= MAX_DELAY && extend_last_delay(delay)) return true;
        // A GIF image holds at least one pixel; a transparent one changes nothing.
        rect = {0, 0, 1, 1};
    }

    GraphicsControlBlock control{};
    // Later images leave unchanged pixels transparent, so what is already on the screen has to
    // stay there.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    // The first image covers the whole screen and sets each pixel, so it has no transparent
    // colour.
    control.TransparentColor = anything_shown ? TRANSPARENT : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // The delay follows the introducer, the label, the block size and the packed byte.
    last_delay_offset = ftell(out.file()) + 4;
    last_delay = delay;
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK ||
        EGifPutImageDesc(gif, rect.x * scale, rect.y * scale, rect.width * scale,
                         rect.height * scale, false, nullptr) != GIF_OK) {
        fail(gif->Error);
        return false;
    }
    const int line_length = rect.width * scale;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        GifPixelType* pixel = row.data();
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const bool lit = framebuffer_bit(pending.data(), width, x, y);
            const GifPixelType value =
                anything_shown && lit == framebuffer_bit(shown.data(), width, x, y)
                    ? TRANSPARENT
                    : (lit ? WHITE : BLACK);
            memset(pixel, value, size_t(scale));
            pixel += scale;
        }
        for (int copy = 0; copy < scale; ++copy) {
            if (EGifPutLine(gif, row.data(), line_length) != GIF_OK) {
                fail(gif->Error);
                return false;
            }
        }
    }
    // Updated only after all lines went out, since the next difference is taken against it.
    shown = pending;
    anything_shown = true;
    return true;
}

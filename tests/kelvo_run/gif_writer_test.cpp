// The GIF of a run, decoded again with giflib: the same frames on the emulator's clock, each
// stored frame only the rectangle that changed, looping.
#include "kelvo_run/gif_writer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "kelvo_run/picture.h"
#include "kelvo_run/run_test_support.h"

namespace {

// Images of a GIF build on one another, so each entry keeps the whole screen as it stands after
// that image, one byte per pixel. Two entries can then be compared directly, whatever rectangles
// they were stored as.
struct DecodedImage {
    std::vector<uint8_t> canvas;  // lit per pixel after this image
    int delay = 0;
    bool tight = true;  // every edge row and column of its rectangle holds a drawn pixel
};

struct DecodedGif {
    int width = 0;
    int height = 0;
    bool loops = false;
    std::vector<DecodedImage> images;
};

// Looks for an application block directly followed by its data block. The three data bytes are a
// sub-block id of 1 and a 16-bit repeat count, low byte first, where 0 means repeat forever; a
// finite count gives false. The bound i + 1 keeps the second block in range, and an image without
// extensions also gives false.
bool is_loop_extension(const SavedImage& image) {
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& name = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
            data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}

// Plays the images in order onto one canvas as a viewer would and copies the canvas after each. A
// file that does not open fails the check and returns with no images, so callers must test for
// that before they index the list.
DecodedGif decode(const std::string& path) {
    DecodedGif decoded;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (!gif) return decoded;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    std::vector<uint8_t> canvas(size_t(gif->SWidth) * gif->SHeight, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // giflib hangs the extensions found ahead of an image on that image, so a loop block at
        // the start of the file belongs to image 0.
        if (i == 0) decoded.loops = is_loop_extension(image);
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        // Drawing on top of the last canvas is right only if each image stays in place. An image
        // without a graphics control block has an unspecified disposal mode and fails here too.
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        const GifImageDesc& desc = image.ImageDesc;
        // An image's own colour table takes precedence over the one shared by the file.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        std::vector<bool> row_drawn(size_t(desc.Height)), column_drawn(size_t(desc.Width));
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                // The raster is packed to the rectangle's width, while the canvas is indexed by
                // the screen's width with the rectangle's offset added.
                const int index = image.RasterBits[y * desc.Width + x];
                // A transparent pixel leaves the canvas as it was and does not count as drawn, so
                // a border row or column made only of such pixels makes the image not tight.
                if (index == control.TransparentColor) continue;
                row_drawn[size_t(y)] = column_drawn[size_t(x)] = true;
                canvas[size_t(desc.Top + y) * gif->SWidth + desc.Left + x] =
                    map->Colors[index].Red >= 128;
            }
        DecodedImage decoded_image;
        decoded_image.canvas = canvas;
        decoded_image.delay = control.DelayTime;
        decoded_image.tight = row_drawn.front() && row_drawn.back() && column_drawn.front() &&
                              column_drawn.back();
        decoded.images.push_back(decoded_image);
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// Frames that stay, change a little, blink back to the frame before, or change wholly.
std::vector<Framebuffer> random_run(unsigned seed, int count) {
    // The standard fixes the output of mt19937, so a seed names the same run wherever the test
    // fails.
    std::mt19937 random(seed);
    std::vector<Framebuffer> frames;
    Framebuffer frame(Device::FRAMEBUFFER_BYTES, 0);
    for (int n = 0; n < count; ++n) {
        // Of ten values, 0 to 3 repeat the frame, 4 and 5 go back two, 6 to 8 flip a small
        // rectangle and 9 redraws everything. Early frames lack the history for some of these:
        // frame 0 turns 0 to 5 into a rectangle as well, and frame 1 does so with 4 and 5.
        const unsigned choice = random() % 10;
        if (choice < 4 && n > 0) {
            // unchanged
        } else if (choice < 6 && n >= 2) {
            frame = frames[size_t(n) - 2];
        } else if (choice < 9) {
            // The largest start is 389 and the largest width 10, so x ends at 398 at most;
            // likewise y ends at 298. The rectangle stays inside 400 by 300.
            const int x0 = int(random() % 390), y0 = int(random() % 290);
            const int w = 1 + int(random() % 10), h = 1 + int(random() % 10);
            // Eight pixels share a byte, the leftmost in the highest bit. A row of 400 is a whole
            // 50 bytes, so x % 8 alone picks the bit. The exclusive or makes every pixel of the
            // rectangle change.
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x)
                    frame[size_t(y * 400 + x) / 8] ^= uint8_t(0x80 >> (x % 8));
        } else {
            for (uint8_t& byte : frame) byte = uint8_t(random());
        }
        frames.push_back(frame);
    }
    return frames;
}

// The last frame that has started by the given moment, held at count - 1 so that moments past the
// end show the final frame. With frames starting at 0, 2, 4 and 5, moment 4 gives frame 2 and
// moment 5 gives frame 3.
int64_t frame_at(int64_t hundredth, int64_t count) {
    int64_t frame = 0;
    while (frame + 1 < count && GifWriter::frame_start(frame + 1) <= hundredth) ++frame;
    return frame;
}

TEST(GifWriter, ClockGivesDelaysOfTwoTwoOneHundredths) {
    std::vector<int64_t> delays;
    // Three frames take five hundredths, which is 60 frames a second. Since a GIF delay is a whole
    // number of hundredths, the steps have to be uneven.
    for (int n = 0; n < 6; ++n)
        delays.push_back(GifWriter::frame_start(n + 1) - GifWriter::frame_start(n));
    EXPECT_EQ(delays, (std::vector<int64_t>{2, 2, 1, 2, 2, 1}));
}

TEST(GifWriter, DecodesBackToTheRunsFramesOnItsClock) {
    for (int scale : {1, 2}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", seed " + std::to_string(seed));
            const int count = 50;
            const std::vector<Framebuffer> frames = random_run(seed, count);
            TempDir dir;
            const std::string path = dir.file("run.gif");
            GifWriter writer;
            std::string error;
            ASSERT_TRUE(writer.open(path, 400, 300, scale, error)) << error;
            for (const Framebuffer& frame : frames) writer.add_frame(frame.data());
            // The file is complete only once close succeeds, so decoding has to wait for it.
            ASSERT_TRUE(writer.close(error)) << error;

            const DecodedGif gif = decode(path);
            EXPECT_EQ(gif.width, 400 * scale);
            EXPECT_EQ(gif.height, 300 * scale);
            EXPECT_TRUE(gif.loops);
            ASSERT_FALSE(gif.images.empty());

            // What the GIF shows in each hundredth of a second.
            std::vector<const DecodedImage*> shown;
            for (size_t i = 0; i < gif.images.size(); ++i) {
                const DecodedImage& image = gif.images[i];
                EXPECT_GE(image.delay, GifWriter::MIN_DELAY) << "browsers stretch shorter delays";
                // The first image has no predecessor to differ from, so both checks start at the
                // second.
                if (i > 0) {
                    EXPECT_NE(image.canvas, gif.images[i - 1].canvas)
                        << "a stored frame changes something";
                    EXPECT_TRUE(image.tight) << "image " << i << " is wider than its change";
                }
                // One entry per hundredth makes the index a moment in time: delays of 2 and 3 fill
                // entries 0 to 1 and 2 to 4. The pointers stay valid because the decoded images
                // are not changed afterwards.
                shown.insert(shown.end(), size_t(image.delay), &image);
            }
            const int64_t length = GifWriter::frame_start(count);
            // This must stop the test rather than just note a failure, because the loop below
            // indexes every hundredth up to length.
            ASSERT_GE(int64_t(shown.size()), length);
            EXPECT_LE(int64_t(shown.size()), length + 1);
            // At every moment the GIF shows the run's frame of that moment, or of the next
            // hundredth when that frame would have shown for only one.
            for (int64_t h = 0; h < length; ++h) {
                const auto picture_at = [&](int64_t moment) {
                    const Framebuffer& frame = frames[size_t(frame_at(moment, count))];
                    return capture_framebuffer(frame.data(), 400, 300, scale);
                };
                // Frame 2 lasts for hundredth 4 alone, so at 4 the picture due at 5 is accepted
                // too. On the last pass h + 1 equals length, where frame_at still gives the final
                // frame.
                const Picture now = picture_at(h), next = picture_at(h + 1);
                const std::vector<uint8_t>& canvas = shown[size_t(h)]->canvas;
                EXPECT_TRUE(canvas == now.lit || canvas == next.lit) << "at " << h << " hundredths";
            }
        }
    }
}

TEST(GifWriter, AnUnchangedRunIsOneImage) {
    TempDir dir;
    const std::string path = dir.file("still.gif");
    GifWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 400, 300, 1, error));
    const Framebuffer frame(Device::FRAMEBUFFER_BYTES, 0x0F);
    for (int n = 0; n < 600; ++n) writer.add_frame(frame.data());
    ASSERT_TRUE(writer.close(error));
    const DecodedGif gif = decode(path);
    ASSERT_EQ(gif.images.size(), 1u);
    // 600 frames are 200 groups of three at 5 hundredths each, so the single image has to carry
    // the whole 1000.
    EXPECT_EQ(gif.images[0].delay, 1000);
}

TEST(GifWriter, NothingIsLeftWhenItCannotBeWritten) {
    TempDir dir;
    GifWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(dir.path(), 400, 300, 1, error));
    EXPECT_EQ(error, "cannot write " + dir.path() + ": Is a directory");
    EXPECT_FALSE(writer.open(dir.file("none/a.gif"), 400, 300, 1, error));
    EXPECT_EQ(error, "cannot write " + dir.file("none/a.gif") + ": No such file or directory");
    {
        // This writer goes out of scope without close, and its destructor has to clear away what
        // open and add_frame made before the folder is examined. The empty folder also shows that
        // the two failed opens left nothing.
        GifWriter abandoned;
        ASSERT_TRUE(abandoned.open(dir.file("a.gif"), 400, 300, 1, error));
        const Framebuffer frame(Device::FRAMEBUFFER_BYTES, 0);
        abandoned.add_frame(frame.data());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "an unfinished GIF is not kept";
}

}  // namespace

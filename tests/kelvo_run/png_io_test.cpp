// PNG pictures: captures written and read back bit for bit, pictures of every colour type read
// as lit and dark pixels, and the diff picture's colours.
#include "kelvo_run/png_io.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <random>
#include <set>

#include "kelvo_run/run_test_support.h"

namespace {

// The same seed gives the same bits on every run, so a failure can be repeated. Random bits make a
// shifted, mirrored or inverted picture very unlikely to pass.
Framebuffer random_framebuffer(unsigned seed) {
    std::mt19937 random(seed);
    Framebuffer framebuffer(Device::FRAMEBUFFER_BYTES);
    for (uint8_t& byte : framebuffer) byte = uint8_t(random());
    return framebuffer;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PngIo, CapturesReadBackBitForBitAsOneBitGreyscale) {
    TempDir dir;
    for (int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        const Framebuffer framebuffer = random_framebuffer(unsigned(scale));
        const Picture picture =
            capture_framebuffer(framebuffer.data(), Device::WIDTH, Device::HEIGHT, scale);
        ASSERT_EQ(picture.width, 400 * scale);
        // Probes the last column and first row of the block that pixel (3, 2) grows into. At scale
        // 3 the block covers x 9 to 11 and y 6 to 8, and the probe is (11, 6); at scale 1 it is
        // the pixel itself. The count is 1 for a lit pixel and 0 for a dark one.
        EXPECT_EQ(picture.at(3 * scale + scale - 1, 2 * scale),
                  lit_of(framebuffer).count({3, 2}));
        // Both scales use the same name, so the second round also checks that an existing file is
        // replaced.
        const std::string path = dir.file("capture.png");
        std::string error;
        ASSERT_TRUE(write_png(path, picture, error)) << error;

        const std::string bytes = file_bytes(path);
        ASSERT_GT(bytes.size(), 26u);
        // A PNG starts with 8 signature bytes, then the header chunk's length, type, width and
        // height at 4 bytes each. That makes 24, so the bit depth is byte 24 and the colour type
        // byte 25.
        EXPECT_EQ(bytes[24], 1) << "bit depth";
        EXPECT_EQ(bytes[25], PNG_COLOR_TYPE_GRAY);

        Picture read;
        ASSERT_TRUE(read_png(path, read, error)) << error;
        EXPECT_TRUE(read == picture);
    }
}

// One pixel format with the bytes of a pixel that must read as lit and of one that must read as
// dark.
struct ColourCase {
    const char* name;
    png_uint_32 format;
    std::vector<uint8_t> lit_sample;   // one pixel's bytes (16-bit formats: native order words)
    std::vector<uint8_t> dark_sample;
};

// The 16-bit formats take words in the machine's own byte order, and copying the value's memory
// gives that order on any machine.
std::vector<uint8_t> word(uint16_t value) {
    std::vector<uint8_t> bytes(2);
    memcpy(bytes.data(), &value, 2);
    return bytes;
}

TEST(PngIo, AnyColourTypeIsReadLitWhenItsGreyIsAtLeastHalf) {
    // Grey 128 and 127 pin the threshold from both sides. Pure green is lit and pure blue dark
    // because green weighs far more in the grey value, so a plain average of the channels would
    // not pass. The 16-bit row uses only the two extremes, which a gamma conversion leaves where
    // they are.
    const ColourCase cases[] = {
        {"grey, threshold", PNG_FORMAT_GRAY, {128}, {127}},
        {"grey and alpha", PNG_FORMAT_GA, {255, 255}, {255, 0}},  // transparent white is dark
        {"RGB", PNG_FORMAT_RGB, {0, 255, 0}, {0, 0, 255}},
        {"RGBA", PNG_FORMAT_RGBA, {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"16-bit grey", PNG_FORMAT_LINEAR_Y, word(65535), word(0)},
    };
    TempDir dir;
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two pixels: lit, then dark.
        std::vector<uint8_t> pixels = c.lit_sample;
        pixels.insert(pixels.end(), c.dark_sample.begin(), c.dark_sample.end());
        png_image image;
        // libpng's simplified interface expects a cleared structure with its version set before
        // the first call.
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 2;
        image.height = 1;
        image.format = c.format;
        const std::string path = dir.file("colour.png");
        // The first 0 keeps 16-bit samples from being reduced to 8 bits; the second is the row
        // stride, where 0 means rows packed without gaps.
        ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
        png_image_free(&image);
        Picture read;
        std::string error;
        ASSERT_TRUE(read_png(path, read, error)) << error;
        EXPECT_EQ(read.lit, (std::vector<uint8_t>{1, 0}));
    }
}

TEST(PngIo, PalettePicturesAreRead) {
    TempDir dir;
    const uint8_t indices[3] = {0, 1, 2};
    // Three entries of red, green and blue: white, black and a light grey. Index 2 reads as lit
    // because its grey of 200 is above the threshold, which shows that the colour decides and not
    // the index.
    const uint8_t palette[9] = {255, 255, 255, 0, 0, 0, 200, 200, 200};
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 1;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 3;
    const std::string path = dir.file("palette.png");
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, indices, 0, palette));
    Picture read;
    std::string error;
    ASSERT_TRUE(read_png(path, read, error)) << error;
    EXPECT_EQ(read.lit, (std::vector<uint8_t>{1, 0, 1}));
}

TEST(PngIo, UnreadablePicturesSayWhy) {
    TempDir dir;
    dir.write("text.png", "this is not a picture at all");
    // Only four of the eight signature bytes, so a file that ends early is reported as not being a
    // PNG rather than as a read error.
    dir.write("short.png", "\x89PNG");
    struct Case {
        std::string path;
        std::string error;
    };
    // A PNG signature followed by garbage is refused by the PNG library itself.
    dir.write("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage garbage garbage");
    const Case cases[] = {
        {dir.file("missing.png"), "No such file or directory"},
        {dir.path(), "Is a directory"},
        {dir.file("text.png"), "not a PNG file"},
        {dir.file("short.png"), "not a PNG file"},
    };
    for (const Case& c : cases) {
        Picture picture;
        std::string error;
        EXPECT_FALSE(read_png(c.path, picture, error));
        EXPECT_EQ(error, "cannot read " + c.path + ": " + c.error);
    }
    Picture picture;
    std::string error;
    EXPECT_FALSE(read_png(dir.file("broken.png"), picture, error));
    // Only the start of the message is compared, since the rest is the PNG library's own wording.
    // rfind with position 0 can match nowhere but at the beginning.
    EXPECT_EQ(error.rfind("cannot read " + dir.file("broken.png") + ": ", 0), 0u) << error;
}

TEST(PngIo, OutputsAppearWholeOrNotAtAll) {
    TempDir dir;
    const Picture picture(4, 2);
    std::string error;
    EXPECT_FALSE(write_png(dir.path(), picture, error));
    EXPECT_EQ(error, "cannot write " + dir.path() + ": Is a directory");
    EXPECT_FALSE(write_png(dir.file("no/such/folder/a.png"), picture, error));
    EXPECT_EQ(error, "cannot write " + dir.file("no/such/folder/a.png") +
                         ": No such file or directory");
    ASSERT_TRUE(write_png(dir.file("a.png"), picture, error));
    // A name of 255 bytes, the most a folder takes, leaves no room to lengthen it.
    const std::string longest = std::string(251, 'x') + ".png";
    EXPECT_TRUE(write_png(dir.file(longest), picture, error)) << error;
    // A set makes the comparison independent of the order in which the folder is listed. The
    // failed writes above are covered as well, since anything they left in the folder would show
    // up here.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"a.png", longest})) << "no temporary is left behind";
}

TEST(PngIo, DiffMarksOnlyTheDifferingPixelsInColour) {
    // The pictures differ at two pixels. The third is lit in the frame and dark in the expected
    // one, and gets the lit colour; the fourth is the reverse and gets the dark colour. The colour
    // therefore tells what the frame showed, while matching pixels stay white or black.
    Picture frame(3, 2), expected(3, 2);
    frame.lit = {1, 0, 1, 0, 1, 0};
    expected.lit = {1, 0, 0, 1, 1, 0};
    TempDir dir;
    const std::string path = dir.file("d.diff.png");
    std::string error;
    ASSERT_TRUE(write_diff_png(path, frame, expected, error)) << error;
    // Three bytes per pixel, row by row, so the six pixels give 18 values.
    const std::vector<uint8_t> rgb = read_rgb(path);
    const std::vector<uint8_t> wanted = {
        255, 255, 255,  0, 0, 0,  DIFF_LIT_RGB[0], DIFF_LIT_RGB[1], DIFF_LIT_RGB[2],
        DIFF_DARK_RGB[0], DIFF_DARK_RGB[1], DIFF_DARK_RGB[2],  255, 255, 255,  0, 0, 0,
    };
    EXPECT_EQ(rgb, wanted);
}

}  // namespace

/*
 * Turns pictures into PNG files and back with libpng. Both writers pass write_rows() a callback
 * that fills one row at a time; write_rows() owns the row buffer and the output file, lets
 * encode() make the libpng calls and commits only when they succeeded. libpng reports write errors
 * by a long jump back into encode(), so objects with destructors are kept outside it. Reading uses
 * libpng's simplified interface, which returns failures instead.
 */
#include "kelvo_run/png_io.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "kelvo_run/output_file.h"

namespace {

struct PngFailure {
    char message[200];
};

// libpng requires that its error handler not return. The text is copied into the caller's
// PngFailure, cut to fit its 200 bytes, before the jump to the setjmp in encode().
void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

using RowFiller = std::function<void(int y, png_bytep row)>;

// Everything between setjmp and the end stays trivially destructible, as longjmp requires.
bool encode(FILE* file, int width, int height, int bit_depth, int color_type,
            png_bytep row, const RowFiller& fill_row, PngFailure& failure) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and 1 when on_png_error jumps back, so this branch also cleans up
    // after a failure in the libpng calls below.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bit_depth, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        fill_row(y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_rows(const std::string& path, int width, int height, int bit_depth, int color_type,
                size_t row_bytes, const RowFiller& fill_row, std::string& error) {
    // A return before commit() lets the destructor delete the unfinished temporary, leaving an
    // existing target as it was.
    OutputFile out;
    if (!out.open(path, error)) return false;
    std::vector<png_byte> row(row_bytes);
    PngFailure failure{};
    if (!encode(out.file(), width, height, bit_depth, color_type, row.data(), fill_row,
                failure)) {
        error = "cannot write " + path + ": " + failure.message;
        return false;
    }
    return out.commit(error);
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
    const int width = picture.width;
    return write_rows(path, width, picture.height, 1, PNG_COLOR_TYPE_GRAY, size_t(width + 7) / 8,
                      [&](int y, png_bytep row) {
                          // The loop below only sets bits, so the previous row must be wiped
                          // first. For a width of 10 a row takes (10 + 7) / 8 = 2 bytes, and a lit
                          // pixel at x = 9 sets 0x40 in the second.
                          memset(row, 0, size_t(width + 7) / 8);
                          const uint8_t* lit = &picture.lit[size_t(y) * width];
                          for (int x = 0; x < width; ++x)
                              if (lit[x]) row[x >> 3] |= png_byte(0x80 >> (x & 7));
                      },
                      error);
}

bool write_diff_png(const std::string& path, const Picture& frame, const Picture& expected,
                    std::string& error) {
    const int width = frame.width;
    return write_rows(path, width, frame.height, 8, PNG_COLOR_TYPE_RGB, size_t(width) * 3,
                      [&](int y, png_bytep row) {
                          for (int x = 0; x < width; ++x) {
                              const uint8_t here = frame.at(x, y);
                              png_bytep rgb = row + 3 * x;
                              if (here != expected.at(x, y))
                                  memcpy(rgb, here ? DIFF_LIT_RGB : DIFF_DARK_RGB, 3);
                              else
                                  memset(rgb, here ? 255 : 0, 3);
                          }
                      },
                      error);
}

bool read_png(const std::string& path, Picture& picture, std::string& error, uint64_t max_pixels) {
    const std::string cannot = "cannot read " + path + ": ";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = cannot + strerror(EISDIR);
        return false;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        error = cannot + strerror(errno);
        return false;
    }
    png_byte signature[8] = {};
    const size_t got = fread(signature, 1, sizeof signature, file);
    if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        fclose(file);
        error = cannot + "not a PNG file";
        return false;
    }
    // The check consumed the signature, and the decoder expects the file from its start.
    rewind(file);
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<png_byte> grey;
    bool ok = png_image_begin_read_from_stdio(&image, file) != 0;
    // Widened to 64 bits before multiplying: 65536 x 65536 would be 0 in 32 bits and slip under
    // the limit.
    const bool too_large = ok && uint64_t(image.width) * image.height > max_pixels;
    if (ok && !too_large) {
        image.format = PNG_FORMAT_GRAY;
        // Transparent pixels are composited onto what the buffer holds: black.
        grey.assign(PNG_IMAGE_SIZE(image), 0);
        ok = png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) != 0;
    }
    if (!ok) error = cannot + image.message;
    // Needed for a too large picture as well: its header was read, but no finish_read has released
    // the decoder's state.
    png_image_free(&image);
    fclose(file);
    if (!ok) return false;
    if (too_large) {
        // Only the size is filled in and lit stays empty, so at() must not be used on this result.
        picture = Picture();
        picture.width = int(std::min<png_uint_32>(image.width, INT32_MAX));
        picture.height = int(std::min<png_uint_32>(image.height, INT32_MAX));
        return true;
    }
    picture = Picture(int(image.width), int(image.height));
    // A row stride of 0 packs the grey bytes without gaps, so index i is the same pixel in both.
    // 127 is dark, 128 is lit.
    for (size_t i = 0; i < grey.size(); ++i) picture.lit[i] = grey[i] >= 128;
    return true;
}

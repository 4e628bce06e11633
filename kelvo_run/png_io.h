#pragma once
#include <cstdint>
#include <string>

#include "kelvo_run/picture.h"

// Writes the picture as a one-bit greyscale PNG, whole or not at all. On failure `error` holds
// "cannot write PATH: reason".
bool write_png(const std::string& path, const Picture& picture, std::string& error);

// Reads a PNG of any colour type; a pixel is lit when its grey level is at least half
// (transparent parts count as black). On failure `error` holds "cannot read PATH: reason". A
// picture of more than `max_pixels` is not decoded: only its size is filled in.
bool read_png(const std::string& path, Picture& picture, std::string& error,
              uint64_t max_pixels = UINT64_MAX);

// Writes `frame` in colour with the pixels that differ from `expected` marked: red where the
// frame is lit and the expected picture is not, blue where it is the other way round. The two
// pictures have the same size.
bool write_diff_png(const std::string& path, const Picture& frame, const Picture& expected,
                    std::string& error);

// The marking colours of write_diff_png, as RGB.
constexpr uint8_t DIFF_LIT_RGB[3] = {255, 0, 0};
constexpr uint8_t DIFF_DARK_RGB[3] = {0, 128, 255};

#pragma once
// Helpers for runner tests: a whole run through the Run object with every frame kept, what it
// printed on each stream, and framebuffers shown as pixel sets.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include <sstream>
#include <string>
#include <vector>

#include "kelvo_run/run.h"
#include "lua/lua_test_support.h"

using Framebuffer = std::vector<uint8_t>;

inline Framebuffer copy_of(const uint8_t* framebuffer) {
    return Framebuffer(framebuffer, framebuffer + Device::FRAMEBUFFER_BYTES);
}

inline PixelSet lit_of(const Framebuffer& framebuffer) {
    PixelSet lit;
    for (int y = 0; y < Device::HEIGHT; ++y)
        for (int x = 0; x < Device::WIDTH; ++x) {
            const int n = y * Device::WIDTH + x;
            if ((framebuffer[n / 8] >> (7 - n % 8)) & 1) lit.insert({x, y});
        }
    return lit;
}

// A PNG as 8-bit RGB triples, row by row; empty when it cannot be read.
inline std::vector<uint8_t> read_rgb(const std::string& path) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

struct RunOutcome {
    int status = -1;
    std::string out;  // what the runner printed as results (--stats)
    std::string err;  // its diagnostics and summary
    std::string log;  // what the games printed
    std::vector<Framebuffer> frames;

    std::vector<std::string> err_lines() const { return split_lines(err); }
    std::string summary() const {
        const std::vector<std::string> lines = err_lines();
        return lines.empty() ? "" : lines.back();
    }
};

// One run as kelvo_run would make it, with every frame kept.
inline RunOutcome run_game(const RunOptions& options) {
    RunOutcome outcome;
    std::ostringstream out, err;
    testing::internal::CaptureStdout();
    {
        Run run(options, out, err);
        run.after_frame = [&](int64_t, const uint8_t* framebuffer) {
            outcome.frames.push_back(copy_of(framebuffer));
        };
        outcome.status = run.begin();
        if (outcome.status == 0) {
            while (run.run_frame()) {
            }
            outcome.status = run.finish();
        }
    }
    outcome.log = testing::internal::GetCapturedStdout();
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// A run with an input file of the given text, written into `dir` as input.txt.
inline RunOutcome run_game(RunOptions options, const TempDir& dir, const std::string& input) {
    options.input_path = dir.write("input.txt", input);
    return run_game(options);
}

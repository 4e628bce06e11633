#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What one run of kelvo_run is asked to do, as read from its command line.
struct RunOptions {
    static constexpr int64_t MAX_FRAMES = 100'000'000;
    static constexpr int MAX_SCALE = 8;

    // A script path ending in ".lua", a built-in game's menu name, or empty for the whole menu.
    std::string game;
    // Frames to run; unset means one past the input file's last line, and at least 1.
    std::optional<int64_t> frames;
    std::string input_path;  // "-" reads standard input
    std::string png_path;
    std::string gif_path;
    int scale = 1;
    uint32_t seed = 1;
    bool list = false;
    bool quiet = false;
    bool stats = false;
    // Window mode: the run shows in a window and the hand plays after the input file; it lasts
    // until the window closes unless --frames says otherwise.
    bool window = false;
    bool watch = false;       // reload the script GAME when it is saved
    std::string record_path;  // write what was played as an input file
    bool dap = false;         // serve a debugger client (the Debug Adapter Protocol)
};

#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/window_event.h"

// One line of a timed input file: `FRAME EVENT [ARGUMENTS]`.
struct InputLine {
    enum Kind { TOUCH, KEY0, KEY1, ESCAPE, CLOSE, SHOT, EXPECT };

    int line = 0;       // 1-based, in the file
    int64_t frame = 0;  // 1-based
    Kind kind = TOUCH;
    int x = 0;
    int y = 0;
    std::string path;   // shot and expect: resolved against the input file's folder

    // The desktop event the line stands for; shot and expect are none (OTHER).
    WindowEvent window_event() const;
    bool is_capture() const { return kind == SHOT || kind == EXPECT; }
};

struct InputScript {
    std::string file_name;         // as named in diagnostics
    std::vector<InputLine> lines;  // in file order, frames never going back
    int64_t last_frame() const { return lines.empty() ? 0 : lines.back().frame; }
};

// Parses the text of an input file. Every bad line adds one "FILE:LINE: what is wrong" to
// `errors`; the script is usable only when none was added. Relative capture paths are taken
// from `base_folder` (empty: the working folder).
void parse_input_script(const std::string& text, const std::string& file_name,
                        const std::string& base_folder, InputScript& script,
                        std::vector<std::string>& errors);

// Reads and parses the file at `path` ("-" is standard input); a file that cannot be read
// gives one "kelvo_run: cannot read FILE: reason".
void read_input_script(const std::string& path, InputScript& script,
                       std::vector<std::string>& errors);

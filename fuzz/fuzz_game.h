#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the script-running targets share: a script game run as the emulator runs it, in a
// state with small budgets so that a hostile script costs the fuzzer little time.
constexpr size_t FUZZ_MEMORY_LIMIT = size_t(4) << 20;
constexpr int FUZZ_TIME_LIMIT_MS = 50;
// Frames after the one that starts the game; each runs at most update, the frame tick and draw.
constexpr int FUZZ_MAX_FRAMES = 4;

// Silences the games' log (standard output), fixes the random seed and sets the budgets; once.
void prepare_fuzz_process();

// A folder of this process's own, removed at exit.
const std::string& fuzz_folder();
// Writes `bytes` to the file `name` in fuzz_folder() and returns its path.
std::string write_fuzz_file(const std::string& name, const uint8_t* bytes, size_t size);

// Writes `source` as a script, starts it from the launcher with Enter, then runs frames with
// the window events that `events` encodes, three bytes an event: the first byte's low three
// bits are 0 next frame, 1 a touch at (second byte * 2 - 50, third byte * 2 - 50), 2 Space,
// 3 Enter, 4 Escape, 5 exposed, 6 another key, 7 a close request (the run ends).
void run_script_game(const std::string& source, const uint8_t* events, size_t size);

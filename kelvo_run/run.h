#pragma once
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/device.h"
#include "host/frame_loop.h"
#include "kelvo_run/gif_writer.h"
#include "kelvo_run/input_script.h"
#include "kelvo_run/picture.h"
#include "kelvo_run/run_options.h"
#include "kelvo_run/timed_game.h"

// One run of a game as the options describe it: the device and its launcher, the timed input,
// and what is captured and checked after each frame. Frames go through the emulator's own
// FrameLoop with the same window events the emulator would see, so a game runs here exactly
// as it runs in the window.
//
// A front end calls begin(), then run_frame() until it returns false, then finish(). A
// windowed front end passes its window's events to run_frame() and presents the framebuffer
// between frames.
class Run {
public:
    Run(const RunOptions& options, std::ostream& out, std::ostream& err);
    ~Run();

    // Reads the input file and the expected pictures, checks that every output can be written,
    // builds the device and starts the game. 0 when the run can go ahead; otherwise 2 after
    // the reasons were written to `err`, and nothing has run.
    int begin();
    // Runs the next frame with the input file's events for it followed by `extra`; then the
    // after_frame hook, the frame's shots and expectations, and the GIF frame. False when the
    // run is over: the frame count is reached or a close request was seen.
    bool run_frame(const std::vector<WindowEvent>& extra = {});
    // Writes --png and the GIF, reports what was never reached, prints --stats (to `out`) and
    // the summary line (to `err`), and returns the exit status: 0, 1 (a script error or a
    // failed expectation) or 2 (an output could not be written).
    int finish();
    // Ends the running game and starts the run's game again as begin() did, reading its script
    // afresh (after an edit, say); without a game named, back to the menu.
    void restart_game();

    // Before begin(): begin() leaves the game unstarted until start_held_game(), so that a
    // debugger can be ready before the script's top level runs.
    void hold_game_start() { hold_start = true; }
    void start_held_game();
    // While off, shots and the pictures of failed expectations are not written, and nothing
    // is reported, though expectations are still counted (a debugger's replay of frames
    // already run).
    void set_captures_written(bool on) { captures_written = on; }

    // Called after each frame is drawn, before its shots and expectations are taken.
    std::function<void(int64_t frame, const uint8_t* framebuffer)> after_frame;

    Device& device() { return *device_owner; }
    int64_t frames_run() const { return frame; }
    int64_t frame_limit() const { return limit; }
    int64_t expectations_passed() const { return passed; }
    int64_t expectations_failed() const { return failed; }
    uint64_t script_errors() const;
    // The window events the last frame delivered: the input file's, then the extra ones.
    const std::vector<WindowEvent>& frame_events() const { return events; }
    // Whether lines of the input file are still to come.
    bool input_playing() const { return next_line < script.lines.size(); }
    // A new version of the script starts: the errors so far no longer decide the exit status;
    // the summary names them as earlier versions' errors.
    void begin_version();

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    bool load_inputs();
    bool register_games();
    void start_game();
    void take_shot(const InputLine& line);
    void check_expectation(const InputLine& line);
    std::string where(const InputLine& line) const;
    void print_stats();

    const RunOptions options;
    std::ostream& out;
    std::ostream& err;
    InputScript script;
    std::map<std::string, Picture> expected;
    std::set<std::string> expected_shots;  // shots of the run that later lines expect
    std::unique_ptr<Device> device_owner;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<GifWriter> gif;
    RunStats stats;
    std::vector<WindowEvent> events;
    std::vector<const InputLine*> captures;
    size_t next_line = 0;
    int64_t frame = 0;
    int64_t limit = 1;
    bool over = false;
    bool hold_start = false;
    bool game_held = false;
    bool captures_written = true;
    bool output_failed = false;
    int64_t passed = 0;
    int64_t failed = 0;
    uint64_t errors_before = 0;
    uint64_t earlier_errors = 0;  // of the script's versions before the running one
    int versions = 1;
    int earlier_versions_with_errors = 0;
    std::chrono::steady_clock::time_point started{};
    std::chrono::steady_clock::duration frame_time{};
};

// Whether GAME names a script file rather than a built-in game.
bool is_script_path(const std::string& game);

// While it lives, the scripts' error lines go to standard error, as diagnostics, and not into
// the games' log on standard output (which --quiet silences).
class ScriptErrorsOnStderr {
public:
    ScriptErrorsOnStderr();
    ~ScriptErrorsOnStderr();

    ScriptErrorsOnStderr(const ScriptErrorsOnStderr&) = delete;
    ScriptErrorsOnStderr& operator=(const ScriptErrorsOnStderr&) = delete;
};

// The menu rows the emulator would show from the working folder, "NAME - DESCRIPTION" a line.
int list_games(std::ostream& out);

// The headless program: --list, or one whole run. The exit status.
int run_program(const RunOptions& options, std::ostream& out, std::ostream& err);

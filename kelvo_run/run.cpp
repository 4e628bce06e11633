/*
 * Plays a game frame by frame, checks and saves what the screen shows, and turns the outcome into
 * an exit status. begin reads the inputs, fixes the seeds and builds the device, the games and the
 * loop, in that order. run_frame then feeds one frame's events and handles its captures, while
 * `frame` and `next_line` move forward together through the input lines. finish reports captures
 * not reached, writes the last outputs and prints the summary. run_program drives these three,
 * with the progress line and interrupts around them.
 */
#include "kelvo_run/run.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "host/milliseconds_setting.h"
#include "kelvo_run/interrupts.h"
#include "kelvo_run/output_file.h"
#include "kelvo_run/png_io.h"
#include "kelvo_run/stdout_silencer.h"
#include "lua/lua_game.h"

namespace fs = std::filesystem;

namespace {

// Why the script file cannot be run, or null. A FIFO or device is refused without opening it
// for a blocking read, which would wait for a writer.
const char* script_file_problem(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return strerror(errno);
    if (S_ISDIR(info.st_mode)) return strerror(EISDIR);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    // stat does not tell whether this process may read the file; opening it does. O_NONBLOCK keeps
    // that from waiting if a FIFO took the file's place since the stat.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return strerror(errno);
    close(fd);
    return nullptr;
}

constexpr int WIDTH = Device::WIDTH;
constexpr int HEIGHT = Device::HEIGHT;

// Whether the last thing on a terminal's standard error is the progress line, without its end.
bool progress_showing = false;

// The progress line's interval: 250 ms, the first line after four of them. The environment
// variable KELVO_RUN_PROGRESS_MS (whole milliseconds, 0 or more) sets it, so that a test can
// see the line on a short run however fast the machine is.
std::chrono::milliseconds progress_interval() {
    return milliseconds_setting(getenv("KELVO_RUN_PROGRESS_MS"), std::chrono::milliseconds(250), 0);
}

void clear_progress() {
    // The carriage return goes back to the start of the line and the escape sequence erases it, so
    // the next message begins on an empty line.
    if (progress_showing) fputs("\r\033[K", stderr);
    progress_showing = false;
}

void error_to_stderr(const char* line) {
    clear_progress();
    fprintf(stderr, "%s\n", line);
}

std::string counted(int64_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// FILE.png becomes FILE.diff.png.
std::string diff_path_of(const std::string& expected_path) {
    // Cuts the last four characters whatever they are: the path is taken to end in .png.
    return expected_path.substr(0, expected_path.size() - 4) + ".diff.png";
}

// Whether `picture` is the screen at some scale, and which.
int scale_of(const Picture& picture) {
    // The division rounds down, so the size is multiplied back: a picture one pixel wider than
    // twice the screen gives 2 here and is then turned down. 0 means that no scale fits.
    const int scale = picture.width / WIDTH;
    if (scale < 1 || scale > RunOptions::MAX_SCALE || picture.width != WIDTH * scale ||
        picture.height != HEIGHT * scale)
        return 0;
    return scale;
}

std::string size_of(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

bool is_script_path(const std::string& game) {
    // The ending is matched with its case, and a bare .lua is no script: register_games looks up
    // both a.LUA and .lua as built-in names.
    return game.size() > 4 && game.compare(game.size() - 4, 4, ".lua") == 0;
}

ScriptErrorsOnStderr::ScriptErrorsOnStderr() {
    LuaGame::set_error_listener(error_to_stderr, true);
}

ScriptErrorsOnStderr::~ScriptErrorsOnStderr() {
    LuaGame::set_error_listener(nullptr);
}

Run::Run(const RunOptions& options, std::ostream& out, std::ostream& err)
    : options(options), out(out), err(err) {}

Run::~Run() {
    // The game goes before the seeds it was given are forgotten.
    loop.reset();
    // Only after the loop, which was built on this device's launcher, input and renderer.
    device_owner.reset();
    clear_game_seeds();
}

uint64_t Run::script_errors() const {
    return LuaGame::errors_logged() - errors_before;
}

// Closes the count of the version that ran so far: if it had 2 errors, `earlier_errors` grows by
// 2, the versions with errors by 1, and script_errors starts again at 0. The sum must be taken
// before `errors_before` moves.
void Run::begin_version() {
    const uint64_t errors = script_errors();
    earlier_errors += errors;
    if (errors > 0) ++earlier_versions_with_errors;
    ++versions;
    errors_before = LuaGame::errors_logged();
}

std::string Run::where(const InputLine& line) const {
    return script.file_name + ":" + std::to_string(line.line);
}

// Collects the problems it finds before failing, so one attempt shows them together. After success
// each expectation's picture is either in `expected` or put there by an earlier shot, which
// check_expectation relies on.
bool Run::load_inputs() {
    std::vector<std::string> problems;
    if (!options.input_path.empty()) read_input_script(options.input_path, script, problems);
    std::string error;
    // Pictures named on bad lines are not looked at: the lines are fixed first.
    if (!problems.empty()) script.lines.clear();
    std::set<std::string> shot_paths;
    for (const InputLine& line : script.lines) {
        if (line.kind == InputLine::SHOT) {
            if (!check_writable(line.path, error)) problems.push_back(where(line) + ": " + error);
            shot_paths.insert(line.path);
        }
        // From a shot on, its file holds that frame: a later expectation is checked against it.
        if (line.kind == InputLine::EXPECT && shot_paths.count(line.path))
            expected_shots.insert(line.path);
        else if (line.kind == InputLine::EXPECT && !expected.count(line.path)) {
            // A picture is read once, however many lines name it. With a shot to a.png on frame 5,
            // an expectation of a.png on frame 3 reads the old file here, and one on frame 9 waits
            // for the shot.
            Picture picture;
            // Larger than any capture: only its size matters, for the message.
            const uint64_t most = uint64_t(WIDTH) * HEIGHT * RunOptions::MAX_SCALE *
                                  RunOptions::MAX_SCALE;
            // A picture over the limit brings only its size; scale_of turns it down before its
            // pixels are looked at.
            if (read_png(line.path, picture, error, most))
                expected.emplace(line.path, std::move(picture));
            else
                problems.push_back(where(line) + ": " + error);
        }
    }
    if (!options.png_path.empty() && !check_writable(options.png_path, error))
        problems.push_back("kelvo_run: " + error);
    if (!options.gif_path.empty()) {
        if (!check_writable(options.gif_path, error)) {
            problems.push_back("kelvo_run: " + error);
        } else if (problems.empty()) {
            // Opened only when nothing is wrong so far, as opening creates a temporary file.
            gif = std::make_unique<GifWriter>();
            if (!gif->open(options.gif_path, WIDTH, HEIGHT, options.scale, error))
                problems.push_back("kelvo_run: " + error);
        }
    }
    for (const std::string& problem : problems) err << problem << "\n";
    return problems.empty();
}

bool Run::register_games() {
    GameLauncher& launcher = device_owner->launcher;
    const GameRegistrar registrar = [&](const char* name, const char* description,
                                        GameFactory factory) {
        launcher.register_game(name, description,
                               options.stats ? timed_factory(std::move(factory), stats)
                                             : std::move(factory));
    };
    if (options.game.empty()) {
        register_all_games(registrar);
        return true;
    }
    if (is_script_path(options.game)) {
        const char* problem = script_file_problem(options.game);
        if (problem) {
            err << "kelvo_run: cannot read " << options.game << ": " << problem << "\n";
            return false;
        }
        LuaGameLoader::register_script(registrar, options.game);
    } else {
        // The built-in games are gathered first, so that just the chosen one reaches the launcher
        // and the error message can list them all.
        std::vector<GameEntry> builtins;
        register_builtin_games([&](const char* name, const char* description, GameFactory f) {
            builtins.push_back(GameEntry{name, description, std::move(f)});
        });
        auto found = std::find_if(builtins.begin(), builtins.end(), [&](const GameEntry& entry) {
            return strcasecmp(entry.name, options.game.c_str()) == 0;
        });
        if (found == builtins.end()) {
            err << "kelvo_run: no game called '" << options.game
                << "'; give a script ending in .lua or one of:";
            for (const GameEntry& entry : builtins) err << " '" << entry.name << "'";
            err << "\n";
            return false;
        }
        registrar(found->name, found->description, found->factory);
    }
    if (hold_start)
        game_held = true;
    else
        start_game();
    return true;
}

void Run::start_held_game() {
    if (!game_held) return;
    game_held = false;
    if (!options.game.empty()) start_game();
}

void Run::start_game() {
    // As if chosen in the menu: the one row is highlighted, KEY1 starts it.
    InputEvent start{};
    start.type = BUTTON_1;
    start.valid = true;
    device_owner->launcher.update(start);
}

void Run::restart_game() {
    if (!device_owner) return;
    // Back to the menu first, since start_game presses the key on its highlighted row.
    device_owner->launcher.reset();
    if (!options.game.empty()) start_game();
}

int Run::begin() {
    if (!load_inputs()) return 2;
    // Without a frame count or a window the run goes one frame past the last input line: 121
    // frames for a last line on frame 120, and 1 frame when there are no lines.
    if (options.frames)
        limit = *options.frames;
    else if (options.window)
        limit = INT64_MAX;
    else
        limit = std::max<int64_t>(1, script.last_frame() + 1);
    // The seeds and the error count come before register_games, which can start the game at once:
    // the seed must be fixed by then, and an error during the start has to count.
    fix_game_seeds(options.seed);
    errors_before = LuaGame::errors_logged();
    device_owner = std::make_unique<Device>();
    if (!register_games()) {
        // Dropped without close, so a file already at the target stays as it was.
        if (gif) gif.reset();
        return 2;
    }
    loop = std::make_unique<FrameLoop>(device_owner->launcher, device_owner->input,
                                       device_owner->renderer);
    return 0;
}

bool Run::run_frame(const std::vector<WindowEvent>& extra) {
    if (over || !loop) return false;
    const auto start = std::chrono::steady_clock::now();
    ++frame;
    events.clear();
    captures.clear();
    // Input lines never go back in frame, so one cursor serves the whole run; capture lines it
    // does not reach are left for finish.
    for (; next_line < script.lines.size() && script.lines[next_line].frame == frame; ++next_line) {
        const InputLine& line = script.lines[next_line];
        if (line.is_capture())
            captures.push_back(&line);
        else
            events.push_back(line.window_event());
    }
    events.insert(events.end(), extra.begin(), extra.end());
    stats.frame = frame;
    loop->run_frame(events);

    const uint8_t* framebuffer = device_owner->framebuffer;
    if (after_frame) after_frame(frame, framebuffer);
    // Taken in file order, so an expectation sees a shot made to the same path earlier on this
    // frame.
    for (const InputLine* line : captures) {
        if (line->kind == InputLine::SHOT)
            take_shot(*line);
        else
            check_expectation(*line);
    }
    if (gif) gif->add_frame(framebuffer);
    over = !loop->is_running() || frame >= limit;
    // Includes the captures and the GIF but not what the caller does between frames, so time spent
    // waiting there does not lower the speed in the summary.
    frame_time += std::chrono::steady_clock::now() - start;
    return !over;
}

void Run::take_shot(const InputLine& line) {
    std::string error;
    Picture picture =
        capture_framebuffer(device_owner->framebuffer, WIDTH, HEIGHT, options.scale);
    // A failed write does not stop the run; it is remembered and makes finish return 2.
    if (captures_written && !write_png(line.path, picture, error)) {
        err << where(line) << ": " << error << "\n";
        output_failed = true;
    }
    // Kept even if no file was written, as later expectations on this path compare with it. It
    // replaces a picture read from the old file.
    if (expected_shots.count(line.path))
        expected.insert_or_assign(line.path, std::move(picture));
}

void Run::check_expectation(const InputLine& line) {
    const Picture& wanted = expected.at(line.path);
    const int scale = scale_of(wanted);
    if (!scale) {
        err << where(line) << ": frame " << frame << ": " << line.path << " is "
            << size_of(wanted.width, wanted.height) << " pixels, but the frame is "
            << size_of(WIDTH, HEIGHT) << " (or 2 to " << RunOptions::MAX_SCALE
            << " times that in each direction)\n";
        ++failed;
        return;
    }
    // Captured at the picture's scale, not the run's, so both hold equally many pixels and one
    // index serves both.
    const Picture seen = capture_framebuffer(device_owner->framebuffer, WIDTH, HEIGHT, scale);
    int64_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < seen.lit.size(); ++i) {
        if (seen.lit[i] == wanted.lit[i]) continue;
        if (differing++ == 0) first = i;
    }
    if (differing == 0) {
        ++passed;
        return;
    }
    ++failed;
    // The mismatch counts even when captures are not written; only the message and the diff
    // picture are left out.
    if (!captures_written) return;
    // The position is in the enlarged picture: with rows of 100 pixels, index 205 prints as 5,2.
    err << where(line) << ": frame " << frame << " differs from " << line.path << " in "
        << differing << (differing == 1 ? " pixel" : " pixels") << " (first at "
        << first % size_t(seen.width) << "," << first / size_t(seen.width) << ")\n";
    std::string error;
    if (!write_diff_png(diff_path_of(line.path), seen, wanted, error))
        err << where(line) << ": " << error << "\n";
}

void Run::print_stats() {
    const auto report = [&](const char* name, const CallbackTimes& times) {
        if (times.calls == 0) {
            out << name << ": no calls\n";
            return;
        }
        char text[120];
        snprintf(text, sizeof text, ", mean %.1f µs, worst %.1f µs at frame %" PRId64,
                 times.mean_us(), times.worst_us, times.worst_frame);
        out << name << ": " << counted(times.calls, "call") << text << "\n";
    };
    report("update", stats.update);
    report("draw", stats.draw);
    if (stats.script_ran)
        out << "script memory: peak " << stats.memory_peak() << " bytes\n";
    else
        out << "script memory: no script game ran\n";
    out.flush();
}

int Run::finish() {
    for (; next_line < script.lines.size(); ++next_line) {
        const InputLine& line = script.lines[next_line];
        // Events that were not reached are passed over silently. A missed shot is reported but
        // does not count as failed; a missed expectation does.
        if (!line.is_capture()) continue;
        const bool shot = line.kind == InputLine::SHOT;
        err << where(line) << ": frame " << line.frame << " was not reached (the run ended after "
            << counted(frame, "frame") << "); " << (shot ? "no shot taken" : "expectation failed")
            << "\n";
        if (line.kind == InputLine::EXPECT) ++failed;
    }
    std::string error;
    if (!options.png_path.empty() && device_owner) {
        const Picture picture =
            capture_framebuffer(device_owner->framebuffer, WIDTH, HEIGHT, options.scale);
        if (!write_png(options.png_path, picture, error)) {
            err << "kelvo_run: " << error << "\n";
            output_failed = true;
        }
    }
    if (gif && !gif->close(error)) {
        err << "kelvo_run: " << error << "\n";
        output_failed = true;
    }
    gif.reset();
    if (options.stats) print_stats();

    const uint64_t errors = script_errors();
    const double seconds = std::chrono::duration<double>(frame_time).count();
    char speed[64];
    snprintf(speed, sizeof speed, "%.0f frames/s", seconds > 0 ? double(frame) / seconds : 0.0);
    std::string earlier;
    if (earlier_errors > 0)
        earlier = " (and " + std::to_string(earlier_errors) + " in " +
                  counted(earlier_versions_with_errors, "earlier version") + " of " +
                  std::to_string(versions) + ")";
    err << "kelvo_run: " << counted(frame, "frame") << ", "
        << counted(int64_t(errors), "script error") << earlier << ", "
        << counted(passed, "expectation") << " passed, " << failed << " failed, seed "
        << options.seed << ", " << speed << std::endl;
    // An output that could not be written outranks a failed check, so 2 comes before 1. Errors of
    // earlier versions appear in the summary but do not change the status.
    if (output_failed) return 2;
    return errors > 0 || failed > 0 ? 1 : 0;
}

int list_games(std::ostream& out) {
    std::vector<std::string> rows;
    {
        // Discovery logs what it finds; only the rows are wanted here.
        StdoutSilencer silence;
        register_all_games([&](const char* name, const char* description, GameFactory) {
            rows.push_back(std::string(name) + " - " + description);
        });
    }
    for (const std::string& row : rows) out << row << "\n";
    return 0;
}

int run_program(const RunOptions& options, std::ostream& out, std::ostream& err) {
    if (options.list) return list_games(out);
    // Set inside the block and used after it, so that what the run owns is cleaned up before
    // act_on ends the process, which would skip the destructors.
    int interrupted = 0;
    {
        Run run(options, out, err);
        const ScriptErrorsOnStderr errors_on_stderr;
        std::optional<StdoutSilencer> silence;
        if (options.quiet) silence.emplace();
        const int status = run.begin();
        if (status != 0) return status;
        // Made only after begin, so an interrupt while the inputs and the game load still acts at
        // once.
        const CaughtInterrupts interrupts;
        // A long run shows how far it is, on a terminal only.
        const bool progress = isatty(STDERR_FILENO) != 0;
        const auto interval = progress_interval();
        auto next_report = std::chrono::steady_clock::now() + 4 * interval;
        while (!CaughtInterrupts::signal() && run.run_frame()) {
            // The clock is read once in 1024 frames, so a progress line can come later than its
            // interval but not sooner.
            if (!progress || run.frames_run() % 1024 != 0) continue;
            const auto now = std::chrono::steady_clock::now();
            if (now < next_report) continue;
            next_report = now + interval;
            err << "\rkelvo_run: frame " << run.frames_run() << " of " << run.frame_limit()
                << std::flush;
            progress_showing = true;
        }
        clear_progress();
        // finish may print statistics to `out`, so standard output has to be back before it runs.
        silence.reset();
        // Asked again after the loop, since a signal during the last frame also makes the run an
        // interrupted one.
        interrupted = CaughtInterrupts::signal();
        if (!interrupted) return run.finish();
        // The run's unfinished outputs go with it; the shots taken so far are whole.
        const bool unwritten = !options.png_path.empty() || !options.gif_path.empty();
        err << "kelvo_run: interrupted after " << counted(run.frames_run(), "frame")
            << (unwritten ? "; --png and --gif are not written" : "") << std::endl;
    }
    CaughtInterrupts::act_on(interrupted);
    return 2;
}

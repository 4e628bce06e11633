#include "kelvo_run/run_window.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>

#include "host/low_level_display_sfml.h"
#include "host/window_loop.h"
#include "kelvo_run/input_recorder.h"
#include "kelvo_run/interrupts.h"
#include "kelvo_run/output_file.h"
#include "kelvo_run/run.h"
#include "kelvo_run/stdout_silencer.h"
#include "kelvo_run/window_session.h"

namespace {

// "kelvo Emulator - NAME": the script's file name, or the built-in's menu name.
std::string window_title(const RunOptions& options, Run& run) {
    std::string title = LowLevelDisplaySFML::TITLE;
    if (options.game.empty()) return title;
    if (is_script_path(options.game))
        return title + " - " + options.game.substr(options.game.rfind('/') + 1);
    const std::vector<GameEntry>& entries = run.device().launcher.entries();
    return title + " - " + (entries.empty() ? options.game : std::string(entries[0].name));
}

}  // namespace

int run_in_window(const RunOptions& options, std::ostream& out, std::ostream& err) {
    // SFML aborts when it cannot reach a display, so ask first.
    if (!LowLevelDisplaySFML::display_available()) {
        const char* display = getenv("DISPLAY");
        err << "kelvo_run: --window needs an X display and none could be opened"
            << (display && *display ? "" : " (DISPLAY is not set)")
            << "; runs without --window need none\n";
        return 2;
    }
    // "Reloaded FILE" reaches the real standard output also while --quiet silences the games.
    FILE* report = stdout;
    std::unique_ptr<FILE, int (*)(FILE*)> loud(nullptr, fclose);
    if (options.quiet) {
        fflush(stdout);
        const int copy = dup(STDOUT_FILENO);
        if (copy >= 0) loud.reset(fdopen(copy, "w"));
        if (loud) {
            setvbuf(loud.get(), nullptr, _IOLBF, 0);
            report = loud.get();
        }
    }

    std::string error;
    if (!options.record_path.empty() && !check_writable(options.record_path, error)) {
        err << "kelvo_run: " << error << "\n";
        return 2;
    }
    Run run(options, out, err);
    const ScriptErrorsOnStderr errors_on_stderr;
    std::optional<StdoutSilencer> silence;
    if (options.quiet) silence.emplace();
    int status = run.begin();
    if (status != 0) return status;
    InputRecorder recorder;
    if (!options.record_path.empty() &&
        !recorder.open(options.record_path, recording_header(options.seed, options.game), error)) {
        err << "kelvo_run: " << error << "\n";
        return 2;
    }

    std::unique_ptr<LowLevelDisplaySFML> display = LowLevelDisplaySFML::open(
        Device::WIDTH, Device::HEIGHT, window_title(options, run), options.scale);
    if (!display) {
        err << "kelvo_run: the window could not be opened\n";
        return 2;
    }

    WindowSession::Options session_options;
    if (options.watch) session_options.watched_script = options.game;
    if (recorder.is_open()) session_options.recorder = &recorder;
    session_options.report = [report](const std::string& line) {
        fprintf(report, "%s\n", line.c_str());
    };
    WindowSession session(run, session_options);
    std::vector<WindowEvent> frame_events;
    {
        // Ctrl-C closes the window as its close button does, so that the recording ends in its
        // close line and the captures are written.
        const CaughtInterrupts interrupts;
        run_window_loop(
            *display, size_t(Device::FRAMEBUFFER_BYTES), [&] { return session.is_running(); },
            [&](const std::vector<WindowEvent>& events) {
                frame_events = events;
                if (CaughtInterrupts::signal()) frame_events.push_back(WindowEvent::closed());
                session.run_frame(frame_events, WindowSession::Clock::now());
                return session.picture();
            });
    }
    // The run may have ended by itself (--frames, a close line): the window goes with it.
    if (display->isOpen()) display->close();
    display.reset();

    if (recorder.is_open() && !recorder.flush(error)) {
        err << "kelvo_run: " << error << "\n";
        status = 2;
    }
    silence.reset();
    const int finished = run.finish();
    return status != 0 ? status : finished;
}

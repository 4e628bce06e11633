/*
 * Drives one windowed frame at a time: poll the watched script, filter the hand's events, run the
 * frame, record what it delivered, then compose the picture. The order matters: a reload has to
 * come before the frame it applies to, and recording reads the events and frame number that the
 * run has just left behind. The recorder is borrowed and may be null, and the Run must outlive the
 * session.
 */
#include "kelvo_run/window_session.h"

#include <cstdio>
#include <utility>

#include "kelvo_run/run.h"

WindowSession::WindowSession(Run& run, Options options)
    : run(run), options(std::move(options)) {
    // Watching starts from the version the run loaded.
    if (!this->options.watched_script.empty())
        watcher = std::make_unique<FileWatcher>(this->options.watched_script,
                                                FileWatcher::Mode::INOTIFY_AND_POLL,
                                                FileWatcher::waits_from_environment());
    const Device& device = run.device();
    // Filled here so that picture() has a full frame to return before the first run_frame().
    shown.assign(device.framebuffer, device.framebuffer + sizeof device.framebuffer);
}

WindowSession::~WindowSession() = default;

void WindowSession::reload() {
    run.begin_version();
    const std::string line = "Reloaded " + options.watched_script;
    if (options.report)
        options.report(line);
    else
        printf("%s\n", line.c_str());
    // With 41 frames run, the note names frame 42, the one about to run.
    if (options.recorder)
        options.recorder->note("# frame " + std::to_string(run.frames_run() + 1) +
                               ": the script was reloaded; a replay runs the last version\n");
    // At the menu the launcher stays as it is; its entry reads the new file when started.
    if (run.device().launcher.is_game_selected()) run.restart_game();
    error_box.game_replaced();
}

void WindowSession::watch(Clock::time_point now) {
    if (!watcher) return;
    switch (watcher->poll(now)) {
    case FileWatcher::Change::NONE:
        break;
    case FileWatcher::Change::CHANGED:
        reload();
        break;
    case FileWatcher::Change::GONE:
        fprintf(stderr, "kelvo_run: %s is gone; the last version keeps running\n",
                options.watched_script.c_str());
        break;
    }
}

void WindowSession::run_frame(const std::vector<WindowEvent>& hand, Clock::time_point now) {
    if (!running) return;
    watch(now);
    hand_events.clear();
    // Asked before the frame runs, since running it can use up the last line; the hand's keys on
    // that frame are still dropped.
    const bool playing = run.input_playing();
    for (const WindowEvent& event : hand)
        if (!playing || event.kind == WindowEvent::CLOSED) hand_events.push_back(event);

    // Taken before the frame, which may itself change the selection: Escape counts as leaving a
    // game only if one was selected beforehand.
    const Game* before = run.device().launcher.get_selected_game();
    running = run.run_frame(hand_events);
    bool escape = false;
    for (const WindowEvent& event : run.frame_events())
        escape |= event.kind == WindowEvent::KEY_PRESSED && event.key == WindowEvent::KEY_ESCAPE;

    if (options.recorder) {
        options.recorder->record_frame(uint64_t(run.frames_run()), run.frame_events());
        // A run that ends by --frames closes the window on its last frame; a close already
        // recorded on it stays the only one.
        if (!running)
            options.recorder->record_frame(uint64_t(run.frames_run()), {WindowEvent::closed()});
        std::string error;
        // The flush is attempted on each recorded frame, but only the first failure is printed.
        if (!options.recorder->flush_if_due(now, error) && !record_failed) {
            fprintf(stderr, "kelvo_run: %s\n", error.c_str());
            record_failed = true;
        }
    }
    if (escape && before) error_box.game_replaced();
    const Device& device = run.device();
    error_box.observe(device.launcher.get_selected_game());
    error_box.compose(device.framebuffer, Device::WIDTH, Device::HEIGHT, shown);
}

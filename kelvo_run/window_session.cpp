#include "kelvo_run/window_session.h"

#include <cstdio>
#include <utility>

#include "host/device.h"
#include "host/frame_loop.h"
#include "lua/lua_game.h"

WindowSession::WindowSession(Device& device, FrameLoop& loop, Options options)
    : device(device), loop(loop), options(std::move(options)),
      shown(device.framebuffer, device.framebuffer + sizeof device.framebuffer) {
    if (!this->options.watched_script.empty())
        watcher = std::make_unique<FileWatcher>(this->options.watched_script);
    errors_counted = LuaGame::errors_logged();
}

WindowSession::~WindowSession() = default;

bool WindowSession::is_running() const {
    if (closed || !loop.is_running()) return false;
    return options.frame_limit == 0 || frame < options.frame_limit;
}

void WindowSession::count_errors() {
    const uint64_t logged = LuaGame::errors_logged();
    errors_per_version.back() += logged - errors_counted;
    errors_counted = logged;
}

void WindowSession::reload() {
    count_errors();
    errors_per_version.push_back(0);
    printf("Reloaded %s\n", options.watched_script.c_str());
    GameLauncher& launcher = device.launcher;
    // At the menu the launcher stays as it is; its entry reads the new file when started.
    if (launcher.is_game_selected()) {
        launcher.reset();
        // As a press of KEY1 on the menu's first (and only) row.
        InputEvent start{};
        start.type = BUTTON_1;
        start.valid = true;
        launcher.update(start);
    }
    error_box.game_replaced();
    count_errors();
}

void WindowSession::watch(Clock::time_point now) {
    if (!watcher) return;
    switch (watcher->poll(now)) {
    case FileWatcher::Change::NONE:
        break;
    case FileWatcher::Change::CHANGED:
        reload();
        if (options.recorder) {
            char note[64];
            snprintf(note, sizeof note, "# frame %lld: the script was reloaded\n",
                     static_cast<long long>(frame + 1));
            options.recorder->note(note);
        }
        break;
    case FileWatcher::Change::GONE:
        fprintf(stderr, "kelvo_run: %s is gone; the last version keeps running\n",
                options.watched_script.c_str());
        break;
    }
}

void WindowSession::run_frame(const std::vector<WindowEvent>& hand, Clock::time_point now) {
    watch(now);
    ++frame;
    events.clear();
    const bool playing = next_scripted < options.scripted.size();
    for (; next_scripted < options.scripted.size() && options.scripted[next_scripted].frame <= frame;
         ++next_scripted)
        events.push_back(options.scripted[next_scripted].event);
    for (const WindowEvent& event : hand)
        if (!playing || event.kind == WindowEvent::CLOSED) events.push_back(event);

    const Game* before = device.launcher.get_selected_game();
    bool escape = false;
    for (const WindowEvent& event : events) {
        if (event.kind == WindowEvent::CLOSED) closed = true;
        if (event.kind == WindowEvent::KEY_PRESSED && event.key == WindowEvent::KEY_ESCAPE)
            escape = true;
    }
    loop.run_frame(events);
    count_errors();
    if (options.recorder) {
        options.recorder->record_frame(frame, events);
        std::string error;
        if (!options.recorder->flush_if_due(now, error) && !record_failed) {
            fprintf(stderr, "kelvo_run: %s\n", error.c_str());
            record_failed = true;
        }
    }
    if (options.after_frame) options.after_frame(frame);

    if (escape && before) error_box.game_replaced();
    error_box.observe(device.launcher.get_selected_game());
    error_box.compose(device.framebuffer, Device::WIDTH, Device::HEIGHT, shown);
}
